/*
 * Matches each sheet of the backup layout (backup_sheets::all) to a sheet of one xlsx workbook,
 * then maps the layout's columns onto that sheet's columns by reading its first row. The
 * constructor walks the layout's sheets in order and finds each one's candidates with sheetsNamed.
 * It warns about the candidates it does not read, and calls place for each sheet asked for in
 * sheetsRead. place fills a SheetPlace and adds texts to m_missing and m_warnings as it goes.
 * Importers then look up a SheetPlace with sheet() and call arrange on each row, so cells sit at
 * the layout's positions.
 */
#include "services/workbook_layout.h"

#include "services/import_cells.h"

namespace {

// The workbook's sheets that bear `name` in any capitals: the exact one first, then the others in
// workbook order; a name repeated exactly (which only the first sheet of keeps) once more.
QStringList sheetsNamed(const XlsxReader& workbook, const QString& name)
{
    QStringList found;
    for (const QString& sheet : workbook.sheetNames()) {
        if (sheet.compare(name, Qt::CaseInsensitive) == 0)
            found << sheet;
    }
    // Only an exact match found after index 0 is moved to the front. Example: sheets "donors" and
    // "Donors", searched as "Donors", give [donors, Donors], and index 1 moves to give [Donors,
    // donors]. With no exact match, indexOf returns -1 and the first case-insensitive match in
    // workbook order stays first.
    if (const qsizetype exact = found.indexOf(name); exact > 0)
        found.move(exact, 0);
    // Sheets dropped by the reader for repeating a name are added after the readable ones. The
    // constructor therefore sees them as extra finds and warns about each.
    for (const QString& sheet : workbook.repeatedSheets()) {
        if (sheet.compare(name, Qt::CaseInsensitive) == 0)
            found << sheet;
    }
    return found;
}

} // namespace

void WorkbookLayout::SheetPlace::arrange(XlsxRow& row) const
{
    const size_t width = columns.size();
    // When byPosition is set, the sheet's columns already sit at the layout's positions, so only
    // the cells past the layout's width need to be cut.
    if (byPosition) {
        if (row.size() > width)
            row.resize(width);
        return;
    }
    // Builds a row exactly as wide as the layout. Example: columns [2, -1, 0] and row [a, b, c]
    // give [c, empty, a]. A column of -1, or one beyond the row's end, leaves its cell empty.
    // Cells are moved out of the old row before it is replaced.
    XlsxRow arranged(width);
    for (size_t i = 0; i < width; ++i) {
        const int from = columns[i];
        if (from >= 0 && size_t(from) < row.size())
            arranged[i] = std::move(row[size_t(from)]);
    }
    row = std::move(arranged);
}

QString WorkbookLayout::SheetPlace::columnName(int position) const
{
    // A position past the layout, or a layout column the header did not name (-1), falls back to
    // the position itself. Example: with columns [3], position 0 gives xlsxColumnName(3), which is
    // "D".
    const int column = size_t(position) < columns.size() ? columns[size_t(position)] : position;
    return xlsxColumnName(column < 0 ? position : column);
}

WorkbookLayout::WorkbookLayout(const XlsxReader& workbook, const QStringList& sheetsRead,
                               bool forMerge)
{
    for (const backup_sheets::Sheet& layout : backup_sheets::all()) {
        const QString name = QLatin1String(layout.name);
        const QStringList named = sheetsNamed(workbook, name);
        // Set for every sheet of the layout found in the workbook, including sheets not asked for,
        // so holdsAnySheet speaks for the whole layout.
        m_anySheet = m_anySheet || !named.isEmpty();
        if (named.isEmpty() || !sheetsRead.contains(name))
            continue;
        // named.first() is the sheet read, and each other candidate gets one warning. When a
        // candidate has exactly the same name, it came from repeatedSheets, and the "two sheets
        // named" text is used.
        for (const QString& other : named.mid(1)) {
            m_warnings
                << (other == named.first()
                        ? QStringLiteral(
                              "The workbook holds two sheets named %1; only the first was read.")
                              .arg(other)
                        : QStringLiteral(
                              "The workbook holds the sheets %1 and %2; only %1 was read.")
                              .arg(named.first(), other));
        }
        m_sheets.push_back(place(workbook, layout, named.first(), forMerge));
    }
}

WorkbookLayout::SheetPlace WorkbookLayout::place(const XlsxReader& workbook,
                                                 const backup_sheets::Sheet& layout,
                                                 const QString& sheet, bool forMerge)
{
    SheetPlace p;
    p.layout = &layout;
    p.name = sheet;
    const size_t width = layout.columns.size();
    p.columns.resize(width);
    for (size_t i = 0; i < width; ++i)
        p.columns[i] = int(i);
    const QString name = QLatin1String(layout.name);
    // firstRow reports a 0-based row index, so 0 means row 1. A sheet with no rows, or whose first
    // row is not row 1, keeps the identity mapping built above.
    const auto first = workbook.firstRow(sheet);
    if (!first || first->first != 0)
        return p; // no header row: the rows are read from row 2 by position, as always

    // The header's names, lower-cased; the first column of a name counts.
    const XlsxRow& header = first->second;
    // byName[i] is the sheet column holding layout column i, or -1. The byName[i] < 0 test keeps
    // the leftmost header cell when a name repeats. The lower-cased text is compared with the
    // layout's header as written, so only a lower-case layout header can match.
    std::vector<int> byName(width, -1);
    bool named = false;
    for (size_t c = 0; c < header.size(); ++c) {
        const QString text = import_cells::_str(header, int(c)).toLower();
        for (size_t i = 0; i < width; ++i) {
            if (byName[i] < 0 && text == QLatin1String(layout.columns[i].header)) {
                byName[i] = int(c);
                named = true;
            }
        }
    }
    // When no header cell matches, the mapping stays positional. If the first row holds any value
    // at all, it is still treated as a header row and the user is warned.
    if (!named) {
        if (import_cells::holdsValue(header))
            m_warnings
                << QStringLiteral(
                       "The first row of the %1 sheet names none of its columns, so it was taken "
                       "for the header row and the columns were read in the order of a backup.")
                       .arg(name);
        return p;
    }
    QStringList missing;
    for (size_t i = 0; i < width; ++i) {
        const backup_sheets::Need need = layout.columns[i].need;
        // A column marked Always is required for every import. A column marked ForMerge is
        // required only when forMerge is set.
        if (byName[i] < 0 && (need == backup_sheets::Need::Always ||
                              (forMerge && need == backup_sheets::Need::ForMerge)))
            missing << QLatin1String(layout.columns[i].header);
    }
    if (!missing.isEmpty())
        m_missing << QStringLiteral("Invalid backup file. Missing columns in the %1 sheet: %2")
                         .arg(name, missing.join(QStringLiteral(", ")));
    // byPosition holds only when every layout column was found at its own index, for example
    // byName [0, 1, 2] against columns [0, 1, 2]. Any -1 left in byName makes it false.
    p.byPosition = byName == p.columns;
    p.columns = std::move(byName);
    return p;
}

const WorkbookLayout::SheetPlace& WorkbookLayout::sheet(const QString& layoutName) const
{
    for (const SheetPlace& p : m_sheets) {
        if (layoutName == QLatin1String(p.layout->name))
            return p;
    }
    // m_absent keeps an empty name, so present() is false for any layout name that was not read or
    // not found.
    return m_absent;
}
