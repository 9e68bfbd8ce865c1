#pragma once

#include "database/sql_value.h"
#include "database/tables.h"

#include <QString>
#include <vector>

// How the edit log names a record and writes down what changed.
namespace books {

// A label a person recognises, from the record's values in column order: "Voucher 12 of
// 2026-04-01", "Donor 7 A. Rao", "Member 31 B. Rao", the head's name, "R1 North".
QString recordLabel(const tables::Table& table, const std::vector<SqlValue>& values);

// {"before": {column: value}, "after": {column: value}} with the columns whose values differ; a
// created record has only "after", a deleted one only "before", each whole. Empty when both are.
QString changesJson(const tables::Table& table, const std::vector<SqlValue>& before,
                    const std::vector<SqlValue>& after);

} // namespace books

namespace books {

// The changes of an entry as one line a person reads: "amount: 100 → 120; remarks: – → late",
// or for an event its details "mode: Merge; imported: 12".
QString changesText(const QString& json);

// One field of an entry's changes, set side by side on the History page and in the Edit Log
// report. `before` is empty for a field the record did not have ("–" is a field without value);
// `changed` when the entry holds the field both before and after.
struct FieldChange {
    QString field;
    QString before;
    QString after;
    bool changed = false;
};
// The fields of an entry's changes: a record's before and after, or an event's details (as
// "after").
std::vector<FieldChange> fieldChanges(const QString& json);

} // namespace books
