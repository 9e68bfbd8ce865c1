/*
 * Queries the file system with POSIX statvfs and stat to report free space, a nearly full disk and
 * whether two paths share a device.
 */
#include "platform/disk_space.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

std::optional<qint64> freeBytes(const QString& path)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // The blocks kept for the administrator are free to root only.
    const auto blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
    // The block counts are in units of f_frsize; for example, 256 blocks of 4096 bytes give
    // 1048576 bytes, exactly the one-mebibyte threshold below.
    return qint64(blocks) * qint64(st.f_frsize);
}

bool diskLooksFull(const QString& path)
{
    const auto free = freeBytes(path);
    // When the free space cannot be read, the disk is not treated as full.
    return free && *free < (qint64(1) << 20);
}

bool onSameDisk(const QString& a, const QString& b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}
