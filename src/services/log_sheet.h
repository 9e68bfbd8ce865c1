#pragma once

#include "services/backup_sheets.h"

#include <QString>
#include <utility>
#include <vector>

class Sql;
class XlsxReader;

// The sheets the backup workbook carries after the six of the ledger: "EditLog" (the books'
// history) and "BookSettings" (the date they are closed up to, and the like). Readers find
// sheets by name, so older ones pass them by.
namespace log_sheet {

const std::vector<backup_sheets::Sheet>& sheets();

// Appends the workbook's log entries the books' log does not hold yet (by id), in the
// workbook's order. Returns how many; 0 for a workbook without the sheet.
qint64 bringEntries(const XlsxReader& workbook, Sql& sql);

// The workbook's book settings, key and value (empty for a blank value); none without the sheet.
std::vector<std::pair<QString, QString>> bookSettings(const XlsxReader& workbook);

} // namespace log_sheet
