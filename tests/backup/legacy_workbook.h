#pragma once

#include "database/app_database.h"

#include <QString>

namespace backup_testing {

// Writes the five sheets of a backup (AccountHeads, Regions, Relationships, Donors, Transactions)
// from `db` the way the earlier program wrote them, the workbooks treasurers bring with them:
// every row full width, every NULL an empty text cell (a shared string ""), codes, sequences and
// references as whole-number cells, amounts as real-number cells. Returns `path`.
QString writeLegacyWorkbook(AppDatabase& db, const QString& path);

} // namespace backup_testing
