#include "services/backup_sheets.h"

#include "database/tables.h"

namespace backup_sheets {

namespace {

// Columns Append fills in itself when a sheet lacks them (a head's category, a voucher's number),
// so only merge writing needs them in the header row.
bool appendFillsIn(const tables::Table& table, const tables::Column& column)
{
    return (&table == &tables::accountHeads && qstrcmp(column.name, "category") == 0) ||
           (&table == &tables::transactions && qstrcmp(column.name, "voucher_no") == 0);
}

Need needOf(const tables::Table& table, const tables::Column& column)
{
    if (column.isKey() || appendFillsIn(table, column))
        return Need::ForMerge;
    return column.requiredOnInsert() ? Need::Always : Need::Optional;
}

} // namespace

const std::vector<Sheet>& all()
{
    // One sheet per table description, in creation order, headed by the column names.
    static const std::vector<Sheet> sheets = [] {
        std::vector<Sheet> out;
        for (const tables::Table* table : tables::all()) {
            Sheet sheet{table->sheet, table->name, table->exportOrder, {}};
            for (const tables::Column& c : table->columns)
                sheet.columns.push_back({c.name, c.cellKind(), needOf(*table, c)});
            out.push_back(std::move(sheet));
        }
        return out;
    }();
    return sheets;
}

int widest()
{
    return tables::widest();
}

} // namespace backup_sheets
