/*
 * Takes automatic backup copies on the database's worker: a daily copy once the Actual database is
 * created, and a closing copy at exit when the books changed. Each copy goes through BackupCopies,
 * which prunes the folder after writing one. takeDaily remembers the database, so takeOnClose does
 * nothing unless takeDaily first ran on a file database. Failures go back to the application's
 * thread through queued calls, and only the first one is reported.
 */
#include "services/automatic_copies.h"

#include "database/app_database.h"
#include "database/book_files.h"
#include "platform/clock.h"
#include "providers/app_scope.h"
#include "services/backup_copies.h"
#include "services/log_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace {

// A connection without a file path gets no copy. Pruning follows only a copy that was actually
// written, so a run that found nothing new leaves the folder as it was.
std::optional<QString> takeAndTidy(Sql& sql, CopyReason reason, const QDateTime& now)
{
    const QString path = sql.filePath();
    if (path.isEmpty())
        return std::nullopt;
    auto copy = BackupCopies::take(sql, path, reason, now);
    if (copy)
        BackupCopies::prune(path, now);
    return copy;
}

} // namespace

AutomaticCopies::AutomaticCopies(QObject* parent)
    : QObject(parent)
{
}

void AutomaticCopies::follow(AppScope& scope)
{
    // Queued, so the daily copy is requested after the slots that first use the new database have
    // queued their own work.
    connect(
        &scope, &AppScope::actualDatabaseCreated, this,
        [this, &scope] { takeDaily(scope.actualDatabase()); }, Qt::QueuedConnection);
    connect(this, &AutomaticCopies::logCheckFailed, &scope, &AppScope::setLogProblem);
}

std::optional<QString> AutomaticCopies::dailyCopy(Sql& sql, const QDateTime& now)
{
    const QString path = sql.filePath();
    if (path.isEmpty())
        return std::nullopt;
    const QDir folder(BackupCopies::folderFor(path));
    // Matches any daily copy with today's yyyyMMdd stamp, at any minute and with any sequence
    // suffix.
    const QString today =
        QStringLiteral("quenvale-%1-*-daily*.db").arg(now.toString(QStringLiteral("yyyyMMdd")));
    if (!folder.entryList({today}, QDir::Files).isEmpty())
        return std::nullopt;
    return takeAndTidy(sql, CopyReason::Daily, now);
}

std::optional<QString> AutomaticCopies::closingCopy(Sql& sql, const QDateTime& now)
{
    // Rows written through this connection since it opened; a run that only read takes no copy.
    if (!changedSinceOpen(sql))
        return std::nullopt;
    return takeAndTidy(sql, CopyReason::OnClose, now);
}

void AutomaticCopies::failed(const QString& why)
{
    // Only the first failure of a run is emitted; later ones are dropped.
    if (m_reported)
        return;
    m_reported = true;
    emit copyFailed(QStringLiteral("Automatic backup copies could not be written: %1").arg(why));
}

QFuture<void> AutomaticCopies::takeDaily(std::shared_ptr<AppDatabase> database)
{
    if (!database || database->isInMemory())
        return QtFuture::makeReadyFuture();
    // Kept for takeOnClose, which copies the same database.
    m_database = database;
    // The worker lambda may run after this object is destroyed; the QPointer is checked on the
    // application's thread before each emit.
    QPointer<AutomaticCopies> self(this);
    return database->run([self](Sql& sql) {
        try {
            // The log is checked against the copies once a day, after the day's copy.
            if (dailyCopy(sql, Clock::current().now())) {
                const log_check::Result result = log_check::check(sql, sql.filePath());
                // The signal is sent from the application object's thread, because this lambda
                // runs on the database worker.
                if (!result.ok())
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self, text = result.text()] {
                            if (self)
                                emit self->logCheckFailed(text);
                        },
                        Qt::QueuedConnection);
            }
        } catch (const std::exception& e) {
            const QString why = QString::fromUtf8(e.what());
            // Told on this object's thread; the books themselves are fine, so work goes on.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, why] {
                    if (self)
                        self->failed(why);
                },
                Qt::QueuedConnection);
        }
    });
}

QFuture<void> AutomaticCopies::takeOnClose()
{
    if (!m_database)
        return QtFuture::makeReadyFuture();
    return m_database->run([](Sql& sql) {
        try {
            closingCopy(sql, Clock::current().now());
        } catch (const std::exception&) {
            // Nobody is left to tell at exit; the daily copy of the next start tries again.
        }
    });
}
