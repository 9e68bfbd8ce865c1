#pragma once

#include "services/excel_service.h"

#include <QStringList>
#include <optional>

class WorkbookLayout;

// What the import modes read of a workbook, and the workbook they refuse before any change.
namespace backup_imports {

// The sheets a mode reads, in the order it reads them.
QStringList sheetsRead(ImportMode mode);

// The result that refuses a workbook before anything changes, or nothing when it may be read.
std::optional<ImportResult> refusal(const WorkbookLayout& layout, ImportMode mode);

} // namespace backup_imports
