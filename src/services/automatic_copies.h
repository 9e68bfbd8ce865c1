#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;
class AppScope;
class Sql;

// The desktop program's own copies of the Actual books: one at the first opening of each day and
// one when the program closes after the books were changed. They run on the database's worker,
// behind whatever the screens queued first. The Sample database is never copied.
class AutomaticCopies : public QObject {
    Q_OBJECT
public:
    explicit AutomaticCopies(QObject* parent = nullptr);

    // Takes the day's copy whenever `scope` makes its Actual database, queued behind the first
    // work of whoever asked for it.
    void follow(AppScope& scope);

    // Queues today's copy on `database` (a file database), unless one was taken today already.
    QFuture<void> takeDaily(std::shared_ptr<AppDatabase> database);
    // Queues the closing copy on the database given to takeDaily(), if any, when its books were
    // changed in this run. The future is finished at once when there is nothing to do.
    QFuture<void> takeOnClose();

    // The work itself, on the worker. Each returns the copy written, or nothing when none was due
    // (a daily copy exists for today; no change since opening; the books equal the newest copy).
    // A copy written lets the retention rule tidy the folder. Throw BackupError on failure.
    static std::optional<QString> dailyCopy(Sql& sql, const QDateTime& now);
    static std::optional<QString> closingCopy(Sql& sql, const QDateTime& now);

signals:
    // Copies could not be written; emitted once per run, on this object's thread.
    void copyFailed(const QString& message);
    // The edit log did not pass its check after the day's copy: the first fault, in a sentence.
    void logCheckFailed(const QString& message);

private:
    void failed(const QString& why);

    std::shared_ptr<AppDatabase> m_database;
    bool m_reported = false;
};
