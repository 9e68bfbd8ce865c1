#pragma once

#include "books/book_writer.h"
#include "books/change_set.h"
#include "books/outcome.h"
#include "database/app_database.h"

#include <QObject>
#include <memory>
#include <mutex>

namespace books {

// The books of one database and the one place where they change. Every change is a named
// operation (vouchers.h, masters.h, donors.h, …) that runs as one write transaction on the
// database's worker through apply(): it takes the write lock first, changes the books only through
// a BookWriter, and after it commits the books announce what changed (changed()). Reads go
// through read() and the query functions beside the operations.
class Books : public QObject {
    Q_OBJECT
public:
    explicit Books(std::shared_ptr<AppDatabase> database, QObject* parent = nullptr);
    // Waits for the operations this object queued, so none announces into a destroyed object.
    // Queues nothing itself: a database nobody used stays unopened.
    ~Books() override;

    const std::shared_ptr<AppDatabase>& database() const { return m_database; }

    // The organisation's date pattern, for the refusals that name a date (a closed period).
    void setDateFormat(QString pattern);
    QString dateFormat() const;

    // Runs body(BookWriter&) as the operation `operation` from `source`: one write transaction
    // (rolled back as a whole when body throws), then the announcement. `bulk`: the operation
    // replaces or erases the books as a whole and is announced so, not record by record.
    template <class F>
    auto apply(QString operation, Source source, F body, bool bulk = false)
        -> QFuture<std::invoke_result_t<F, BookWriter&>>;

    // Runs body(Sql&) as the operation `operation` that replaces the books as a whole outside any
    // transaction of ours (a copy written over them brings its own), then announces it as a whole.
    // Nothing is announced when body throws: the books are then as they were.
    template <class F>
    auto replaceWhole(QString operation, Source source, F body)
        -> QFuture<std::invoke_result_t<F, Sql&>>;

    // A read on the worker, queued behind the operations issued before it.
    template <class F> auto read(F fn) -> QFuture<std::invoke_result_t<F, Sql&>>
    {
        return m_database->run(std::move(fn));
    }

signals:
    // After an operation committed; emitted on the worker, delivered queued on this object's
    // thread to receivers living there.
    void changed(const books::ChangeSet& changes);

private:
    void announce(const ChangeSet& changes);

    std::shared_ptr<AppDatabase> m_database;
    // The newest operation queued; the worker runs jobs in order, so once it has finished every
    // earlier one has too.
    std::mutex m_lastMutex;
    QFuture<void> m_last;
    mutable std::mutex m_formatMutex;
    QString m_dateFormat = QStringLiteral("yyyy-MM-dd");
};

template <class F>
auto Books::apply(QString operation, Source source, F body, bool bulk)
    -> QFuture<std::invoke_result_t<F, BookWriter&>>
{
    using R = std::invoke_result_t<F, BookWriter&>;
    auto queued = m_database->run([this, operation = std::move(operation),
                                   source = std::move(source), body = std::move(body), bulk,
                                   format = dateFormat()](Sql& sql) mutable -> R {
        ChangeSet changes{operation, source, {}, false};
        if constexpr (std::is_void_v<R>) {
            sql.writeTransaction([&] {
                BookWriter writer(sql, changes, !bulk, format);
                body(writer);
            });
            announce(changes);
        } else if constexpr (std::is_same_v<R, Outcome>) {
            // A refusal keeps nothing of what the operation wrote before it.
            try {
                Outcome outcome = sql.writeTransaction([&] {
                    BookWriter writer(sql, changes, !bulk, format);
                    Outcome o = body(writer);
                    if (!o.ok())
                        throw RefusedOutcome(o);
                    return o;
                });
                announce(changes);
                return outcome;
            } catch (const RefusedOutcome& refused) {
                return refused.outcome();
            }
        } else {
            R result = sql.writeTransaction([&] {
                BookWriter writer(sql, changes, !bulk, format);
                return body(writer);
            });
            announce(changes);
            return result;
        }
    });
    std::lock_guard lock(m_lastMutex);
    m_last = QFuture<void>(queued);
    return queued;
}

template <class F>
auto Books::replaceWhole(QString operation, Source source, F body)
    -> QFuture<std::invoke_result_t<F, Sql&>>
{
    using R = std::invoke_result_t<F, Sql&>;
    auto queued = m_database->run([this, operation = std::move(operation),
                                   source = std::move(source),
                                   body = std::move(body)](Sql& sql) mutable -> R {
        const ChangeSet changes{operation, source, {}, true};
        if constexpr (std::is_void_v<R>) {
            body(sql);
            announce(changes);
        } else {
            R result = body(sql);
            announce(changes);
            return result;
        }
    });
    std::lock_guard lock(m_lastMutex);
    m_last = QFuture<void>(queued);
    return queued;
}

} // namespace books
