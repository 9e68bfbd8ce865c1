/*
 * Derives the copies folder from the database path, hands the database and that folder to
 * ProtectedFiles, and clears leftover partial copy files from the folder when it exists.
 */
#include "database/backup_folder.h"

#include "platform/protected_files.h"
#include "platform/temp_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString backupFolderFor(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("quenvale-backups"));
}

void protectBooks(const QString& databasePath)
{
    ProtectedFiles::protectFile(databasePath);
    ProtectedFiles::protectFolder(backupFolderFor(databasePath));
}

void removeAbandonedCopyFiles(const QString& databasePath)
{
    const QString folder = backupFolderFor(databasePath);
    if (!QFileInfo(folder).isDir())
        return;
    // Matches, for example, "quenvale-a.db.part" and "quenvale-a.db.part-journal", but never a
    // name with a slash.
    static const QRegularExpression pattern(
        QStringLiteral("^quenvale-[^/]*\\.db\\.part(-journal)?$"));
    removeAbandonedFiles(folder, pattern);
}
