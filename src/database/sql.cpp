/*
 * Runs SQL over one SQLite connection through two paths. The first uses SQLiteCpp statements
 * cached by their text and serves prepare, step, exec, the scalar reads, slot inserts and updates,
 * and savepoints. The second uses raw sqlite3 statements kept in their own cache and serves
 * prepareRaw, stepRaw and execUtf8. Each statement stays cached for the life of the Sql object, so
 * each use first resets it and clears its bindings. Failures on either path reach the caller as
 * DatabaseError, carrying SQLite's message and both codes. Savepoints are numbered by nesting
 * depth and must be closed innermost first. BulkMemory widens the page cache for its own lifetime.
 */
#include "database/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QStringList>

namespace {

// Qt's string routines may leave the upper halves of the AVX registers in use; on CPUs with
// AVX-512 the plain SSE code of SQLite then runs up to half again as slow (a long sort showed it)
// until they are cleared. Clearing them costs one instruction a query.
void clearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The CPU check runs once per process; each later call reads the cached flag.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        asm volatile("vzeroupper");
#endif
}

} // namespace

Sql::Sql(SQLite::Database& db)
    : m_db(db)
{
}

Sql::~Sql()
{
    // Only the raw statements need finalizing here; the SQLiteCpp statements are finalized by
    // their owners in m_cache.
    for (auto& [text, st] : m_raw)
        sqlite3_finalize(st);
}

void Sql::throwRaw(int code)
{
    sqlite3* db = m_db.getHandle();
    // The extended code is taken from the connection, because the return code passed in is only
    // the primary one.
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), code, sqlite3_extended_errcode(db));
}

sqlite3_stmt* Sql::prepareRaw(const QString& sql, const std::vector<SqlValue>& args)
{
    const std::string key = sql.toStdString();
    // Keyed by the UTF-8 text, so the same SQL is compiled only once per Sql object.
    auto it = m_raw.find(key);
    if (it == m_raw.end()) {
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.getHandle(), key.c_str(), int(key.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_finalize on a null pointer does nothing, so this is harmless when preparing
            // produced no statement.
            sqlite3_finalize(st);
            throwRaw(rc);
        }
        it = m_raw.emplace(key, st).first;
    }
    sqlite3_stmt* st = it->second;
    // A cached statement may still hold the previous call's rows or arguments; without the reset
    // and clear, leftovers would leak into this run.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < args.size(); ++i) {
        // SQLite parameter indexes start at 1, so argument 0 binds to ?1.
        const int index = int(i + 1);
        const SqlValue& v = args[i];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sqlite3_bind_null(st, index);
        } else if (auto n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(st, index, *n);
        } else if (auto d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(st, index, *d);
        } else {
            const QByteArray utf8 = std::get<QString>(v).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed at the end of
            // this block.
            rc = sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throwRaw(rc);
    }
    clearUpperVectorState();
    return st;
}

int Sql::execUtf8(const QString& sql, const std::vector<Utf8Value>& args)
{
    // Prepared with no arguments so that the loop below can bind the caller's bytes without
    // copying them.
    sqlite3_stmt* st = prepareRaw(sql, {});
    for (size_t i = 0; i < args.size(); ++i) {
        const int index = int(i + 1);
        int rc = SQLITE_OK;
        if (auto n = std::get_if<qint64>(&args[i]))
            rc = sqlite3_bind_int64(st, index, *n);
        else if (auto text = std::get_if<QByteArrayView>(&args[i]))
            rc = sqlite3_bind_text(st, index, text->isNull() ? "" : text->data(), int(text->size()),
                                   SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(st, index);
        if (rc != SQLITE_OK)
            throwRaw(rc);
    }
    // The texts are the caller's: nothing may point at them once the call is over.
    struct Unbind {
        sqlite3_stmt* st;
        ~Unbind()
        {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } unbind{st};
    // Rows are read and discarded; the loop ends at SQLITE_DONE, or throws through stepRaw.
    while (stepRaw(st)) {
    }
    // Runs before unbind's destructor, so it reports the changes made by this statement.
    return sqlite3_changes(m_db.getHandle());
}

bool Sql::stepRaw(sqlite3_stmt* st)
{
    // Returns true while rows remain, so callers loop until it returns false.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message first: resetting may replace it.
    sqlite3* db = m_db.getHandle();
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int extended = sqlite3_extended_errcode(db);
    // Resetting leaves the statement ready for its next use from the cache, even after a failure.
    sqlite3_reset(st);
    throw DatabaseError(message, rc, extended);
}

QStringList Sql::queryPlan(const QString& sql, const std::vector<SqlValue>& args)
{
    QStringList details;
    forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args,
               [&details](const SqlRow& row) { details << row.text(3); });
    return details;
}

QString Sql::filePath()
{
    const char* file = sqlite3_db_filename(m_db.getHandle(), "main");
    // A null name from SQLite becomes an empty QString.
    return file ? QString::fromUtf8(file) : QString();
}

void Sql::rethrowAsDatabaseError()
{
    try {
        // Rethrows the exception currently being handled, so this must only be called from inside
        // a catch block. Any type not caught below propagates unchanged.
        throw;
    } catch (const DatabaseError&) {
        throw;
    } catch (const InvalidDataError&) {
        throw;
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(QString::fromUtf8(e.what()), e.getErrorCode(), e.getExtendedErrorCode());
    }
}

void Sql::bind(SQLite::Statement& st, int index, const SqlValue& v)
{
    if (std::holds_alternative<std::nullptr_t>(v))
        st.bind(index);
    else if (auto i = std::get_if<qint64>(&v))
        st.bind(index, static_cast<int64_t>(*i));
    else if (auto d = std::get_if<double>(&v))
        st.bind(index, *d);
    else {
        const QByteArray utf8 = std::get<QString>(v).toUtf8();
        // SQLITE_TRANSIENT: SQLite copies the bytes before we drop them.
        st.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
    }
}

SQLite::Statement& Sql::cached(const QString& sql)
{
    const std::string key = sql.toStdString();
    auto it = m_cache.find(key);
    // The SQLiteCpp constructor compiles the SQL and throws SQLite::Exception if it is invalid.
    // Callers wrap this call so the caller sees a DatabaseError.
    if (it == m_cache.end())
        it = m_cache.emplace(key, std::make_unique<SQLite::Statement>(m_db, key)).first;
    return *it->second;
}

SQLite::Statement& Sql::prepare(const QString& sql, const std::vector<SqlValue>& args)
{
    try {
        SQLite::Statement& st = cached(sql);
        // Resetting and clearing first means arguments from the statement's previous use never
        // carry over.
        st.reset();
        st.clearBindings();
        for (size_t i = 0; i < args.size(); ++i)
            bind(st, static_cast<int>(i + 1), args[i]);
        return st;
    } catch (...) {
        rethrowAsDatabaseError();
    }
}

bool Sql::step(SQLite::Statement& st)
{
    try {
        return st.executeStep();
    } catch (...) {
        // tryReset does not throw, so the original failure is the one converted and rethrown.
        st.tryReset();
        rethrowAsDatabaseError();
    }
}

void Sql::run(SQLite::Statement& st)
{
    while (step(st)) {
    }
}

int Sql::exec(const QString& sql, const std::vector<SqlValue>& args)
{
    SQLite::Statement& st = prepare(sql, args);
    while (step(st)) {
    }
    // The count SQLite reports for the last INSERT, UPDATE or DELETE that completed.
    return m_db.getChanges();
}

std::optional<qint64> Sql::scalarInt(const QString& sql, const std::vector<SqlValue>& args)
{
    SQLite::Statement& st = prepare(sql, args);
    // No row gives nullopt, and so does a NULL in the first column below.
    if (!step(st))
        return std::nullopt;
    // Reset before returning in every case: a statement left mid-read keeps the file locked.
    const SQLite::Column c = st.getColumn(0);
    const std::optional<qint64> v = c.isNull() ? std::nullopt : std::optional<qint64>(c.getInt64());
    st.reset();
    return v;
}

std::optional<double> Sql::scalarReal(const QString& sql, const std::vector<SqlValue>& args)
{
    SQLite::Statement& st = prepare(sql, args);
    if (!step(st))
        return std::nullopt;
    // Reset before returning in every case: a statement left mid-read keeps the file locked.
    const SQLite::Column c = st.getColumn(0);
    const std::optional<double> v = c.isNull() ? std::nullopt : std::optional<double>(c.getDouble());
    st.reset();
    return v;
}

size_t Sql::InsertKeyHash::operator()(const InsertKey& k) const noexcept
{
    // The key combines the table, the bitmask of present slots and the mode. Slots 0 and 2 present
    // gives a mask of 5, which is hashed as 5 * 4 + mode.
    return std::hash<std::string>()(k.table) ^ std::hash<quint64>()(k.present * 4 + quint64(k.mode));
}

void Sql::insertSlots(const char* typeName, const char* table, const std::vector<SlotInfo>& slotInfos, OnConflict mode)
{
    // Checks the change before any SQL is built.
    validateChange(typeName, slotInfos, true);
    quint64 present = 0;
    for (size_t i = 0; i < slotInfos.size(); ++i) {
        if (slotInfos[i].present)
            present |= quint64(1) << i;
    }
    InsertKey key{table, present, mode};
    auto found = m_inserts.find(key);
    if (found == m_inserts.end()) {
        QStringList columns, marks, updates;
        for (const SlotInfo& s : slotInfos) {
            if (!s.present)
                continue;
            const QString col = QString::fromLatin1(s.column);
            columns << col;
            marks << QStringLiteral("?");
            // id and rowid identify the row, so they are never overwritten on a conflict.
            if (col != QLatin1String("id") && col != QLatin1String("rowid"))
                updates << QStringLiteral("%1 = excluded.%1").arg(col);
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(QLatin1String(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (mode == OnConflict::UpdateById) {
            // When only id (or rowid) is present there is nothing to update, so a clash keeps the
            // existing row. For example, slots id and name give "ON CONFLICT(id) DO UPDATE SET
            // name = excluded.name".
            sql += updates.isEmpty() ? QStringLiteral(" ON CONFLICT(id) DO NOTHING")
                                     : QStringLiteral(" ON CONFLICT(id) DO UPDATE SET ") + updates.join(QStringLiteral(", "));
        }
        try {
            // Stores a pointer to the statement owned by m_cache, which lives as long as this Sql
            // object.
            found = m_inserts.emplace(std::move(key), &cached(sql)).first;
        } catch (...) {
            rethrowAsDatabaseError();
        }
    }
    SQLite::Statement& st = *found->second;
    // Texts are bound from buffers kept here, without SQLite's copy; the bindings are dropped
    // as soon as the row is written, before any buffer is reused.
    struct Unbind {
        SQLite::Statement& st;
        ~Unbind()
        {
            try {
                // A destructor must not throw, so any error from clearBindings is swallowed.
                st.clearBindings();
            } catch (...) {
            }
        }
    } unbind{st};
    try {
        st.reset();
        st.clearBindings();
        int index = 0;
        size_t texts = 0;
        // Every buffer exists before the first is bound: growing the list would move them.
        if (m_texts.size() < slotInfos.size())
            m_texts.resize(slotInfos.size());
        for (const SlotInfo& s : slotInfos) {
            if (!s.present)
                continue;
            ++index;
            if (const QString* text = std::get_if<QString>(&s.value)) {
                std::string& buffer = m_texts[texts++];
                const QByteArray utf8 = text->toUtf8();
                buffer.assign(utf8.constData(), size_t(utf8.size()));
                // bindNoCopy points SQLite at buffer itself, so the buffer must stay unchanged
                // until unbind clears the bindings.
                st.bindNoCopy(index, buffer);
            } else {
                bind(st, index, s.value);
            }
        }
    } catch (...) {
        rethrowAsDatabaseError();
    }
    run(st);
}

int Sql::updateSlots(const char* typeName, const char* table, const std::vector<SlotInfo>& slotInfos,
                     const QString& where, const std::vector<SqlValue>& whereArgs)
{
    validateChange(typeName, slotInfos, false);
    QStringList sets;
    std::vector<SqlValue> args;
    for (const SlotInfo& s : slotInfos) {
        if (!s.present)
            continue;
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(s.column));
        // Values are collected in slot order, matching the ? marks in the SET clause.
        args.push_back(s.value);
    }
    if (sets.isEmpty())
        return 0;
    // The WHERE arguments follow the SET values, so the ? marks in `where` must be numbered after
    // them. For example, two SETs make where's first ? parameter 3.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    return exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(QLatin1String(table), sets.join(QStringLiteral(", ")), where),
                args);
}

void Sql::rollback()
{
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // SQLite may have rolled back already; the caller's error is the one to report.
    }
}

// The savepoint statements of each depth are prepared once: an import takes one per row.
int Sql::beginSavepoint()
{
    // Depth 1 uses sp1 and depth 2 uses sp2, so nested savepoints never share a name.
    const int depth = ++m_savepointDepth;
    try {
        while (m_savepoints.size() < size_t(depth)) {
            const QString name = QStringLiteral("sp%1").arg(m_savepoints.size() + 1);
            m_savepoints.push_back({&cached(QStringLiteral("SAVEPOINT ") + name), &cached(QStringLiteral("RELEASE ") + name),
                                    &cached(QStringLiteral("ROLLBACK TO ") + name)});
        }
        SQLite::Statement& st = *m_savepoints[size_t(depth - 1)].begin;
        st.reset();
        run(st);
    } catch (...) {
        // Undoes the increment, so a failed begin leaves the depth as it was.
        --m_savepointDepth;
        rethrowAsDatabaseError();
    }
    return depth;
}

void Sql::releaseSavepoint(int depth)
{
    // The depth is lowered before RELEASE runs, so it is already lowered if RELEASE throws.
    --m_savepointDepth;
    SQLite::Statement& st = *m_savepoints[size_t(depth - 1)].release;
    try {
        st.reset();
    } catch (...) {
        rethrowAsDatabaseError();
    }
    run(st);
}

void Sql::rollbackSavepoint(int depth)
{
    --m_savepointDepth;
    try {
        const SavepointStatements& sp = m_savepoints[size_t(depth - 1)];
        sp.rollback->reset();
        // In SQLite, ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE
        // follows it to close the savepoint.
        run(*sp.rollback);
        sp.release->reset();
        run(*sp.release);
    } catch (...) {
        // The surrounding transaction is gone already (SQLite rolled it back); the original
        // error is what the caller needs to see.
    }
}

BulkMemory::BulkMemory(Sql& sql, qint64 cacheKib)
    : m_sql(sql)
{
    // Remembers the current setting so the destructor can restore it. -2000 is used if the query
    // returns nothing.
    m_cacheSize = sql.scalarInt(QStringLiteral("PRAGMA cache_size")).value_or(-2000);
    // A negative size is in KiB; PRAGMA takes no bound parameters, the numbers are our own.
    sql.exec(QStringLiteral("PRAGMA cache_size = %1").arg(-cacheKib));
}

BulkMemory::~BulkMemory()
{
    try {
        // Restores the size read by the constructor, so the wider cache lasts only as long as this
        // object.
        m_sql.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheSize));
    } catch (...) {
        // Only memory is at stake; the operation's own outcome is what the caller needs.
    }
}
