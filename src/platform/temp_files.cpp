#include "platform/temp_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// flock() locks belong to one open file, so they are seen across processes and across threads
// of this one, and they do not touch the record locks SQLite takes on the same file.
bool isHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

TemporaryFileLock::TemporaryFileLock(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

TemporaryFileLock::~TemporaryFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int removeAbandonedFiles(const QString& folder, const QRegularExpression& pattern)
{
    static const QString journal = QStringLiteral("-journal");
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        const QString owner = name.endsWith(journal) ? path.chopped(journal.size()) : path;
        if (isHeld(owner))
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}
