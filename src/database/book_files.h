#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_backup;
class Sql;

// What the copies of the books need from the database engine, in their own words: open a books
// file read-only, check it, count and digest its rows, write it into another file, write another
// file over the books. Everything engine-specific about whole files stays here.

// Books to read whole: the worker's open connection (BookSource(sql)) or a file opened read-only
// (BookFile::source()). Valid while what it came from is.
class BookSource {
public:
    explicit BookSource(Sql& sql);

    // Rows of one table; nullopt when it cannot be read.
    std::optional<qint64> rowCount(const char* table) const;
    // A digest of the ledger tables' rows (entry order and every value), to tell whether two
    // databases hold the same books whatever their files look like. Empty when a table cannot be
    // read.
    QByteArray digest() const;
    // Writes the whole database into `target` (an existing, empty file) in one pass. Throws
    // std::runtime_error saying why, without the file's name.
    void copyTo(const QString& target) const;

private:
    friend class BookFile;
    explicit BookSource(sqlite3* db)
        : m_db(db)
    {
    }
    sqlite3* m_db;
};

// A books file opened read-only and apart from the worker: a copy in the backups folder, or the
// books themselves while the caller's connection holds their write lock. Never creates or grows a
// file. Closed with the object.
class BookFile {
public:
    enum class Locks { Taken, NotNeeded };

    // `Locks::NotNeeded` is for books whose write lock the caller holds: then nobody can change
    // the file, and a connection of ours taking a lock of its own would wait for itself.
    explicit BookFile(const QString& path, Locks locks = Locks::Taken);
    ~BookFile();
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;

    bool ok() const;
    // Why the file could not be opened or the last read failed, in the engine's words.
    QString error() const;
    // "ok", or what the engine's integrity check found; nullopt when it cannot be run.
    std::optional<QString> integrityCheck() const;
    // The schema version the file was written with; 0 when it cannot be read.
    int schemaVersion() const;
    bool hasTable(const char* name) const;
    BookSource source() const { return BookSource(m_db); }

private:
    friend class BooksOverwrite;
    std::optional<QString> text(const char* sql) const;
    sqlite3* m_db = nullptr;
    int m_rc = 0;
};

// Writes a books file over the books of the worker's connection, page by page inside one write
// transaction of theirs that the last step commits; destroying it before then rolls all of it
// back and leaves the books as they were.
class BooksOverwrite {
public:
    BooksOverwrite(Sql& books, const BookFile& source);
    ~BooksOverwrite();
    BooksOverwrite(const BooksOverwrite&) = delete;
    BooksOverwrite& operator=(const BooksOverwrite&) = delete;

    enum class Step { More, Done, Busy, Failed };
    // Copies up to `pages` pages (0 copies nothing and only takes the books' write lock).
    Step step(int pages);
    int remaining() const;
    int total() const;
    // Why the last step failed (or why the overwrite could not start), in the engine's words.
    QString error() const { return m_error; }

private:
    sqlite3* m_books;
    sqlite3_backup* m_backup = nullptr;
    QString m_error;
};

// Whether the connection is inside a transaction that holds the books' write lock.
bool holdsWriteLock(Sql& sql);
// Whether any row was written through this connection since it was opened.
bool changedSinceOpen(Sql& sql);
// The bytes the books take on disk (pages × page size).
qint64 storedBytes(Sql& sql);
