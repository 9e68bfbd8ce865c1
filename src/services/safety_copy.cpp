/*
 * Wraps one safety copy of the database file around a change. take() writes it once, then keep()
 * prunes older copies or discard() deletes this copy, depending on how the change ended. The
 * copy's path stays in m_copy, so discard() removes only the file this object wrote.
 */
#include "services/safety_copy.h"

#include "database/book_files.h"
#include "database/sql.h"
#include "platform/clock.h"

#include <QFile>


#include <stdexcept>

SafetyCopy::SafetyCopy(CopyReason reason)
    : m_reason(reason)
{
}

QString SafetyCopy::folderFor(const QString& databasePath)
{
    return BackupCopies::folderFor(databasePath);
}

void SafetyCopy::take(Sql& sql)
{
    if (m_taken)
        return;
    m_taken = true;
    m_databasePath = sql.filePath();
    // With no file path, m_copy stays empty, and keep() and discard() then do nothing.
    if (m_databasePath.isEmpty())
        return;
    try {
        // Under the write lock of the change (its transaction began IMMEDIATE) the file holds
        // exactly the books the change is about to replace.
        const QDateTime now = Clock::current().now();
        // With the write lock held, the copy comes from the locked books file; otherwise
        // BackupCopies::take is also handed the connection.
        m_copy = holdsWriteLock(sql)
                     ? BackupCopies::takeOfLockedBooks(m_databasePath, m_reason, now)
                     : BackupCopies::take(sql, m_databasePath, m_reason, now);
    } catch (const BackupError& e) {
        throw std::runtime_error(
            QStringLiteral(
                "The safety copy of the database could not be made, so nothing was changed: %1")
                .arg(QString::fromUtf8(e.what()))
                .toStdString());
    }
}

void SafetyCopy::keep()
{
    if (m_copy)
        BackupCopies::prune(m_databasePath, Clock::current().now());
}

void SafetyCopy::discard()
{
    if (m_copy) {
        QFile::remove(*m_copy);
        m_copy.reset();
    }
}
