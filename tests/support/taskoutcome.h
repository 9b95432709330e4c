#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <type_traits>

namespace pemora::test {

// How a task ended: the value it completed with, and the message of the error it threw (empty
// when it succeeded).
template <typename T> struct TaskOutcome {
    T value{};
    QString error;
};
template <> struct TaskOutcome<void> { QString error; };

// Runs the event loop until the task has ended. QCoro 0.8's waitFor neither rethrows an error nor
// returns once one is thrown, so the task is awaited inside a coroutine of our own that catches it.
template <typename T> TaskOutcome<T> runToEnd(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    QCoro::waitFor([](QCoro::Task<T> awaited, TaskOutcome<T> &result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(awaited);
            else
                result.value = co_await std::move(awaited);
        } catch (const std::exception &error) {
            result.error = QString::fromUtf8(error.what());
        }
    }(std::move(task), outcome));
    return outcome;
}

} // namespace pemora::test
