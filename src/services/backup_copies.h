#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class BookSource;
class Sql;

// Why a copy of the books was taken. The automatic copies are Daily and OnClose; the others are
// safety copies taken just before a change.
enum class CopyReason { Daily, OnClose, BeforeImport, BeforeRestore, BeforeReset, BeforeChange };

// "daily", "on close", "before import", …: the reason as the list of copies shows it.
QString reasonText(CopyReason reason);

// A copy's file name, which sorts by time and says why: "quenvale-20261215-0930-daily.db", a
// second copy of the same minute and reason "quenvale-20261215-0930-daily_2.db". Copies written
// before reasons were named ("quenvale-20261215-093012.db") read as BeforeChange.
struct CopyName {
    QString fileName;
    QDateTime at; // local time, to the minute (to the second for the older names)
    CopyReason reason = CopyReason::Daily;
    int sequence = 1;

    bool isSafetyCopy() const
    {
        return reason != CopyReason::Daily && reason != CopyReason::OnClose;
    }
    // Newer first: by time, then by sequence.
    bool isNewerThan(const CopyName& other) const;

    // nullopt for a name that is not one of ours (so nothing else in the folder is ever touched).
    static std::optional<CopyName> parse(const QString& fileName);
    static QString make(const QDateTime& at, CopyReason reason, int sequence = 1);
};

// The copies that may go at `now`: of the automatic copies, every copy of the last 7 days, the
// newest of each of the last 5 calendar weeks and of the last 12 calendar months stay; of the
// safety copies, the 10 newest. Names that are not ours are never listed.
QStringList copiesToDelete(const QStringList& fileNames, const QDateTime& now);

// A copy could not be written or is not fit to be restored. what() says why, for the user.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& why);
};

struct BackupCopyInfo {
    CopyName name;
    QString path;
    qint64 size = 0;
    std::optional<qint64> vouchers; // nullopt when the copy cannot be read
};

// The copies of the books in "quenvale-backups" beside the database file. Copies are made with
// SQLite's online backup into a locked temporary file, checked with PRAGMA integrity_check and
// only then renamed to their name. Everything here runs on the database's worker (or, for the
// headless commands, on their only thread).
class BackupCopies {
public:
    static constexpr int kSafetyCopiesKept = 10;

    static QString folderFor(const QString& databasePath);

    // Copies the books of the worker's connection `sql` (whose file is `databasePath`). Returns the
    // copy's path, or nullopt when the books hold exactly what the newest copy holds (nothing is
    // written then). Throws BackupError and leaves nothing behind when the copy fails. Takes no
    // copy away: see prune().
    static std::optional<QString> take(Sql& sql, const QString& databasePath, CopyReason reason,
                                       const QDateTime& at);

    // The same, for books whose write lock the caller's connection holds and has changed nothing
    // under yet: the copy is read from the file itself, which nobody can change meanwhile (the
    // online backup refuses a connection in the middle of a write as its source).
    static std::optional<QString> takeOfLockedBooks(const QString& databasePath, CopyReason reason,
                                                    const QDateTime& at);

    // Deletes the copies the retention rule lets go. Never throws; a copy that cannot be deleted
    // stays.
    static void prune(const QString& databasePath, const QDateTime& now);

    // Every copy, newest first, with its size and number of vouchers.
    static std::vector<BackupCopyInfo> list(const QString& databasePath);

    // Checks that a copy can replace the books: integrity_check ok, a schema version this program
    // reads, the six tables. Returns its number of vouchers; throws BackupError naming the fault.
    static qint64 check(const QString& copyPath);

    struct Restored {
        CopyName copy;
        qint64 vouchers = 0;
        std::optional<QString> safetyCopy; // the books as they were, unless an equal copy existed
    };
    // Replaces the books of `sql` with the copy `fileName` of the backups folder: checks the copy,
    // takes the books' write lock and under it a safety copy of them, then writes the copy over
    // them with SQLite's online backup as one transaction, so a failure on the way leaves the
    // books as they were.
    // Throws BackupError (or DatabaseError) when nothing was replaced.
    static Restored restore(Sql& sql, const QString& databasePath, const QString& fileName,
                            const QDateTime& now);

    // Called between the steps of a restore with the pages left and the total. Tests throw from
    // it to break a restore half-way; empty = none.
    using StepHook = std::function<void(int remaining, int total)>;
    static void setRestoreStepHook(StepHook hook);

private:
    static std::optional<QString> takeFrom(const BookSource& books, const QString& databasePath,
                                           CopyReason reason, const QDateTime& at);
};

// "21.4 MB", "512 KB", "900 bytes": a copy's size as the list shows it.
QString sizeText(qint64 bytes);
