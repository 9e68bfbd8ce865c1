#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a nested event loop until the task finishes and returns its result, rethrowing its
// failure. For the headless commands, tests and benchmarks: QCoro::waitFor (0.8) never returns
// when the task throws.
template <class T>
T blockingWait(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    // What the task let go of with deleteLater() goes now, not at a later turn of the event loop
    // that a command never takes: QCoro's watchers of the futures it awaited hold their results
    // (a report's temporary PDF among them).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
