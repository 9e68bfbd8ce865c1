#include "services/backup_copies.h"

#include "database/app_database.h"
#include "database/backup_folder.h"
#include "platform/durable_files.h"
#include "platform/temp_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

// Pages written per step of a restore (1 MB at the default page size).
constexpr int kRestoreStepPages = 256;

constexpr const char* kTables[] = {"account_heads", "regions",        "relationships",
                                   "donors",        "donor_families", "transactions"};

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

const ReasonTag& tagOf(CopyReason reason)
{
    for (const ReasonTag& t : kReasons) {
        if (t.reason == reason)
            return t;
    }
    return kReasons[0];
}

// A read-only connection to a copy, closed with the object.
class CopyConnection {
public:
    enum class Locks { Taken, NotNeeded };

    // `Locks::NotNeeded` is for books whose write lock the caller holds: then nobody can change
    // the file, and a connection of ours taking a lock of its own would wait for itself.
    explicit CopyConnection(const QString& path, Locks locks = Locks::Taken)
    {
        // Read-only and without creating: a missing or unreadable file fails here, never grows.
        if (locks == Locks::Taken) {
            m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY,
                                   nullptr);
        } else {
            const QByteArray uri =
                QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() +
                "?immutable=1";
            m_rc = sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                   nullptr);
        }
    }
    ~CopyConnection() { sqlite3_close(m_db); }
    CopyConnection(const CopyConnection&) = delete;
    CopyConnection& operator=(const CopyConnection&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    QString error() const
    {
        return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc));
    }

    // The first column of the first row as text, or nullopt (and error()) when the query fails.
    std::optional<QString> text(const char* sql) const
    {
        sqlite3_stmt* st = nullptr;
        std::optional<QString> out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            else if (rc == SQLITE_DONE)
                out = QString();
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
};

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
    std::vector<std::pair<CopyName, QDateTime>> found;
    const QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files)) {
        if (auto n = CopyName::parse(f))
            found.emplace_back(*n, QFileInfo(dir.filePath(f)).lastModified());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.at != b.first.at || a.second == b.second)
            return a.first.isNewerThan(b.first);
        return a.second > b.second;
    });
    std::vector<CopyName> out;
    for (auto& f : found)
        out.push_back(std::move(f.first));
    return out;
}

std::optional<qint64> voucherCount(const CopyConnection& c)
{
    const auto n = c.text("SELECT COUNT(*) FROM transactions");
    if (!n)
        return std::nullopt;
    return n->toLongLong();
}

// Whether the books of `db` are those the copy at `path` holds: first the cheap row counts, then
// the digests.
bool holdsTheSameBooks(sqlite3* db, const QString& path)
{
    CopyConnection copy(path);
    if (!copy.ok())
        return false;
    for (const char* table : kTables) {
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
        sqlite3_stmt* st = nullptr;
        qint64 mine = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            mine = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const auto theirs = copy.text(sql.constData());
        if (mine < 0 || !theirs || theirs->toLongLong() != mine)
            return false;
    }
    const QByteArray a = BackupCopies::digest(db);
    return !a.isEmpty() && a == BackupCopies::digest(copy.handle());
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
    errno = 0;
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

// Writes the main database of `source` into `target` with the online backup, in one pass.
void backupInto(sqlite3* source, const QString& target)
{
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest, SQLITE_OPEN_READWRITE,
                             nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                why = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            rc = sqlite3_errcode(dest);
            why = QString::fromUtf8(sqlite3_errmsg(dest));
        }
    } else {
        why = QString::fromUtf8(dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    }
    sqlite3_close(dest);
    if (rc != SQLITE_OK)
        throw BackupError(QStringLiteral("%1 could not be written: %2")
                              .arg(QDir::toNativeSeparators(target), why));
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
    if (sequence > 1)
        name += QStringLiteral("_%1").arg(sequence);
    return name + QStringLiteral(".db");
}

QStringList copiesToDelete(const QStringList& fileNames, const QDateTime& now)
{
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
        const qint64 weeksBack = monday(d).daysTo(monday(today)) / 7;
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
    for (size_t i = BackupCopies::kSafetyCopiesKept; i < safety.size(); ++i)
        doomed << safety[i].fileName;
    return doomed;
}

QString BackupCopies::folderFor(const QString& databasePath)
{
    return backupFolderFor(databasePath);
}

QByteArray BackupCopies::digest(sqlite3* db, const char* schema)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buffer;
    buffer.reserve(1 << 16);
    const auto flush = [&] {
        hash.addData(buffer);
        buffer.clear();
    };
    const auto put = [&](const void* p, size_t n) {
        buffer.append(static_cast<const char*>(p), qsizetype(n));
    };
    for (const char* table : kTables) {
        const QByteArray sql =
            QByteArray("SELECT rowid, * FROM ") + schema + '.' + table + " ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return {};
        }
        const int columns = sqlite3_column_count(st);
        put(table, std::strlen(table) + 1);
        put(&columns, sizeof columns);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const char type = char(sqlite3_column_type(st, c));
                put(&type, 1);
                if (type == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(st, c);
                    put(&v, sizeof v);
                } else if (type == SQLITE_FLOAT) {
                    const double v = sqlite3_column_double(st, c);
                    put(&v, sizeof v);
                } else if (type != SQLITE_NULL) {
                    const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(st, c)
                                                        : sqlite3_column_text(st, c);
                    const int n = sqlite3_column_bytes(st, c);
                    put(&n, sizeof n);
                    put(p, size_t(n));
                }
            }
            if (buffer.size() > (1 << 16) - 1024)
                flush();
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return {};
    }
    flush();
    return hash.result();
}

std::optional<QString> BackupCopies::take(sqlite3* db, const QString& databasePath,
                                          CopyReason reason, const QDateTime& at)
{
    const QString folder = folderFor(databasePath);
    if (!QDir().mkpath(folder))
        throw BackupError(folderProblem(folder));
    const QDir dir(folder);
    const std::vector<CopyName> existing = copiesIn(folder);
    if (!existing.empty() && holdsTheSameBooks(db, dir.filePath(existing.front().fileName)))
        return std::nullopt;

    QString name = CopyName::make(at, reason);
    for (int n = 2; dir.exists(name) || dir.exists(name + QStringLiteral(".part")); ++n)
        name = CopyName::make(at, reason, n);
    const QString target = dir.filePath(name);
    const QString partial = target + QStringLiteral(".part");
    {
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
            CopyConnection check(partial);
            const auto verdict = check.ok() ? check.text("PRAGMA integrity_check") : std::nullopt;
            if (verdict != QStringLiteral("ok"))
                throw BackupError(
                    QStringLiteral("the copy %1 failed its check (%2).")
                        .arg(QDir::toNativeSeparators(target), verdict ? *verdict : check.error()));
        }
        // Synced before it takes the name and the name synced after: a power cut never leaves a
        // copy that its name vouches for but the disk does not hold.
        replaceFileDurably(partial, target);
    } catch (const BackupError&) {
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
    const CopyConnection books(databasePath, CopyConnection::Locks::NotNeeded);
    if (!books.ok())
        throw BackupError(QStringLiteral("the books %1 cannot be read (%2).")
                              .arg(QDir::toNativeSeparators(databasePath), books.error()));
    return take(books.handle(), databasePath, reason, at);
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
        const CopyConnection c(info.path);
        if (c.ok())
            info.vouchers = voucherCount(c);
        out.push_back(std::move(info));
    }
    return out;
}

qint64 BackupCopies::check(const QString& copyPath)
{
    const QString shown = QFileInfo(copyPath).fileName();
    if (!QFileInfo(copyPath).isFile())
        throw BackupError(QStringLiteral("The copy %1 does not exist.").arg(shown));
    const CopyConnection c(copyPath);
    const auto verdict = c.ok() ? c.text("PRAGMA integrity_check") : std::nullopt;
    if (!verdict)
        throw BackupError(
            QStringLiteral("The copy %1 cannot be read as a database (%2).").arg(shown, c.error()));
    if (*verdict != QLatin1String("ok"))
        throw BackupError(
            QStringLiteral("The copy %1 is damaged (integrity check: %2).").arg(shown, *verdict));
    const int version = c.text("PRAGMA user_version").value_or(QStringLiteral("0")).toInt();
    if (version < 1 || version > AppDatabase::schemaVersion)
        throw BackupError(
            QStringLiteral(
                "The copy %1 has schema version %2; this version of Quenvale restores versions "
                "1 to %3.")
                .arg(shown)
                .arg(version)
                .arg(AppDatabase::schemaVersion));
    QStringList missing;
    for (const char* table : kTables) {
        const QByteArray sql =
            QByteArray("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") + table +
            "'";
        if (c.text(sql.constData()).value_or(QString()) != QLatin1String("1"))
            missing << QString::fromLatin1(table);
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
    const QString path = QDir(folderFor(databasePath)).filePath(fileName);
    if (!name || !QFileInfo(path).isFile())
        throw BackupError(QStringLiteral("There is no copy named \"%1\" in %2.")
                              .arg(fileName, QDir::toNativeSeparators(folderFor(databasePath))));
    Restored done;
    done.copy = *name;
    done.vouchers = check(path);

    sqlite3* books = sql.connection().getHandle();
    StepHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = stepHook();
    }
    const CopyConnection source(path);
    sqlite3_backup* b =
        source.ok() ? sqlite3_backup_init(books, "main", source.handle(), "main") : nullptr;
    QString failure;
    if (!b) {
        failure = source.ok() ? QString::fromUtf8(sqlite3_errmsg(books)) : source.error();
    } else {
        // Pages go over in steps inside one write transaction of the books, committed by the
        // last step; finishing early rolls all of it back. The first step copies nothing and
        // takes the books' write lock: the safety copy is taken under it, so it holds exactly the
        // books the restore replaces, whatever another program was about to commit.
        int rc = sqlite3_backup_step(b, 0);
        if (rc == SQLITE_OK) {
            try {
                done.safetyCopy = takeOfLockedBooks(databasePath, CopyReason::BeforeRestore, now);
            } catch (const BackupError& e) {
                sqlite3_backup_finish(b);
                throw BackupError(QStringLiteral("The safety copy of the books could not be made, "
                                                 "so nothing was changed: %1")
                                      .arg(QString::fromUtf8(e.what())));
            }
        }
        try {
            while (rc == SQLITE_OK &&
                   (rc = sqlite3_backup_step(b, kRestoreStepPages)) == SQLITE_OK) {
                if (hook)
                    hook(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        sqlite3_backup_finish(b);
        if (failure.isEmpty() && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED))
            failure = QStringLiteral("the books are in use by another program (another Quenvale, "
                                     "or a program that opened the file). Close it and try again.");
        else if (failure.isEmpty() && rc != SQLITE_DONE)
            failure = QString::fromUtf8(sqlite3_errstr(rc));
    }
    if (!failure.isEmpty()) {
        if (done.safetyCopy)
            removeCopyFiles(*done.safetyCopy);
        throw BackupError(
            QStringLiteral("The copy %1 could not be restored, so the books are unchanged: %2")
                .arg(fileName, failure));
    }
    // A copy written by the previous schema comes up to date as a file opened at start would.
    AppDatabase::migrate(sql.connection());
    if (done.safetyCopy)
        prune(databasePath, now);
    return done;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}
