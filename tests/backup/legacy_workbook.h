#pragma once

#include "database/app_database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace backup_testing {

// One sheet for writeSheets, its rows from row 1. A cell is a text, written as a shared string as
// the earlier program wrote every text ("" too); "n:12.5" is a number cell; "x:..." is a cell
// written as given after its reference, attributes and content (" s=\"1\"><v>45000</v>"; style 1
// is the date format 14); "r:..." is the same with each character written as one byte, for bytes
// that are not UTF-8. An empty string list leaves the row out.
struct SheetRows {
    QString name;
    std::vector<QStringList> rows;
};

// Writes a workbook of these sheets, in this order (names may repeat), to `path`; returns it.
QString writeSheets(const QString& path, const std::vector<SheetRows>& sheets);

// Writes the five sheets of a backup (AccountHeads, Regions, Relationships, Donors, Transactions)
// from `db` the way the earlier program wrote them, the workbooks treasurers bring with them:
// the columns it knew (no tax id, payment mode or reference), every row full width, every NULL an
// empty text cell (a shared string ""), codes, sequences and
// references as whole-number cells, amounts as real-number cells. Returns `path`.
QString writeLegacyWorkbook(AppDatabase& db, const QString& path);

} // namespace backup_testing
