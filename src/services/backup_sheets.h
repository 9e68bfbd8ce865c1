#pragma once

#include "database/tables.h"

#include <vector>

// The backup workbook's layout, derived from the table descriptions (database/tables.h): one
// sheet per table in creation order, each with a header row of the column names. Readers find
// columns by those names, or by position in this order when a sheet's first row names none of them. "DonorFamilies" came last to the layout: workbooks written
// before it hold the other five, and every import reads them as before.
namespace backup_sheets {

// How a column's values are written: the description's cell kind.
using Kind = tables::CellKind;

// Whether an import can read a sheet whose header row lacks the column: never (a row cannot be
// stored without it), not in merge writing (which needs every row's id), or always.
enum class Need { Optional, ForMerge, Always };

struct Column {
    const char* header; // also the database column
    Kind kind;
    Need need = Need::Optional;
};

struct Sheet {
    const char* name;
    const char* table;
    const char* order; // the query's ORDER BY, or empty for the stored order
    std::vector<Column> columns;
};

const std::vector<Sheet>& all();

// The most columns any sheet has: the readers look no further right.
int widest();

} // namespace backup_sheets
