#pragma once

#include "database/companions.h"
#include "database/errors.h"
#include "database/sql_row.h"
#include "database/sql_value.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// The query layer, used on the database's worker thread inside AppDatabase::run().
// SQL text comes only from our own code (table and column names, fixed clauses); every value
// is bound as a parameter. Prepared statements are cached by their text, so loops of inserts
// pay for parsing once.
class Sql {
public:
    explicit Sql(SQLite::Database& db);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    SQLite::Database& connection() { return m_db; }

    // The file the books are kept in, as SQLite names it (a full path); empty in memory.
    QString filePath();

    // Runs one statement with bound arguments; returns the number of rows it changed.
    int exec(const QString& sql, const std::vector<SqlValue>& args = {});
    // The same for a statement run once per record of a bulk operation whose texts are UTF-8
    // already: they are bound without a copy and must outlive the call.
    using Utf8Value = std::variant<std::nullptr_t, qint64, QByteArrayView>;
    int execUtf8(const QString& sql, const std::vector<Utf8Value>& args);

    // Prepares (or reuses) a statement and binds the arguments; step it with executeStep().
    SQLite::Statement& prepare(const QString& sql, const std::vector<SqlValue>& args = {});

    // Runs a query and calls fn(const SqlRow&) for each row as SQLite hands it out: the way to
    // read long results without an object per row or per column.
    template <class F>
    void forEachRow(const QString& sql, const std::vector<SqlValue>& args, F&& fn)
    {
        sqlite3_stmt* st = prepareRaw(sql, args);
        // Reset in every case: a statement left mid-read keeps the file locked.
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }
        } reset{st};
        while (stepRaw(st))
            fn(SqlRow(st));
    }

    // "SELECT <Row's columns> FROM <Row's table> <tail>", e.g.
    // select<Transaction>("WHERE transaction_date >= ? ORDER BY transaction_date DESC, rowid DESC", {start}).
    template <class Row>
    std::vector<Row> select(const QString& tail = {}, const std::vector<SqlValue>& args = {});

    template <class Row>
    std::optional<Row> selectOne(const QString& tail = {}, const std::vector<SqlValue>& args = {})
    {
        auto rows = select<Row>(tail + QStringLiteral(" LIMIT 1"), args);
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }

    // How SQLite would run a query: the detail lines of its EXPLAIN QUERY PLAN, in order
    // ("SEARCH transactions USING INDEX transactions_by_date (transaction_date>? AND ...)").
    QStringList queryPlan(const QString& sql, const std::vector<SqlValue>& args = {});

    // First column of the first row, or nullopt when there is no row or it is NULL.
    std::optional<qint64> scalarInt(const QString& sql, const std::vector<SqlValue>& args = {});
    std::optional<double> scalarReal(const QString& sql, const std::vector<SqlValue>& args = {});

    enum class OnConflict { Fail, UpdateById };

    // Writes the present slotInfos of a change record. UpdateById turns a clash on `id` into an
    // update of the existing row (insert-or-update on the primary key).
    template <class Companion>
    void insert(const Companion& c, OnConflict mode = OnConflict::Fail)
    {
        insertSlots(Companion::typeName, Companion::table.name, c.slotList(), mode);
    }

    // "UPDATE <table> SET <present slotInfos> WHERE <where>"; returns the number of rows changed.
    template <class Companion>
    int update(const Companion& c, const QString& where, const std::vector<SqlValue>& args)
    {
        return updateSlots(Companion::typeName, Companion::table.name, c.slotList(), where, args);
    }

    // "DELETE FROM <Row's table> WHERE <where>"; returns the number of rows deleted.
    template <class Row>
    int deleteWhere(const QString& where, const std::vector<SqlValue>& args)
    {
        return exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(Row::table.name), where), args);
    }

    // Runs fn as one write transaction: BEGIN IMMEDIATE takes the write lock before fn reads
    // anything, so what fn sees stays true until COMMIT; an exception rolls back and propagates.
    template <class F>
    auto writeTransaction(F&& fn) -> decltype(fn())
    {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                exec(QStringLiteral("COMMIT"));
            } else {
                auto r = fn();
                exec(QStringLiteral("COMMIT"));
                return r;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Runs fn inside a SAVEPOINT: on an exception only fn's changes are rolled back and the
    // exception propagates. Savepoints nest inside the surrounding transaction.
    template <class F>
    auto savepoint(F&& fn) -> decltype(fn())
    {
        const int depth = beginSavepoint();
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                releaseSavepoint(depth);
            } else {
                auto r = fn();
                releaseSavepoint(depth);
                return r;
            }
        } catch (...) {
            rollbackSavepoint(depth);
            throw;
        }
    }

    // Ends the open transaction, keeping nothing of it; quiet when SQLite has ended it already.
    void rollback();

    // Converts the current exception (SQLite's or ours) into a DatabaseError and throws it.
    [[noreturn]] static void rethrowAsDatabaseError();

private:
    void insertSlots(const char* typeName, const char* table, const std::vector<SlotInfo>& slotInfos, OnConflict mode);
    int updateSlots(const char* typeName, const char* table, const std::vector<SlotInfo>& slotInfos,
                    const QString& where, const std::vector<SqlValue>& args);
    static void bind(SQLite::Statement& st, int index, const SqlValue& v);
    sqlite3_stmt* prepareRaw(const QString& sql, const std::vector<SqlValue>& args);
    bool stepRaw(sqlite3_stmt* st);
    [[noreturn]] void throwRaw(int code);
    bool step(SQLite::Statement& st);
    int beginSavepoint();
    void releaseSavepoint(int depth);
    void rollbackSavepoint(int depth);
    SQLite::Statement& cached(const QString& sql);
    void run(SQLite::Statement& st);

    // An insert's statement depends only on the table, which slots are present and the conflict
    // mode; loops of inserts find it here without building its text again.
    struct InsertKey {
        std::string table;
        quint64 present;
        OnConflict mode;
        bool operator==(const InsertKey&) const = default;
    };
    struct InsertKeyHash {
        size_t operator()(const InsertKey& k) const noexcept;
    };
    // SAVEPOINT, RELEASE and ROLLBACK TO for one nesting depth.
    struct SavepointStatements {
        SQLite::Statement* begin;
        SQLite::Statement* release;
        SQLite::Statement* rollback;
    };

    SQLite::Database& m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_cache;
    // Statements read through forEachRow(), finalized with this object (before the connection closes).
    std::unordered_map<std::string, sqlite3_stmt*> m_raw;
    std::unordered_map<InsertKey, SQLite::Statement*, InsertKeyHash> m_inserts;
    std::vector<SavepointStatements> m_savepoints;
    std::vector<std::string> m_texts; // an insert's bound texts
    int m_savepointDepth = 0;
};

// Gives SQLite more memory for one bulk operation and restores the connection's setting when it
// goes out of scope: a page cache of `cacheKib` KiB (which also bounds how much a sort keeps in
// memory before it spills to temporary files, and keeps a load of many rows with random keys
// from re-reading the same index pages). Use it inside one job on the worker. (The books are
// never mapped into memory: a file cut short under a mapping ends the program with SIGBUS.)
class BulkMemory {
public:
    BulkMemory(Sql& sql, qint64 cacheKib);
    ~BulkMemory();
    BulkMemory(const BulkMemory&) = delete;
    BulkMemory& operator=(const BulkMemory&) = delete;

private:
    Sql& m_sql;
    qint64 m_cacheSize = 0;
};

template <class Row>
std::vector<Row> Sql::select(const QString& tail, const std::vector<SqlValue>& args)
{
    std::vector<Row> rows;
    forEachRow(QStringLiteral("SELECT %1 FROM %2 %3").arg(Row::columnList(), QLatin1String(Row::table.name), tail),
               args, [&rows](const SqlRow& r) { rows.push_back(Row::read(r)); });
    return rows;
}
