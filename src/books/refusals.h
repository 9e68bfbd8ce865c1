#pragma once

#include "database/companions.h"
#include "database/tables.h"

#include <QString>
#include <optional>
#include <vector>

class DatabaseError;
class Sql;

namespace books {

// Why the database refused a change, worked out from the table descriptions after the change was
// rolled back: which reference names nothing, which unique value is taken, which records still
// refer to a key the change would alter.
struct Problem {
    enum class Kind {
        MissingParent, // a reference names no record ("region code "R9" does not exist.")
        Taken,         // a unique column's value belongs to another record
        InUse,         // records still refer to a key the change alters or a record it deletes
        Closed,        // a voucher dated in the period the books are closed for
        Other,         // none of these: `text` is the database's own message
    };
    Kind kind = Kind::Other;
    const tables::Column* column = nullptr; // the column at fault, when known
    SqlValue value;                         // its value in the change
    QString text;                           // the explanation in words, for an import's row error
};

Problem explainRefusal(Sql& sql, const DatabaseError& error, const tables::Table& table,
                       const std::vector<SlotInfo>& change);

// The first text of a change that breaks the limits of its column: longer than the column lets
// in when typed (`typed`), or than a workbook cell holds, or holding a control character a
// workbook cannot carry. The message names the column by `label(column)`.
std::optional<QString> textLimitProblem(const tables::Table& table,
                                        const std::vector<SlotInfo>& change, bool typed);

// "region code", "family member code": a column's name in words.
QString columnWords(const tables::Column& column);

} // namespace books
