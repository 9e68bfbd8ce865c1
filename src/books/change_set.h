#pragma once

#include "database/sql_value.h"
#include "database/tables.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

namespace books {

// Where a change came from, in words: "the entry form", "a headless command", "an import of the
// workbook Backup.xlsx".
struct Source {
    QString text;

    static Source entryForm() { return {QStringLiteral("the entry form")}; }
    static Source homeList() { return {QStringLiteral("the home list")}; }
    static Source browser() { return {QStringLiteral("the transactions browser")}; }
    static Source donorRegister() { return {QStringLiteral("the donor register")}; }
    static Source accountHeads() { return {QStringLiteral("the account heads")}; }
    static Source regions() { return {QStringLiteral("the regions")}; }
    static Source relationships() { return {QStringLiteral("the relationships")}; }
    static Source command() { return {QStringLiteral("a headless command")}; }
    static Source sampleData() { return {QStringLiteral("the demo data")}; }
    static Source settings() { return {QStringLiteral("the settings")}; }
    static Source history() { return {QStringLiteral("the history")}; }
    static Source workbook(const QString& fileName)
    {
        return {QStringLiteral("an import of the workbook %1").arg(fileName)};
    }
    static Source backupCopy(const QString& fileName)
    {
        return {QStringLiteral("the copy %1").arg(fileName)};
    }
};

// One record created, changed or deleted by an operation. The values are the record's columns in
// the order of its table description; `before` is empty for a created record, `after` for a
// deleted one.
struct RecordChange {
    enum class Kind { Created, Changed, Deleted };
    const tables::Table* table = nullptr;
    QString id;
    Kind kind = Kind::Created;
    std::vector<SqlValue> before;
    std::vector<SqlValue> after;
};

// What one committed operation changed, as the books announce it.
struct ChangeSet {
    QString operation; // "Voucher added", "Donor deleted", "Import (Append)"
    Source source;
    std::vector<RecordChange> records;
    // The operation replaced or erased the books as a whole (an import, a reset, a restored copy):
    // `records` may be incomplete; whoever shows the books reloads them.
    bool everything = false;

    bool empty() const { return records.empty() && !everything; }
    // True when the operation may have changed records of `table`.
    bool touches(const tables::Table& table) const;
    // The ids of the records of `table` it created, changed or deleted.
    QStringList ids(const tables::Table& table) const;
};

} // namespace books

Q_DECLARE_METATYPE(books::ChangeSet)
