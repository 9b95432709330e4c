#pragma once

#include "console.h"

#include <QCoroTask>
#include <utility>

namespace pemora {

// Starts a coroutine without waiting for it. An error with which it ends is reported on the
// console instead of being lost with the dropped task.
//
// The callable is moved into the coroutine frame of the wrapper: a capturing coroutine lambda
// must outlive its coroutine, which a temporary lambda passed to a task would not.
template <typename Callable> void startDetached(Callable callable) {
    [](Callable owned) -> QCoro::Task<> {
        try {
            co_await owned();
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }(std::move(callable));
}

// Runs a button handler; an error that escapes it ends the press and is reported.
template <typename Handler> void runGuarded(Handler &&handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace pemora
