/*
 * Writes, names, lists, prunes, checks and restores copies of the books in the backup folder of
 * the database. A copy is written under a .part name, checked for integrity and then renamed
 * durably. It is skipped when the newest copy already holds the same books. Names carry the minute
 * and a reason tag, plus a sequence suffix when names clash, and parse also reads an older
 * seconds-stamped form. Restore checks the copy, takes a safety copy under the books' write lock,
 * then overwrites the books page by page in one transaction.
 */
#include "services/backup_copies.h"

#include "database/app_database.h"
#include "database/backup_folder.h"
#include "database/book_files.h"
#include "database/tables.h"
#include "platform/durable_files.h"
#include "platform/temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

// Pages written per step of a restore (1 MB at the default page size).
constexpr int kRestoreStepPages = 256;

// Maps each reason to its file-name tag and its listed text. BeforeChange has an empty tag: only
// the older untagged names parse to it, and make() never writes it.
struct ReasonTag {
    CopyReason reason;
    const char* tag;  // in the file name
    const char* text; // in the list
};
constexpr ReasonTag kReasons[] = {
    {CopyReason::Daily, "daily", "daily"},
    {CopyReason::OnClose, "on-close", "on close"},
    {CopyReason::BeforeImport, "before-import", "before import"},
    {CopyReason::BeforeRestore, "before-restore", "before restore"},
    {CopyReason::BeforeReset, "before-reset", "before reset"},
    {CopyReason::BeforeChange, "", "before a change"},
};

// A reason that is not in the table falls back to the first entry.
const ReasonTag& tagOf(CopyReason reason)
{
    for (const ReasonTag& t : kReasons) {
        if (t.reason == reason)
            return t;
    }
    return kReasons[0];
}

// Setting and reading the restore step hook can happen on different threads; setRestoreStepHook
// writes it and restore copies it, both under this mutex.
std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}
BackupCopies::StepHook& stepHook()
{
    static BackupCopies::StepHook hook;
    return hook;
}

// Newest first. Names tell the minute; copies of one minute go by when their file was written.
std::vector<CopyName> copiesIn(const QString& folder)
{
    // Files whose names do not parse as copy names are ignored.
    std::vector<std::pair<CopyName, QDateTime>> found;
    const QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files)) {
        if (auto n = CopyName::parse(f))
            found.emplace_back(*n, QFileInfo(dir.filePath(f)).lastModified());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Copies from different minutes, or with equal modification times, are ordered by name
        // (minute, then sequence, then file name); within one minute the file written later comes
        // first.
        if (a.first.at != b.first.at || a.second == b.second)
            return a.first.isNewerThan(b.first);
        return a.second > b.second;
    });
    std::vector<CopyName> out;
    for (auto& f : found)
        out.push_back(std::move(f.first));
    return out;
}

// Empty when the file cannot be opened, or when its voucher count cannot be read.
std::optional<qint64> voucherCount(const BookFile& c)
{
    if (!c.ok())
        return std::nullopt;
    return c.source().rowCount(tables::transactions.name);
}

// Whether `books` are those the copy at `path` holds: first the cheap row counts, then the
// digests.
bool holdsTheSameBooks(const BookSource& books, const QString& path)
{
    const BookFile copy(path);
    if (!copy.ok())
        return false;
    // A table whose count cannot be read in the books counts as a difference, so a copy is then
    // taken.
    for (const tables::Table* described : tables::all()) {
        const auto mine = books.rowCount(described->name);
        if (!mine || copy.source().rowCount(described->name) != mine)
            return false;
    }
    // An empty digest never matches, so a digest that fails also leads to a new copy.
    const QByteArray a = books.digest();
    return !a.isEmpty() && a == copy.source().digest();
}

// Why the folder of the copies cannot be made, in words a treasurer can act on.
QString folderProblem(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("the folder %1 cannot be created: a file of that name is in the way. "
                              "Move or rename that file and try again.")
            .arg(shown);
    // errno is cleared first so that a leftover value is not read as mkdir's result.
    errno = 0;
    // Tries the creation directly to get the errno that mkpath does not report; an existing folder
    // counts as made.
    const bool made = ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || errno == EEXIST;
    const int error = errno;
    if (made)
        return QStringLiteral("the folder %1 cannot be created.").arg(shown);
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral(
                   "the folder %1 cannot be created: the folder %2 is read-only. Make it "
                   "writable for you and try again.")
            .arg(shown, QDir::toNativeSeparators(info.absolutePath()));
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the folder %1 cannot be created: the disk holding it is full. Free "
                              "some space on it and try again.")
            .arg(shown);
    return QStringLiteral("the folder %1 cannot be created: %2.")
        .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
}

void removeCopyFiles(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Writes `books` into `target` in one pass.
void backupInto(const BookSource& books, const QString& target)
{
    try {
        // A runtime_error from the copy becomes a BackupError that names the target file.
        books.copyTo(target);
    } catch (const std::runtime_error& e) {
        throw BackupError(QStringLiteral("%1 could not be written: %2")
                              .arg(QDir::toNativeSeparators(target), QString::fromUtf8(e.what())));
    }
}

} // namespace

QString reasonText(CopyReason reason)
{
    return QString::fromLatin1(tagOf(reason).text);
}

BackupError::BackupError(const QString& why)
    : std::runtime_error(why.toStdString())
{
}

// Orders by minute, then sequence, then file name, so two copies from the same minute with
// different reasons still have a fixed order.
bool CopyName::isNewerThan(const CopyName& other) const
{
    if (at != other.at)
        return at > other.at;
    if (sequence != other.sequence)
        return sequence > other.sequence;
    return fileName > other.fileName;
}

std::optional<CopyName> CopyName::parse(const QString& fileName)
{
    // The tagged form gives minute precision and a reason. The older form gives seconds and no
    // tag, and is read as BeforeChange. The optional suffix has one to four digits; without it the
    // sequence is 1.
    static const QRegularExpression named(QStringLiteral(
        "^quenvale-(\\d{8})-(\\d{4})-(daily|on-close|before-import|before-restore|before-reset)"
        "(?:_(\\d{1,4}))?\\.db$"));
    static const QRegularExpression older(
        QStringLiteral("^quenvale-(\\d{8})-(\\d{6})(?:_(\\d{1,4}))?\\.db$"));
    CopyName n;
    n.fileName = fileName;
    QString day, time, sequence;
    if (const auto m = named.match(fileName); m.hasMatch()) {
        day = m.captured(1);
        time = m.captured(2);
        sequence = m.captured(4);
        // The empty BeforeChange tag never equals a capture, because the pattern only admits the
        // five named tags.
        for (const ReasonTag& t : kReasons) {
            if (m.captured(3) == QLatin1String(t.tag))
                n.reason = t.reason;
        }
        n.at = QDateTime(QDate::fromString(day, QStringLiteral("yyyyMMdd")),
                         QTime::fromString(time, QStringLiteral("HHmm")));
    } else if (const auto o = older.match(fileName); o.hasMatch()) {
        n.reason = CopyReason::BeforeChange;
        sequence = o.captured(3);
        n.at = QDateTime(QDate::fromString(o.captured(1), QStringLiteral("yyyyMMdd")),
                         QTime::fromString(o.captured(2), QStringLiteral("HHmmss")));
    } else {
        return std::nullopt;
    }
    // A name that matches the pattern but holds an impossible date or time, such as month 13, is
    // rejected.
    if (!n.at.isValid())
        return std::nullopt;
    n.sequence = sequence.isEmpty() ? 1 : sequence.toInt();
    return n;
}

QString CopyName::make(const QDateTime& at, CopyReason reason, int sequence)
{
    QString tag = QString::fromLatin1(tagOf(reason).tag);
    if (tag.isEmpty()) // the older, unnamed kind is read, never written
        tag = QString::fromLatin1(tagOf(CopyReason::BeforeImport).tag);
    QString name = QStringLiteral("quenvale-") + at.toString(QStringLiteral("yyyyMMdd-HHmm")) +
                   QLatin1Char('-') + tag;
    // The first copy has no suffix; a sequence of 2 adds "_2" before ".db".
    if (sequence > 1)
        name += QStringLiteral("_%1").arg(sequence);
    return name + QStringLiteral(".db");
}

QStringList copiesToDelete(const QStringList& fileNames, const QDateTime& now)
{
    // Safety copies are kept by count alone; all other copies follow the age rules below.
    std::vector<CopyName> automatic, safety;
    for (const QString& f : fileNames) {
        if (auto n = CopyName::parse(f))
            (n->isSafetyCopy() ? safety : automatic).push_back(*n);
    }
    const auto newestFirst = [](const CopyName& a, const CopyName& b) { return a.isNewerThan(b); };
    std::sort(automatic.begin(), automatic.end(), newestFirst);
    std::sort(safety.begin(), safety.end(), newestFirst);

    const QDate today = now.date();
    const auto monday = [](const QDate& d) { return d.addDays(1 - d.dayOfWeek()); };
    const QDateTime weekAgo = now.addDays(-7);
    QHash<qint64, bool> weekTaken, monthTaken;
    QStringList doomed;
    for (const CopyName& c : automatic) {
        const QDate d = c.at.date();
        // Whole weeks between the Mondays of the copy's week and this week: a copy from last
        // week's Wednesday, seen on a Monday, gives 7 days, so weeksBack is 1.
        const qint64 weeksBack = monday(d).daysTo(monday(today)) / 7;
        // Calendar months apart, counted as year*12+month, so any December day seen from a January
        // today gives 1.
        const qint64 monthsBack =
            qint64(today.year() * 12 + today.month()) - (d.year() * 12 + d.month());
        bool keep = c.at > weekAgo; // also a copy dated ahead of the clock
        // Newest first, so the first copy met in a week or month is that period's newest.
        if (weeksBack < 5 && !weekTaken.contains(weeksBack)) {
            weekTaken.insert(weeksBack, true);
            keep = true;
        }
        if (monthsBack < 12 && !monthTaken.contains(monthsBack)) {
            monthTaken.insert(monthsBack, true);
            keep = true;
        }
        if (!keep)
            doomed << c.fileName;
    }
    // Safety copies beyond the newest kSafetyCopiesKept are deleted, whatever their age.
    for (size_t i = BackupCopies::kSafetyCopiesKept; i < safety.size(); ++i)
        doomed << safety[i].fileName;
    return doomed;
}

QString BackupCopies::folderFor(const QString& databasePath)
{
    return backupFolderFor(databasePath);
}

std::optional<QString> BackupCopies::take(Sql& sql, const QString& databasePath,
                                          CopyReason reason, const QDateTime& at)
{
    return takeFrom(BookSource(sql), databasePath, reason, at);
}

std::optional<QString> BackupCopies::takeFrom(const BookSource& db, const QString& databasePath,
                                              CopyReason reason, const QDateTime& at)
{
    const QString folder = folderFor(databasePath);
    // When mkpath fails, folderProblem supplies a sentence the user can act on.
    if (!QDir().mkpath(folder))
        throw BackupError(folderProblem(folder));
    const QDir dir(folder);
    const std::vector<CopyName> existing = copiesIn(folder);
    // Only the newest copy is compared; when it holds the same books, nothing is written and
    // nothing is returned.
    if (!existing.empty() && holdsTheSameBooks(db, dir.filePath(existing.front().fileName)))
        return std::nullopt;

    QString name = CopyName::make(at, reason);
    // Counts up from 2 until neither the name nor its .part is taken, so a copy still being
    // written also blocks the name.
    for (int n = 2; dir.exists(name) || dir.exists(name + QStringLiteral(".part")); ++n)
        name = CopyName::make(at, reason, n);
    const QString target = dir.filePath(name);
    const QString partial = target + QStringLiteral(".part");
    {
        // Creating the .part file first turns an unwritable folder into a message that names the
        // folder.
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly))
            throw BackupError(QStringLiteral("the folder %1 cannot be written (%2).")
                                  .arg(QDir::toNativeSeparators(folder), file.errorString()));
    }
    try {
        // Held until the copy has its name: a run that starts meanwhile leaves the file alone.
        TemporaryFileLock lock(partial);
        backupInto(db, partial);
        {
            const BookFile check(partial);
            const auto verdict = check.integrityCheck();
            // Any verdict other than "ok" fails the copy; an empty verdict means the check could
            // not run, and the file's error is shown instead.
            if (verdict != QStringLiteral("ok"))
                throw BackupError(
                    QStringLiteral("the copy %1 failed its check (%2).")
                        .arg(QDir::toNativeSeparators(target), verdict ? *verdict : check.error()));
        }
        // Synced before it takes the name and the name synced after: a power cut never leaves a
        // copy that its name vouches for but the disk does not hold.
        replaceFileDurably(partial, target);
    } catch (const BackupError&) {
        // On any failure the partial file and its journal are removed, so no half-written file
        // stays in the folder; other exceptions are rethrown as BackupError.
        removeCopyFiles(partial);
        throw;
    } catch (const std::exception& e) {
        removeCopyFiles(partial);
        throw BackupError(QString::fromUtf8(e.what()));
    }
    return target;
}

std::optional<QString> BackupCopies::takeOfLockedBooks(const QString& databasePath,
                                                       CopyReason reason, const QDateTime& at)
{
    // Opened without taking locks, because restore calls this while it holds the books' write
    // lock.
    const BookFile books(databasePath, BookFile::Locks::NotNeeded);
    if (!books.ok())
        throw BackupError(QStringLiteral("the books %1 cannot be read (%2).")
                              .arg(QDir::toNativeSeparators(databasePath), books.error()));
    return takeFrom(books.source(), databasePath, reason, at);
}

void BackupCopies::prune(const QString& databasePath, const QDateTime& now)
{
    const QDir dir(folderFor(databasePath));
    for (const QString& f : copiesToDelete(dir.entryList(QDir::Files), now))
        QFile::remove(dir.filePath(f));
}

std::vector<BackupCopyInfo> BackupCopies::list(const QString& databasePath)
{
    const QDir dir(folderFor(databasePath));
    std::vector<BackupCopyInfo> out;
    for (const CopyName& n : copiesIn(dir.path())) {
        BackupCopyInfo info;
        info.name = n;
        info.path = dir.filePath(n.fileName);
        info.size = QFileInfo(info.path).size();
        // Opens each copy to count its vouchers; the count is empty when the copy cannot be read.
        info.vouchers = voucherCount(BookFile(info.path));
        out.push_back(std::move(info));
    }
    return out;
}

// Checks in order that the file exists, passes its integrity check, has a schema version from 1 to
// the current one, has every table and has readable vouchers, then returns the voucher count.
qint64 BackupCopies::check(const QString& copyPath)
{
    const QString shown = QFileInfo(copyPath).fileName();
    if (!QFileInfo(copyPath).isFile())
        throw BackupError(QStringLiteral("The copy %1 does not exist.").arg(shown));
    const BookFile c(copyPath);
    const auto verdict = c.integrityCheck();
    if (!verdict)
        throw BackupError(
            QStringLiteral("The copy %1 cannot be read as a database (%2).").arg(shown, c.error()));
    if (*verdict != QLatin1String("ok"))
        throw BackupError(
            QStringLiteral("The copy %1 is damaged (integrity check: %2).").arg(shown, *verdict));
    const int version = c.schemaVersion();
    if (version < 1 || version > AppDatabase::schemaVersion)
        throw BackupError(
            QStringLiteral(
                "The copy %1 has schema version %2; this version of Quenvale restores versions "
                "1 to %3.")
                .arg(shown)
                .arg(version)
                .arg(AppDatabase::schemaVersion));
    QStringList missing;
    for (const tables::Table* described : tables::all()) {
        if (!c.hasTable(described->name))
            missing << QString::fromLatin1(described->name);
    }
    if (!missing.isEmpty())
        throw BackupError(
            QStringLiteral(
                "The copy %1 is not a copy of Quenvale's books: the table(s) %2 are missing.")
                .arg(shown, missing.join(QStringLiteral(", "))));
    const auto vouchers = voucherCount(c);
    if (!vouchers)
        throw BackupError(QStringLiteral("The vouchers of the copy %1 cannot be read (%2).")
                              .arg(shown, c.error()));
    return *vouchers;
}

void BackupCopies::setRestoreStepHook(StepHook hook)
{
    std::lock_guard lock(hookMutex());
    stepHook() = std::move(hook);
}

BackupCopies::Restored BackupCopies::restore(Sql& sql, const QString& databasePath,
                                             const QString& fileName, const QDateTime& now)
{
    // Only a name from the list: never a path that leads out of the backups folder.
    const auto name = CopyName::parse(fileName);
    // The anchored patterns of parse admit no path separator, so an accepted name keeps the path
    // inside the folder.
    const QString path = QDir(folderFor(databasePath)).filePath(fileName);
    if (!name || !QFileInfo(path).isFile())
        throw BackupError(QStringLiteral("There is no copy named \"%1\" in %2.")
                              .arg(fileName, QDir::toNativeSeparators(folderFor(databasePath))));
    Restored done;
    done.copy = *name;
    done.vouchers = check(path);

    // The hook is copied under the mutex and called outside it, so a slow hook never blocks
    // setRestoreStepHook.
    StepHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = stepHook();
    }
    QString failure;
    {
        const BookFile source(path);
        BooksOverwrite overwrite(sql, source);
        // Pages go over in steps inside one write transaction of the books, committed by the
        // last step; stopping early rolls all of it back. The first step copies nothing and
        // takes the books' write lock: the safety copy is taken under it, so it holds exactly the
        // books the restore replaces, whatever another program was about to commit.
        BooksOverwrite::Step step = overwrite.step(0);
        // Step 0 may already end Busy or fail; then no safety copy is taken and the loop below
        // does not run.
        if (step == BooksOverwrite::Step::More) {
            try {
                // A failed safety copy stops the restore before any page is written.
                done.safetyCopy = takeOfLockedBooks(databasePath, CopyReason::BeforeRestore, now);
            } catch (const BackupError& e) {
                throw BackupError(QStringLiteral("The safety copy of the books could not be made, "
                                                 "so nothing was changed: %1")
                                      .arg(QString::fromUtf8(e.what())));
            }
        }
        try {
            // Steps of kRestoreStepPages pages run until the step is no longer More; the hook sees
            // progress only after steps that still leave pages to copy.
            while (step == BooksOverwrite::Step::More &&
                   (step = overwrite.step(kRestoreStepPages)) == BooksOverwrite::Step::More) {
                if (hook)
                    hook(overwrite.remaining(), overwrite.total());
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Busy gets its own sentence; any other ending that is not Done takes the overwrite's
        // error.
        if (failure.isEmpty() && step == BooksOverwrite::Step::Busy)
            failure = QStringLiteral("the books are in use by another program (another Quenvale, "
                                     "or a program that opened the file). Close it and try again.");
        else if (failure.isEmpty() && step != BooksOverwrite::Step::Done)
            failure = overwrite.error();
    }
    if (!failure.isEmpty()) {
        // The safety copy of a restore that did not happen is removed, because the books it holds
        // are still the current ones.
        if (done.safetyCopy)
            removeCopyFiles(*done.safetyCopy);
        throw BackupError(
            QStringLiteral("The copy %1 could not be restored, so the books are unchanged: %2")
                .arg(fileName, failure));
    }
    // A copy written by the previous schema comes up to date as a file opened at start would.
    AppDatabase::migrate(sql.connection());
    // Pruning runs only when a safety copy was written.
    if (done.safetyCopy)
        prune(databasePath, now);
    return done;
}

// Below 1 MB the size is rounded to the nearest KB (1536 bytes gives 2 KB); above that it is shown
// in MB with one decimal (1572864 bytes gives 1.5 MB).
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}
