#pragma once

#include <QString>
#include <QStringList>
#include <QAnyStringView>

#include <span>

// The books' tables, each described once: its columns with their SQL name, type, nullability,
// default, key, uniqueness, reference, the longest text a form or an import lets in, and the
// schema version the column came in. Everything that spells a column derives from here: the
// CREATE statements and upgrades, the typed rows and change records (rows.h, companions.h), the
// backup workbook's sheets and headers, the import's reference and uniqueness checks, the copy
// checks' table list.
namespace tables {

enum class Type { Text, Integer, Real };

// How a column's values are written in the backup workbook.
enum class CellKind { Text, Whole, Real };

// A column that must name a value of a parent's column.
struct Reference {
    const char* table = nullptr; // nullptr: no reference
    const char* column = nullptr;
    bool cascade = false; // ON DELETE CASCADE
    explicit constexpr operator bool() const { return table != nullptr; }
};

struct Column {
    const char* name;  // the SQL name, also the workbook's header
    const char* field; // the row field's name, in text forms and messages ("regionCode")
    Type type;
    bool nullable = false;
    bool unique = false;
    const char* defaultValue = nullptr; // SQL literal, or nullptr
    Reference references = {};
    // The most characters a text may hold when it enters the books; 0 for the workbook cell's
    // limit (every text must export and read back unchanged).
    int textLimit = 0;
    int since = 1; // the schema version that added the column

    // A change record must carry the column when it inserts a row.
    constexpr bool requiredOnInsert() const { return !nullable && defaultValue == nullptr; }
    bool isKey() const { return qstrcmp(name, "id") == 0; }
    CellKind cellKind() const;
};

// An index of a table, kept with its columns: the period's queries must not read the whole book.
struct Index {
    const char* name;    // "transactions_by_date"
    const char* columns; // "transaction_date"
    int since = 1;       // the schema version that added it
};

struct Table {
    const char* name;        // "account_heads"
    const char* sheet;       // the backup workbook's sheet: "AccountHeads"
    const char* rowType;     // "AccountHead"
    const char* changeType;  // "AccountHeadsCompanion"
    const char* noun;        // "account head", for messages
    const char* exportOrder; // the workbook's ORDER BY, empty for the stored order
    std::span<const Column> columns;
    std::span<const Index> indexes = {};
    int since = 1;
    // The column the rows are keyed by. An INTEGER key is SQLite's own row number, so the table
    // needs no separate index for it.
    const char* key = "id";
    // The schema version that last built the table anew, for a change ALTER TABLE cannot make
    // (its key); 0 when it never was.
    int rebuilt = 0;

    const Column* column(QAnyStringView name) const;
    int indexOf(QAnyStringView name) const; // -1 when there is no such column
    // "id, head_name, category, sequence"
    const QString& columnList() const;
};

// The six tables in creation order: parents before the tables that refer to them.
std::span<const Table* const> all();
const Table* byName(QAnyStringView name);
const Table* bySheet(QAnyStringView sheet);

extern const Table accountHeads;
extern const Table regions;
extern const Table relationships;
extern const Table donors;
extern const Table donorFamilies;
extern const Table transactions;

// Tables of the books that are not ledger tables: the edit log and the books' own settings. No
// reset, import or erase of the ledger touches them.
extern const Table editLog;
extern const Table bookSettings;
std::span<const Table* const> keeping();
// The ledger tables, then the two above.
std::span<const Table* const> everyTable();

// The triggers that refuse UPDATE and DELETE on the edit log, and its index of record ids.
QStringList editLogGuards();
// The statement that creates the edit log's index of record ids, unless it is there.
QString editLogRecordIndex();

// The schema version of the newest column or table.
int schemaVersion();

// CREATE TABLE statements of the current schema, in creation order, each table's indexes after it.
QStringList createStatements();
// The statements that bring a database of schema version `from` up to date (columns and indexes
// added since, tables rebuilt since with their rows kept).
QStringList upgradeStatements(int from);

// The most columns any table has: the workbook readers look no further right.
int widest();

} // namespace tables
