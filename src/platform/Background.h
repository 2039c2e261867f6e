#pragma once

#include "platform/Failure.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <variant>

// Runs blocking work on the global thread pool; the awaiting coroutine resumes on its own thread
// with the result. A Failure thrown by the work is thrown again, with its type, in the coroutine.
// The caller must not touch objects that may be gone once it resumes without checking first.
// GCC 12 destroys a lambda twice when it is a temporary of a co_await expression and captures by
// value: name such a lambda first (`const auto work = [copy] { … }; co_await inBackground(work);`).
template<typename Work>
QCoro::Task<std::invoke_result_t<Work>> inBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    using Outcome = std::variant<Value, std::shared_ptr<const Failure>>;

    auto future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                return Outcome(std::in_place_index<0>);
            } else {
                return Outcome(std::in_place_index<0>, work());
            }
        } catch (const Failure& failure) {
            return Outcome(std::in_place_index<1>, failure.clone());
        }
    });
    Outcome outcome = co_await future;
    if (outcome.index() == 1)
        std::get<1>(outcome)->raise();
    if constexpr (!std::is_void_v<Result>)
        co_return std::get<0>(std::move(outcome));
}
