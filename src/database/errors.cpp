/*
 * Turns SQLite failures into exceptions and into messages for the user about the books file.
 * DatabaseError keeps SQLite's primary and extended codes so callers can tell constraint kinds
 * apart. describeFileFault is the entry point: it takes the primary code, checks the file, its
 * folder and the errno, and picks one of the message builders in the anonymous namespace. When a
 * disk is full, it compares free space on the books' disk with free space on the disk that holds
 * sqliteTemporaryFolder to decide which folder the message names.
 */
#include "database/errors.h"

#include "platform/disk_space.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

DatabaseError::DatabaseError(const QString& message, int code, int extendedCode)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_extendedCode(extendedCode)
{
}

// Masking to the low byte lets every extended constraint code count: SQLITE_CONSTRAINT_UNIQUE is
// 2067, and 2067 & 0xff gives 19, which is SQLITE_CONSTRAINT.
bool DatabaseError::isConstraint() const { return (m_code & 0xff) == SQLITE_CONSTRAINT; }

// Compares the extended code only, so a DatabaseError built without an extended code (the default
// 0) is never a foreign-key fault.
bool DatabaseError::isForeignKey() const { return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY; }

bool DatabaseError::isUnique() const
{
    // A repeated primary key is reported as a uniqueness clash as well, so callers treat both the
    // same way.
    return m_extendedCode == SQLITE_CONSTRAINT_UNIQUE || m_extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

InvalidDataError::InvalidDataError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// The absolute path with the platform's separators, so every message names the file the same way.
QString shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Looks for the most specific cause in order: a missing folder, a folder path that is really a
// file, a target that is a folder, then missing rights. Only when none of these apply does it fall
// back to the general advice.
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
    // An existing file must be both readable and writable. A missing file only needs a writable
    // folder, because SQLite would create it there.
    if (file.exists() ? !file.isReadable() || !file.isWritable() : !folder.isWritable())
        return QStringLiteral("The books %1 cannot be opened: the file or its folder is read-only. Make them "
                              "writable for you, or keep the books in a folder you can write to, and try again.")
            .arg(shown(path));
    return QStringLiteral("The books %1 cannot be opened. Check that the file and its folder exist and that you may "
                          "write to them, and try again.")
        .arg(shown(path));
}

QString readOnly(const QString& path)
{
    return QStringLiteral("The books %1 cannot be changed: the file or its folder is read-only. "
                          "Make them writable for you and try again.")
        .arg(shown(path));
}

// A full disk: the one holding the books, or the one holding SQLite's temporary folder when that
// is another disk with less room (a sort of many vouchers spills there).
QString full(const QString& path)
{
    // The folder of the books, which is compared with the temporary folder below.
    const QString books = QFileInfo(path).absolutePath();
    const QString temporary = sqliteTemporaryFolder();
    // The temporary folder is blamed only when it is on another disk and has less room. A size
    // that cannot be read counts as zero. For example, 5 GB free beside the books and 10 MB free
    // in the temporary folder selects the temporary-folder message.
    if (!temporary.isEmpty() && !onSameDisk(books, temporary) &&
        freeBytes(temporary).value_or(0) < freeBytes(books).value_or(0))
        return QStringLiteral("The temporary folder %1 is full, so the work on the books %2 was "
                              "not done and they are unchanged. Free some space on it and try "
                              "again.")
            .arg(QDir::toNativeSeparators(temporary), shown(path));
    return QStringLiteral("The disk holding the books %1 is full, so the change was not saved. "
                          "Free some space on it and try again.")
        .arg(shown(path));
}

bool isPermission(int error)
{
    // errno values that mean the caller lacks rights or the file system is mounted read-only.
    return error == EACCES || error == EPERM || error == EROFS;
}
bool isNoSpace(int error)
{
    // errno values that mean no room is left, whether the disk is full or the user's quota is used
    // up.
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

QString sqliteTemporaryFolder()
{
    // The order of SQLite's own search (unixTempFileDir): the first writable folder.
    QStringList candidates;
    // A folder set by the program through SQLite's global takes precedence over the environment.
    if (sqlite3_temp_directory)
        candidates << QString::fromUtf8(sqlite3_temp_directory);
    for (const char* variable : {"SQLITE_TMPDIR", "TMPDIR"}) {
        // Unset variables are skipped; a variable set to an empty string is dropped by the isEmpty
        // check below.
        if (const char* value = std::getenv(variable))
            candidates << QString::fromLocal8Bit(value);
    }
    candidates << QStringLiteral("/var/tmp") << QStringLiteral("/usr/tmp") << QStringLiteral("/tmp")
               << QStringLiteral(".");
    for (const QString& folder : candidates) {
        // A candidate counts only if it is a directory that can be both written and entered. "."
        // is resolved against the current working directory.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() &&
            ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
            return QFileInfo(folder).absoluteFilePath();
    }
    // An empty result means no candidate qualified. full() then blames the books' disk.
    return {};
}

std::optional<QString> describeFileFault(const QString& path, int code, int extendedCode,
                                         int systemError)
{
    (void)extendedCode;
    // An empty path or ":memory:" means there is no file on disk, so there is nothing to tell the
    // user about a file.
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return std::nullopt;
    // Strips any extended code down to its primary code; for example, an I/O error with an
    // extended subcode still becomes SQLITE_IOERR.
    const int primary = code & 0xff;
    // SQLite reports a folder made read-only during a change as an I/O error (the journal could
    // not be removed at the commit), often without errno: the file and its folder tell the cause.
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
        // The folder must allow writing and searching (W_OK | X_OK) for the journal to be created
        // and removed. The file itself is checked only if it exists.
        const QFileInfo file(path);
        const bool writable =
            ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK | X_OK) == 0 &&
            (!file.exists() || ::access(QFile::encodeName(path).constData(), W_OK) == 0);
        // Lack of rights wins over every other reading of an I/O or full error, whether errno
        // reports it or the checks above find it.
        if (isPermission(systemError) || !writable)
            return readOnly(path);
        // SQLITE_FULL does not need this test, because the switch below maps it to full() anyway.
        if (primary == SQLITE_IOERR &&
            (isNoSpace(systemError) || diskLooksFull(file.absolutePath())))
            return full(path);
    }
    // Any case not handled above, such as a constraint or a misuse, returns nothing, so the caller
    // shows SQLite's own message instead.
    switch (primary) {
    case SQLITE_CANTOPEN:
        return cannotOpen(path);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        // Points the user to a backups folder that lives beside the damaged file.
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
        return readOnly(path);
    case SQLITE_FULL:
        return full(path);
    case SQLITE_IOERR:
        return QStringLiteral("The books %1 could not be read or written: the disk may be full, or it failed. Free "
                              "some space on it, check that it is connected, and try again.")
            .arg(shown(path));
    default:
        return std::nullopt;
    }
}
