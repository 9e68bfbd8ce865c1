#pragma once

#include "database/companions.h"
#include "services/workbook_layout.h"
#include "services/xlsx_reader.h"

#include <QString>
#include <QStringList>
#include <optional>

// What an import checks in a row before the database sees it (a row the database refuses is
// explained by the books: books::explainRefusal). Everything let in must export to a workbook
// and read back unchanged.
namespace import_checks {

// A row that must not be written; `why` completes "Donors row 4: ".
struct RowRefusal {
    QString why;
};

// Checks the texts of a data row, its cells at the layout's positions: a text longer than a
// workbook cell holds refuses the row; control characters a workbook cannot carry are removed,
// and bytes that were not UTF-8 have been replaced, each with a warning added to `warnings`. `n`
// is the row's number (the header row is 0); messages name the sheet's own column letters.
void cleanRow(const WorkbookLayout::SheetPlace& sheet, XlsxRow& row, int n, QStringList& warnings);

// The date in column `position` as yyyy-MM-dd (see import_cells::_safeDateStr), or an empty text
// when the cell is empty. Throws RowRefusal naming the column (`column`, "transaction_date") and
// the cell's text when it holds anything else.
QString dateAt(const XlsxRow& row, int position, const char* column);

// A code or reference column (`what` is "donor code", "member code", "reference"): the whole
// number, or nothing when the cell is empty or holds no whole number. Throws RowRefusal for a
// number of more digits than the books keep.
std::optional<qint64> codeAt(const XlsxRow& row, int position, const char* what);

// Column C as an amount: 0 when empty. Throws RowRefusal for anything that is not a number, or a
// number beyond the books' limit.
double amountAt(const XlsxRow& row);

} // namespace import_checks
