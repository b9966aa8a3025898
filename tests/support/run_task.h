#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace dalvane::testing {

// Runs `task` to its end in a nested event loop and returns its value or rethrows its failure.
// (QCoro::waitFor loses a task's exception and then never returns.)
template <typename T>
T runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<T> value;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    }();
    if (!done) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    }();
    if (!done) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace dalvane::testing
