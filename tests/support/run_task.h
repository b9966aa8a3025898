#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <variant>

namespace dalvane::testing {

namespace detail {

template <typename T>
using Slot = std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>>;

// Everything it needs comes in as parameters, which live in the coroutine's frame; a lambda's
// captures would live in the closure object, which is gone once the coroutine first suspends.
template <typename T>
QCoro::Task<> finish(QCoro::Task<T> task, Slot<T>* value, std::exception_ptr* failure, bool* done,
                     QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            value->emplace(co_await task);
        }
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

// Runs `task` to its end in a nested event loop and returns its value or rethrows its failure.
// (QCoro::waitFor loses a task's exception and then never returns.)
template <typename T>
T runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    detail::Slot<T> value;
    auto runner = detail::finish<T>(std::move(task), &value, &failure, &done, &loop);
    if (!done) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

} // namespace dalvane::testing
