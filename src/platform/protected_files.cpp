/*
 * Refuses output paths that would overwrite the books or land in the folder of their copies.
 * protectFile and protectFolder add absolute paths to a mutex-guarded registry, each path stored
 * only once. checkOutput copies both lists, then compares the target by device and inode against
 * each protected file and its -journal and -wal companions. It next walks the target's resolved
 * folder up to the root against each protected folder, and finally refuses any existing SQLite
 * database. Every refusal throws OutputRefused with a message meant for the user.
 */
#include "platform/protected_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

struct Registry {
    std::mutex mutex;
    QStringList files;
    QStringList folders;
};

Registry& registry()
{
    // The function-local static is built on first use, and the language makes that construction
    // thread-safe.
    static Registry r;
    return r;
}

// A file's identity whatever its spelling: the device and inode stat() reaches (through links).
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> idOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// A pointer to a member selects the files or the folders list, so both registrations share one
// locked path.
void remember(QStringList Registry::*list, const QString& path)
{
    // Paths are stored absolute but not resolved; checkOutput compares them mostly by device and
    // inode, not as strings.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!(r.*list).contains(absolute))
        (r.*list) << absolute;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What SQLite writes first in every database file.
bool isSqliteDatabase(const QString& path)
{
    // The literal ends in a NUL byte, so its size of 16 is given explicitly to keep that byte.
    static const QByteArray header("SQLite format 3\0", 16);
    QFile f(path);
    // Short or unreadable files compare unequal and are not treated as databases.
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) &&
           f.read(header.size()) == header;
}

} // namespace

OutputRefused::OutputRefused(const QString& why)
    : std::runtime_error(why.toStdString())
{
}

void ProtectedFiles::protectFile(const QString& path)
{
    remember(&Registry::files, path);
}

void ProtectedFiles::protectFolder(const QString& folder)
{
    remember(&Registry::folders, folder);
}

void ProtectedFiles::checkOutput(const QString& target)
{
    const QFileInfo info(target);
    const QString absolute = info.absoluteFilePath();
    const std::optional<FileId> parent = idOf(info.absolutePath());
    if (!parent)
        return; // the folder is missing: the write fails with its own message
    // existing is nullopt when the target does not exist yet.
    const std::optional<FileId> existing = idOf(absolute);
    QStringList files, folders;
    {
        Registry& r = registry();
        // The lists are copied under the lock, so the stat calls below run without holding it.
        std::lock_guard lock(r.mutex);
        files = r.files;
        folders = r.folders;
    }

    // The books, or their journal, under this name or another; or the place where they will be.
    for (const QString& books : files) {
        for (const QString& suffix :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")}) {
            const QFileInfo part(books + suffix);
            const std::optional<FileId> id = idOf(part.absoluteFilePath());
            // When the protected part exists, the target matches it only if it exists with the
            // same device and inode, which catches hard links and other spellings. When the part
            // does not exist, a match means the same parent folder and the same file name. For
            // example, with books /d/q.db not yet created, the target /d/./q.db has the same
            // parent id and the name q.db, so it is refused.
            const bool same =
                id ? existing && *existing == *id
                   : idOf(part.absolutePath()) == parent && part.fileName() == info.fileName();
            if (!same)
                continue;
            // The books path is spelled out only when the target reached them under another name
            // or through a -journal or -wal companion.
            const QString which = absolute == books
                                      ? QStringLiteral("the books")
                                      : QStringLiteral("the books %1").arg(shown(books));
            throw OutputRefused(
                QStringLiteral("%1 is %2: writing there would destroy them, so nothing was "
                               "written. Choose another file.")
                    .arg(shown(absolute), which));
        }
    }

    // Any folder the output would land in, from its own up to the root, after every link.
    const QString real =
        existing
            ? info.canonicalFilePath()
            : QDir(QFileInfo(info.absolutePath()).canonicalFilePath()).filePath(info.fileName());
    // real has every link in the target and its folder resolved, so a symbolic link cannot hide
    // that the output lands inside the copies folder.
    for (const QString& folder : folders) {
        const std::optional<FileId> kept = idOf(folder);
        // A protected folder that cannot be reached is skipped.
        if (!kept)
            continue;
        // Each ancestor of the resolved target is compared by device and inode, starting from the
        // target's own folder.
        for (QDir up = QFileInfo(real).absoluteDir();;) {
            if (idOf(up.path()) == kept)
                throw OutputRefused(
                    QStringLiteral("%1 is in %2, the folder of the copies of the books, which "
                                   "holds nothing else, so nothing was written. Choose another "
                                   "folder.")
                        .arg(shown(absolute), shown(folder)));
            // The walk ends at the root, or earlier if cdUp() cannot reach the parent.
            if (up.isRoot() || !up.cdUp())
                break;
        }
    }

    // As a last check, any existing file that starts with the SQLite header is refused, whether or
    // not it was registered.
    if (existing && isSqliteDatabase(absolute))
        throw OutputRefused(
            QStringLiteral("%1 is a database: writing there would destroy it, so nothing was "
                           "written. Choose another file.")
                .arg(shown(absolute)));
}
