#pragma once

#include "books/outcome.h"
#include "widgets/snack_bar.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

// The failure of a finished job, or nullptr when it went through.
template <class T> std::exception_ptr failureOf(QFuture<T>& job) {
    try {
        job.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// How a job ended: `error` is null when it went through. (A task cannot carry a bare
// exception_ptr: it keeps one of its own beside the value.)
struct JobOutcome {
    std::exception_ptr error;
    bool failed() const { return bool(error); }
};

// Waits for a database job and hands back how it ended instead of
// throwing, so the screens never put a co_await inside a try block: GCC 12 destroys some locals
// of such coroutines twice. Read the job's result afterwards with job.result().
template <class T> QCoro::Task<JobOutcome> jobOutcome(QFuture<T> job) {
    QFutureWatcher<T> watcher;
    watcher.setFuture(job);
    // A watcher reports "finished" once, even for a job that had finished before it watched.
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return JobOutcome{failureOf(job)};
}

// The failure as an exception of type E, if it is one.
template <class E> std::optional<E> failureAs(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// The text of a failure, for a message to the user.
inline QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Waits for a database job and hands back its result. On a failure it says "COULD NOT: why" on
// `host` while that lives; it hands back nothing then, and when `host` went away meanwhile.
template <class T>
QCoro::Task<std::optional<T>> resultOrSay(QPointer<QWidget> host, QFuture<T> job, QString couldNot)
{
    auto waiting = jobOutcome(job);
    const JobOutcome outcome = co_await waiting;
    if (!host)
        co_return std::nullopt;
    if (outcome.failed()) {
        showSnack(host, couldNot + QStringLiteral(": ") + failureText(outcome.error));
        co_return std::nullopt;
    }
    co_return job.result();
}

// Ends a form's save. On a failure or a refusal the form stays open with what was typed and the
// problem shows in a snack (`couldNotSave` leads a failure's text); a record deleted meanwhile is
// no problem, the reload shows it gone. Otherwise the form closes. Returns whether it closed.
template <class Form>
bool closeFormAfterSave(QWidget* screen, const QPointer<Form>& form, const JobOutcome& outcome,
                        QFuture<books::Outcome>& job, const QString& couldNotSave) {
    QString problem;
    if (outcome.failed())
        problem = couldNotSave + QStringLiteral(": ") + failureText(outcome.error);
    else if (!job.result().ok() && job.result().status != books::Outcome::Status::Gone)
        problem = job.result().message;
    if (!problem.isEmpty()) {
        if (form)
            form->setBusy(false);
        showSnack(screen, problem);
        return false;
    }
    if (form)
        form->accept();
    return true;
}
