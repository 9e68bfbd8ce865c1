/*
 * Wraps the SQLite C API for whole-database work on the books. BookSource reads a live handle,
 * either the worker's Sql connection or one lent by a BookFile, to count rows, digest every table
 * in tables::all(), or copy everything into another file with the online backup API. BookFile
 * opens a file read-only, as an immutable URI when no locks are needed, and answers single-value
 * queries through the shared firstText helper. BooksOverwrite runs a backup the other way, from a
 * BookFile into the worker's connection, one step at a time. The free functions report the lock,
 * change and size state of a connection.
 */
#include "database/book_files.h"

#include "database/sql.h"
#include "database/tables.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace {

// The first column of the first row as text ("" when there is no row), or nullopt when the query
// fails.
std::optional<QString> firstText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    std::optional<QString> out;
    // Only SQLITE_ROW and SQLITE_DONE produce a value; any other step result leaves nullopt.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else if (rc == SQLITE_DONE)
            out = QString();
    }
    // Runs on every path: SQLite treats finalizing a null statement as a no-op, so a failed
    // prepare needs no branch of its own.
    sqlite3_finalize(st);
    return out;
}

} // namespace

BookSource::BookSource(Sql& sql)
    : m_db(sql.connection().getHandle())
{
}

std::optional<qint64> BookSource::rowCount(const char* table) const
{
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
    const auto n = firstText(m_db, sql.constData());
    // COUNT(*) always yields one row, so an empty result can only mean the query returned nothing
    // usable.
    if (!n || n->isEmpty())
        return std::nullopt;
    return n->toLongLong();
}

QByteArray BookSource::digest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Small puts collect here and reach the hash in batches of up to about 64 KiB, not one call
    // per value.
    QByteArray buffer;
    buffer.reserve(1 << 16);
    const auto flush = [&] {
        hash.addData(buffer);
        buffer.clear();
    };
    const auto put = [&](const void* p, size_t n) {
        buffer.append(static_cast<const char*>(p), qsizetype(n));
    };
    for (const tables::Table* described : tables::all()) {
        const char* table = described->name;
        // Selecting rowid and ordering by it makes the digest follow rowids and values, not where
        // the rows sit in the file's pages.
        const QByteArray sql = QByteArray("SELECT rowid, * FROM main.") + table + " ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return {};
        }
        const int columns = sqlite3_column_count(st);
        // The table name with its terminating zero, and the column count, go in first, so one
        // table's bytes cannot pass for another's.
        put(table, std::strlen(table) + 1);
        put(&columns, sizeof columns);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // Each value is tagged with its storage type, so integer 1 and text "1" digest
                // differently. Text and blobs are prefixed by their length, so "ab","c" and
                // "a","bc" differ.
                const char type = char(sqlite3_column_type(st, c));
                put(&type, 1);
                if (type == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(st, c);
                    put(&v, sizeof v);
                } else if (type == SQLITE_FLOAT) {
                    const double v = sqlite3_column_double(st, c);
                    put(&v, sizeof v);
                } else if (type != SQLITE_NULL) {
                    // The pointer is fetched before the byte count, so the count describes that
                    // same representation.
                    const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(st, c)
                                                        : sqlite3_column_text(st, c);
                    const int n = sqlite3_column_bytes(st, c);
                    put(&n, sizeof n);
                    put(p, size_t(n));
                }
            }
            // Checked once per row: past 65536 − 1024 = 64512 bytes the buffer is hashed and
            // emptied. One large row can still exceed the reserve.
            if (buffer.size() > (1 << 16) - 1024)
                flush();
        }
        sqlite3_finalize(st);
        // A step error, not just a prepare error, makes the whole digest empty.
        if (rc != SQLITE_DONE)
            return {};
    }
    flush();
    return hash.result();
}

void BookSource::copyTo(const QString& target) const
{
    sqlite3* dest = nullptr;
    // No SQLITE_OPEN_CREATE, so a missing target fails here rather than being created.
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest, SQLITE_OPEN_READWRITE,
                             nullptr);
    QString why;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", m_db, "main");
        if (b) {
            // A page count of −1 copies every page in a single step.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            // Only SQLITE_DONE means the copy finished; it is turned into SQLITE_OK for the one
            // check below.
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                why = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            // A failed backup_init reports its error on the destination connection.
            rc = sqlite3_errcode(dest);
            why = QString::fromUtf8(sqlite3_errmsg(dest));
        }
    } else {
        // A failed open may still hand back a handle carrying a message; without one, only the
        // code's text is left.
        why = QString::fromUtf8(dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    }
    // Closes on every path, including a failed open.
    sqlite3_close(dest);
    if (rc != SQLITE_OK)
        throw std::runtime_error(why.toStdString());
}

BookFile::BookFile(const QString& path, Locks locks)
{
    // Read-only and without creating: a missing or unreadable file fails here, never grows.
    if (locks == Locks::Taken) {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY,
                               nullptr);
    } else {
        // The immutable=1 URI parameter tells SQLite the file cannot change, so it takes no file
        // locks on it.
        const QByteArray uri =
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
        m_rc = sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                               nullptr);
    }
}

BookFile::~BookFile()
{
    // The handle is closed even when the open failed, since SQLite can return one together with an
    // error.
    sqlite3_close(m_db);
}

bool BookFile::ok() const
{
    return m_rc == SQLITE_OK;
}

QString BookFile::error() const
{
    return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc));
}

std::optional<QString> BookFile::text(const char* sql) const
{
    // A file that failed to open answers every query with nullopt.
    if (!ok())
        return std::nullopt;
    return firstText(m_db, sql);
}

std::optional<QString> BookFile::integrityCheck() const
{
    return text("PRAGMA integrity_check");
}

int BookFile::schemaVersion() const
{
    // An unreadable version falls back to "0" and so to 0.
    return text("PRAGMA user_version").value_or(QStringLiteral("0")).toInt();
}

bool BookFile::hasTable(const char* name) const
{
    const QByteArray sql =
        QByteArray("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") + name + "'";
    // A missing table yields no row, hence "" and false.
    return text(sql.constData()).value_or(QString()) == QLatin1String("1");
}

BooksOverwrite::BooksOverwrite(Sql& books, const BookFile& source)
    : m_books(books.connection().getHandle())
{
    // A source that failed to open passes its own message on. Otherwise the backup runs from the
    // source's handle into the books, and an init failure is read from the books' connection.
    if (!source.ok())
        m_error = source.error();
    else if (!(m_backup = sqlite3_backup_init(m_books, "main", source.m_db, "main")))
        m_error = QString::fromUtf8(sqlite3_errmsg(m_books));
}

BooksOverwrite::~BooksOverwrite()
{
    if (m_backup)
        sqlite3_backup_finish(m_backup);
}

BooksOverwrite::Step BooksOverwrite::step(int pages)
{
    if (!m_backup)
        return Step::Failed;
    // SQLITE_OK means pages remain, so the caller steps again.
    const int rc = sqlite3_backup_step(m_backup, pages);
    if (rc == SQLITE_OK)
        return Step::More;
    if (rc == SQLITE_DONE)
        return Step::Done;
    m_error = QString::fromUtf8(sqlite3_errstr(rc));
    // SQLITE_BUSY and SQLITE_LOCKED can clear up later and are reported as Busy. The message is
    // still kept in m_error.
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? Step::Busy : Step::Failed;
}

int BooksOverwrite::remaining() const
{
    return m_backup ? sqlite3_backup_remaining(m_backup) : 0;
}

int BooksOverwrite::total() const
{
    return m_backup ? sqlite3_backup_pagecount(m_backup) : 0;
}

bool holdsWriteLock(Sql& sql)
{
    return sqlite3_txn_state(sql.connection().getHandle(), "main") == SQLITE_TXN_WRITE;
}

bool changedSinceOpen(Sql& sql)
{
    // Counts rows changed by INSERT, UPDATE and DELETE on this connection since it was opened, so
    // any write at all makes this true.
    return sqlite3_total_changes64(sql.connection().getHandle()) != 0;
}

qint64 storedBytes(Sql& sql)
{
    // For example, 250 pages × 4096 bytes = 1,024,000 bytes. A missing page size is taken as 4096.
    return sql.scalarInt(QStringLiteral("PRAGMA page_count")).value_or(0) *
           sql.scalarInt(QStringLiteral("PRAGMA page_size")).value_or(4096);
}
