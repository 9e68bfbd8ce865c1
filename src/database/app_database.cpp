#include "database/app_database.h"

#include "database/backup_folder.h"
#include "database/edit_log.h"
#include "database/tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

const int AppDatabase::schemaVersion = tables::schemaVersion();

namespace {
// The worker is the connection's only user, so SQLite's own lock on every call would guard
// nothing (it cost about a tenth of a reload).
const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
} // namespace

std::shared_ptr<AppDatabase> AppDatabase::inMemory()
{
    return std::shared_ptr<AppDatabase>(new AppDatabase(true, {}));
}

std::shared_ptr<AppDatabase> AppDatabase::file(PathProvider pathProvider)
{
    return std::shared_ptr<AppDatabase>(new AppDatabase(false, std::move(pathProvider)));
}

std::shared_ptr<AppDatabase> AppDatabase::file(const QString& path)
{
    protectBooks(path);
    return file([path] { return path; });
}

AppDatabase::AppDatabase(bool inMemory, PathProvider pathProvider)
    : m_inMemory(inMemory)
    , m_pathProvider(std::move(pathProvider))
{
    m_thread = std::thread([this] { workerLoop(); });
}

AppDatabase::~AppDatabase() { close(); }

void AppDatabase::setOpenFailureHandler(OpenFailureHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_openFailure = std::move(handler);
}

QString AppDatabase::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void AppDatabase::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            m_cv.notify_one();
            return;
        }
    }
    job(nullptr, std::make_exception_ptr(DatabaseError(QStringLiteral("The database is closed."))));
}

void AppDatabase::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && !m_thread.joinable())
            return;
        m_stopping = true;
        m_cv.notify_one();
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void AppDatabase::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                break; // stopping and drained
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (!m_opened)
            open();
        job(m_sql.get(), m_openError);
    }
    m_sql.reset();
    m_db.reset();
}

void AppDatabase::open()
{
    m_opened = true;
    QString path;
    try {
        try {
            if (m_inMemory) {
                m_db = std::make_unique<SQLite::Database>(":memory:", kOpenFlags);
            } else {
                path = m_pathProvider();
                {
                    std::lock_guard lock(m_mutex);
                    m_path = path;
                }
                protectBooks(path);
                m_db = std::make_unique<SQLite::Database>(path.toStdString(), kOpenFlags);
                m_db->setBusyTimeout(5000);
                // FULL leaves the removal of the journal unsynced, so a power cut right after a
                // commit can take the last change back; EXTRA syncs the folder too. The books are
                // never mapped into memory: another program cutting the file short, or a failing
                // disk, must be an error we can report, not a crash (SIGBUS).
                m_db->exec("PRAGMA synchronous = EXTRA");
                m_db->exec("PRAGMA mmap_size = 0");
                // Opening the books is the next chance to clear what a crash left behind.
                removeAbandonedCopyFiles(path);
            }
            migrate(*m_db);
            m_sql = std::make_unique<Sql>(*m_db);
        } catch (...) {
            rethrowExplained(nullptr);
        }
    } catch (const std::exception& e) {
        m_sql.reset();
        m_db.reset();
        m_openError = std::current_exception();
        OpenFailureHandler handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_openFailure;
        }
        if (handler)
            handler(path, QString::fromUtf8(e.what()));
    }
}

void AppDatabase::settleAfterFailedWrite(Sql& sql)
{
    // A write that fails at the disk (full, or an I/O error) leaves SQLite's journal hot and the
    // file grown, and SQLite plays the journal back only when the file is next read. Read it now,
    // so the books on disk are whole again before the failure is reported or the program exits.
    try {
        sql.scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        // Still failing: the journal stays and SQLite plays it back at the next opening.
    }
}

void AppDatabase::rethrowExplained(Sql* sql) const
{
    try {
        Sql::rethrowAsDatabaseError();
    } catch (const DatabaseError& e) {
        const int primary = e.code() & 0xff;
        // Read before the settling below, whose own failure would replace it.
        const int systemError = sql ? sqlite3_system_errno(sql->connection().getHandle()) : 0;
        if (sql && (primary == SQLITE_FULL || primary == SQLITE_IOERR))
            settleAfterFailedWrite(*sql);
        if (auto text = describeFileFault(path(), e.code(), e.extendedCode(), systemError))
            throw DatabaseError(*text, e.code(), e.extendedCode());
        throw;
    }
}

void AppDatabase::migrate(SQLite::Database& db)
{
    // Foreign keys first and outside any transaction: the pragma is a no-op inside one.
    db.exec("PRAGMA foreign_keys = ON");
    const int stored = db.execAndGet("PRAGMA user_version").getInt();
    if (stored > schemaVersion) {
        throw DatabaseError(QStringLiteral("This database was written by a newer version of Quenvale (schema version "
                                           "%1; this version reads up to %2). It has not been opened or changed.")
                                .arg(stored)
                                .arg(schemaVersion));
    }
    if (stored == schemaVersion)
        return;
    SQLite::Transaction tx(db);
    for (const QString& statement : stored == 0 ? tables::createStatements() : tables::upgradeStatements(stored))
        db.exec(statement.toStdString());
    // Books first opened by the version that keeps the log start it, with what they already hold.
    if (stored < tables::editLog.since) {
        Sql sql(db);
        edit_log::start(sql);
    }
    db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
    tx.commit();
}
