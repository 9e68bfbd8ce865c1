/*
 * Describes the EditLog and BookSettings sheets for writing and reads them back from a backup
 * workbook. sheets() builds one sheet description per table from tables::keeping(), once, with
 * every column optional. Reading goes through forEachRow, which maps the header row's names to the
 * table's columns and hands each later row, with those positions, to a callback. bringEntries
 * turns rows into edit_log entries and passes them to books::whole::bringIntoLog. bookSettings
 * gathers id and value pairs.
 */
#include "services/log_sheet.h"

#include "books/whole_books.h"
#include "database/edit_log.h"
#include "database/tables.h"
#include "services/row_pipe.h"
#include "services/xlsx_reader.h"

namespace log_sheet {

namespace {

backup_sheets::Sheet sheetOf(const tables::Table& table)
{
    // Every column is Optional, so a workbook whose sheet lacks a column still reads.
    backup_sheets::Sheet sheet{table.sheet, table.name, table.exportOrder, {}};
    for (const tables::Column& c : table.columns)
        sheet.columns.push_back({c.name, c.cellKind(), backup_sheets::Need::Optional});
    return sheet;
}

QString cellText(const XlsxRow& row, int position)
{
    // A position of -1 (a column the sheet lacks), one past the row's end, or an empty cell all
    // give an empty text.
    if (position < 0 || size_t(position) >= row.size() || !row[size_t(position)])
        return {};
    return row[size_t(position)]->textForm();
}

// Calls fn(cells, positions) for each data row of `sheet`, the positions of `table`'s columns
// found by the header row's names (-1 for a column the sheet lacks).
template <class F> void forEachRow(const XlsxReader& workbook, const tables::Table& table, F&& fn)
{
    const QString name = QLatin1String(table.sheet);
    if (!workbook.hasSheet(name))
        return;
    std::vector<int> positions(table.columns.size(), -1);
    RowPipe pipe(workbook, name);
    RowPipe::Batch batch;
    while (pipe.next(batch)) {
        for (RowPipe::Row& row : batch) {
            // Row 0 is the header. Matching by name lets the sheet's columns stand in any order; a
            // header the table does not know is ignored, and if a name repeats, the later column
            // wins.
            if (row.index == 0) {
                for (size_t c = 0; c < row.cells.size(); ++c) {
                    const int i = table.indexOf(cellText(row.cells, int(c)));
                    if (i >= 0)
                        positions[size_t(i)] = int(c);
                }
                continue;
            }
            fn(row.cells, positions);
        }
    }
}

} // namespace

const std::vector<backup_sheets::Sheet>& sheets()
{
    // A function-local static, so the descriptions are built once, on the first call, and shared
    // afterwards.
    static const std::vector<backup_sheets::Sheet> out = [] {
        std::vector<backup_sheets::Sheet> s;
        for (const tables::Table* t : tables::keeping())
            s.push_back(sheetOf(*t));
        return s;
    }();
    return out;
}

qint64 bringEntries(const XlsxReader& workbook, Sql& sql)
{
    std::vector<edit_log::Entry> entries;
    const tables::Table& t = tables::editLog;
    forEachRow(workbook, t, [&](const XlsxRow& cells, const std::vector<int>& at) {
        // The column's name goes through the table's index to the sheet's position; a column
        // missing from the sheet yields an empty text.
        const auto text = [&](const char* column) {
            return cellText(cells, at[size_t(t.indexOf(QLatin1String(column)))]);
        };
        edit_log::Entry e;
        e.id = text("id");
        e.changedAt = text("changed_at");
        e.operation = text("operation");
        e.recordKind = text("record_kind");
        e.recordId = text("record_id");
        e.label = text("label");
        e.changes = text("changes");
        e.source = text("source");
        // A row without its id or operation is no entry of ours.
        if (!e.id.isEmpty() && !e.operation.isEmpty())
            entries.push_back(std::move(e));
    });
    // The count returned is what bringIntoLog reports, not how many rows were read.
    return books::whole::bringIntoLog(sql, entries);
}

std::vector<std::pair<QString, QString>> bookSettings(const XlsxReader& workbook)
{
    std::vector<std::pair<QString, QString>> out;
    const tables::Table& t = tables::bookSettings;
    forEachRow(workbook, t, [&](const XlsxRow& cells, const std::vector<int>& at) {
        // Rows with an empty key are dropped; a blank value is kept as an empty text.
        const QString key = cellText(cells, at[size_t(t.indexOf(u"id"))]);
        if (!key.isEmpty())
            out.emplace_back(key, cellText(cells, at[size_t(t.indexOf(u"value"))]));
    });
    return out;
}

} // namespace log_sheet
