#pragma once

#include "database/errors.h"
#include "database/sql.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace SQLite {
class Database;
}

// The ledger database: one SQLite connection owned by one worker thread. Every statement runs on
// that thread, one job at a time in the order the jobs were issued; a transaction is one job, so
// nothing interleaves with it. The connection opens on the first job (foreign keys on, then the
// schema steps), and a failure to open is remembered: every later job fails with it.
class AppDatabase {
public:
    // The newest schema version of the table descriptions (tables.h).
    static const int schemaVersion;

    // Where the file lives; called on the worker when the connection opens. Throws DatabaseError
    // when there is no place for it (for example no documents folder).
    using PathProvider = std::function<QString()>;
    // Told once, on the worker thread, when opening fails: the file and the reason.
    using OpenFailureHandler = std::function<void(const QString& path, const QString& reason)>;

    static std::shared_ptr<AppDatabase> inMemory();
    static std::shared_ptr<AppDatabase> file(PathProvider pathProvider);
    static std::shared_ptr<AppDatabase> file(const QString& path);

    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    void setOpenFailureHandler(OpenFailureHandler handler);

    // Queues fn(Sql&) on the worker. The future carries fn's result or its exception
    // (SQLite failures arrive as DatabaseError).
    template <class F>
    auto run(F fn) -> QFuture<std::invoke_result_t<F, Sql&>>;

    // Like run(), between BEGIN IMMEDIATE and COMMIT; an exception rolls back and propagates.
    // The write lock is taken at the start, so what fn reads (a safety copy included) is what it
    // changes: no other connection can commit in between.
    template <class F>
    auto transaction(F fn) -> QFuture<std::invoke_result_t<F, Sql&>>;

    // Runs fn and waits for it (for the command line, tests and benchmarks; never on the UI thread
    // in the desktop program).
    template <class F>
    auto runSync(F fn) -> std::invoke_result_t<F, Sql&>
    {
        auto f = run(std::move(fn));
        if constexpr (std::is_void_v<std::invoke_result_t<F, Sql&>>)
            f.waitForFinished();
        else
            return f.result();
    }
    template <class F>
    auto transactionSync(F fn) -> std::invoke_result_t<F, Sql&>
    {
        auto f = transaction(std::move(fn));
        if constexpr (std::is_void_v<std::invoke_result_t<F, Sql&>>)
            f.waitForFinished();
        else
            return f.result();
    }

    // Waits for queued jobs, then closes the connection and stops the worker. Later jobs fail.
    void close();

    // The file's path once known (empty for the in-memory database or before opening).
    QString path() const;
    bool isInMemory() const { return m_inMemory; }

    // Opening steps on a fresh connection: foreign keys on, then create or upgrade the schema.
    // Public so tests can run them on a connection of their own.
    static void migrate(SQLite::Database& db);

private:
    AppDatabase(bool inMemory, PathProvider pathProvider);
    using Job = std::function<void(Sql*, std::exception_ptr)>;
    void enqueue(Job job);
    // Rethrows the current exception, SQLite's as DatabaseError; a fault of the file itself
    // (describeFileFault) gets a message naming the file and what to do. After a failed write
    // the file is first brought back to the last commit (see settleAfterFailedWrite).
    [[noreturn]] void rethrowExplained(Sql* sql) const;
    static void settleAfterFailedWrite(Sql& sql);
    void workerLoop();
    void open();

    const bool m_inMemory;
    PathProvider m_pathProvider;
    OpenFailureHandler m_openFailure;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    QString m_path;

    // Worker-thread state.
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<Sql> m_sql;
    std::exception_ptr m_openError;
    bool m_opened = false;

    std::thread m_thread;
};

template <class F>
auto AppDatabase::run(F fn) -> QFuture<std::invoke_result_t<F, Sql&>>
{
    using R = std::invoke_result_t<F, Sql&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    enqueue([this, promise, fn = std::move(fn)](Sql* sql, std::exception_ptr failure) mutable {
        try {
            if (failure)
                std::rethrow_exception(failure);
            try {
                if constexpr (std::is_void_v<R>)
                    fn(*sql);
                else
                    promise->addResult(fn(*sql));
            } catch (...) {
                rethrowExplained(sql);
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template <class F>
auto AppDatabase::transaction(F fn) -> QFuture<std::invoke_result_t<F, Sql&>>
{
    using R = std::invoke_result_t<F, Sql&>;
    return run([fn = std::move(fn)](Sql& sql) mutable -> R {
        sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<R>) {
                fn(sql);
                sql.exec(QStringLiteral("COMMIT"));
            } else {
                R r = fn(sql);
                sql.exec(QStringLiteral("COMMIT"));
                return r;
            }
        } catch (...) {
            try {
                sql.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // SQLite may have rolled back already; keep the original error.
            }
            throw;
        }
    });
}
