#include "database/errors.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

DatabaseError::DatabaseError(const QString& message, int code, int extendedCode)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_extendedCode(extendedCode)
{
}

bool DatabaseError::isConstraint() const { return (m_code & 0xff) == SQLITE_CONSTRAINT; }

bool DatabaseError::isForeignKey() const { return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY; }

bool DatabaseError::isUnique() const
{
    return m_extendedCode == SQLITE_CONSTRAINT_UNIQUE || m_extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

InvalidDataError::InvalidDataError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

QString cannotOpen(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("The books %1 cannot be opened: the folder %2 does not exist. Check the name of the "
                              "folder, or create it, and try again.")
            .arg(shown(path), QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return QStringLiteral("The books %1 cannot be opened: %2 is a file, not a folder. Check the path and try "
                              "again.")
            .arg(shown(path), QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.isDir())
        return QStringLiteral("The books %1 cannot be opened: it is a folder, not a file. Choose the database file "
                              "and try again.")
            .arg(shown(path));
    if (file.exists() ? !file.isReadable() || !file.isWritable() : !folder.isWritable())
        return QStringLiteral("The books %1 cannot be opened: the file or its folder is read-only. Make them "
                              "writable for you, or keep the books in a folder you can write to, and try again.")
            .arg(shown(path));
    return QStringLiteral("The books %1 cannot be opened. Check that the file and its folder exist and that you may "
                          "write to them, and try again.")
        .arg(shown(path));
}

} // namespace

std::optional<QString> describeFileFault(const QString& path, int code, int extendedCode)
{
    (void)extendedCode;
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return std::nullopt;
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
        return cannotOpen(path);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("The file %1 is not a database that Quenvale can read, or it is damaged. Open the "
                              "right file, or go back to one of the safety copies in the folder %2.")
            .arg(shown(path), QDir::toNativeSeparators(
                                  QFileInfo(path).absoluteDir().filePath(QStringLiteral("quenvale-backups"))));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The books %1 are in use by another program (another Quenvale, or a program that "
                              "opened the file). Close it and try again.")
            .arg(shown(path));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("The books %1 cannot be changed: the file or its folder is read-only. Make them "
                              "writable for you and try again.")
            .arg(shown(path));
    case SQLITE_FULL:
        return QStringLiteral("The disk holding the books %1 is full, so the change was not saved. Free some space "
                              "on it and try again.")
            .arg(shown(path));
    case SQLITE_IOERR:
        return QStringLiteral("The books %1 could not be read or written: the disk may be full, or it failed. Free "
                              "some space on it, check that it is connected, and try again.")
            .arg(shown(path));
    default:
        return std::nullopt;
    }
}
