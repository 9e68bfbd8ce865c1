/*
 * Implements the sync-rename-sync sequence that the header describes. syncPath opens a path and
 * fsyncs it, and syncFile and syncFolder wrap it for files and directories. replaceFileDurably
 * syncs the written file, renames it over the target and then syncs the target's folder.
 * writeFileDurably first builds the written file in a hidden temporary beside the target and then
 * hands it to replaceFileDurably. Every failure throws std::runtime_error carrying the system's
 * message.
 */
#include "platform/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file system that cannot sync (some network or virtual ones) answers EINVAL: there is nothing
// more we can do there, and the write itself succeeded.
bool syncUnsupported(int error)
{
    return error == EINVAL || error == ENOTSUP;
}

void syncPath(const QString& path, int flags, const char* what)
{
    // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw std::runtime_error(
            QStringLiteral("The %1 %2 could not be opened to save it to the disk: %3")
                .arg(QLatin1String(what), shown(path), systemError(error))
                .toStdString());
    }
    int rc;
    // An fsync interrupted by a signal is simply retried.
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // errno is saved before close(), which could overwrite it.
    const int error = errno;
    ::close(fd);
    // The descriptor is already closed on this path, so the throw leaks nothing; EINVAL and
    // ENOTSUP pass as success.
    if (rc != 0 && !syncUnsupported(error))
        throw std::runtime_error(QStringLiteral("The %1 %2 could not be saved to the disk: %3")
                                     .arg(QLatin1String(what), shown(path), systemError(error))
                                     .toStdString());
}

} // namespace

void syncFile(const QString& path)
{
    syncPath(path, O_RDONLY, "file");
}

void syncFolder(const QString& folder)
{
    syncPath(folder, O_RDONLY | O_DIRECTORY, "folder");
}

void replaceFileDurably(const QString& written, const QString& target)
{
    // If this throws, nothing has been renamed yet and the target still holds its old content.
    syncFile(written);
    if (std::rename(QFile::encodeName(written).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        throw std::runtime_error(QStringLiteral("The file %1 could not be replaced: %2")
                                     .arg(shown(target), systemError(error))
                                     .toStdString());
    }
    // When this throws, the rename has already happened: the target holds the new content, but its
    // new name may not yet be on the disk.
    syncFolder(QFileInfo(target).absolutePath());
}

void writeFileDurably(const QString& target, const QByteArray& bytes)
{
    const QFileInfo info(target);
    // For a target report.pdf, the temporary is named like .report.pdf.Ab12Cd.part. QTemporaryFile
    // fills in the XXXXXX, and placing it in the same folder keeps the later rename within one
    // file system.
    QTemporaryFile out(info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() +
                                                   QStringLiteral(".XXXXXX.part")));
    // On a short write or a failed flush, auto-remove is still on, so the temporary is deleted
    // when out goes out of scope.
    if (!out.open() || out.write(bytes) != bytes.size() || !out.flush())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(shown(target), out.errorString())
                                     .toStdString());
    // An existing target's permissions carry over; a new file gets owner read-write and read for
    // group and others (0644).
    out.setPermissions(info.exists() ? QFile::permissions(info.absoluteFilePath())
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
    // flush() has already handed the bytes to the system, so syncFile sees them even though out is
    // still open.
    replaceFileDurably(out.fileName(), info.absoluteFilePath());
    // This is reached only after a successful replace; had replaceFileDurably thrown, auto-remove
    // would delete the temporary.
    out.setAutoRemove(false);
}
