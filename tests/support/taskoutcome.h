#pragma once

#include "common/error.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace pemora::test {

// What a task ended with: its value, or the message of the pemora::Error it threw.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::optional<QString> error;
};

namespace detail {

template <typename T> QCoro::Task<> record(QCoro::Task<T> task, TaskOutcome<T> &outcome) {
    try {
        outcome.value = co_await task;
    } catch (const Error &error) {
        outcome.error = error.message();
    }
}

inline QCoro::Task<> recordError(QCoro::Task<> task, std::optional<QString> &error) {
    try {
        co_await task;
    } catch (const Error &thrown) {
        error = thrown.message();
    }
}

} // namespace detail

// Runs the event loop until the task has ended. QCoro::waitFor alone would not pass an error on,
// so the error is caught inside a coroutine and handed back.
template <typename T> TaskOutcome<T> outcomeOf(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    QCoro::waitFor(detail::record(std::move(task), outcome));
    return outcome;
}

// The message of the error the task threw, or none when it ended normally.
inline std::optional<QString> errorOf(QCoro::Task<> task) {
    std::optional<QString> error;
    QCoro::waitFor(detail::recordError(std::move(task), error));
    return error;
}

} // namespace pemora::test
