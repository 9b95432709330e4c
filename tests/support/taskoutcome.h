#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <type_traits>

namespace pemora::test {

// How a task ended: the text it completed with (tasks without a result leave it empty) and the
// message of the error it threw, empty when it succeeded.
struct TaskOutcome {
    QString value;
    QString error;
};

// QCoro 0.8's waitFor neither rethrows an error nor returns once one is thrown, so the task is
// awaited inside a coroutine of our own that catches it.
template <typename T> TaskOutcome runToEnd(QCoro::Task<T> task) {
    TaskOutcome outcome;
    QCoro::waitFor([](QCoro::Task<T> awaited, TaskOutcome &result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
            } else {
                result.value = co_await std::move(awaited);
            }
        } catch (const std::exception &error) {
            result.error = QString::fromUtf8(error.what());
        }
    }(std::move(task), outcome));
    return outcome;
}

} // namespace pemora::test
