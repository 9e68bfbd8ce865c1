#pragma once

#include "services/backup_sheets.h"
#include "services/xlsx_reader.h"

#include <QString>
#include <QStringList>
#include <vector>

// Where an import finds the sheets and columns of the backup layout in one workbook. A sheet is
// found by its name, or by the same name in other capitals when none has it exactly. Its columns
// are found by the names in its header row (any case, any order, other columns left alone); when
// that row names none of them, by position, in the layout's order.
class WorkbookLayout {
public:
    // The cells of a row are read no further right than this, so a header may place the layout's
    // columns anywhere among the first columns, and a stray cell far right costs nothing.
    static constexpr int kColumnsRead = 256;

    struct SheetPlace {
        const backup_sheets::Sheet* layout = nullptr;
        QString name;             // the sheet's name in the workbook; empty when it has none
        std::vector<int> columns; // for each column of the layout, its position in the sheet, or -1
        bool byPosition = true;   // the sheet's columns are the layout's, in that order

        bool present() const { return !name.isEmpty(); }
        // Puts the row's cells at the layout's positions and drops the others.
        void arrange(XlsxRow& row) const;
        // The sheet's letters of a layout column ("G"), for messages.
        QString columnName(int position) const;
    };

    // Finds the sheets named in `sheetsRead` (layout names) and reads their header rows; the
    // reader must keep kColumnsRead columns. `forMerge`: merge writing, which needs every row's
    // id. Throws XlsxError as the reader does.
    WorkbookLayout(const XlsxReader& workbook, const QStringList& sheetsRead, bool forMerge);

    // A sheet of the layout by its name there ("Donors"); absent when not read or not found.
    const SheetPlace& sheet(const QString& layoutName) const;
    bool hasSheet(const QString& layoutName) const { return sheet(layoutName).present(); }

    // Whether the workbook holds any sheet of the layout at all.
    bool holdsAnySheet() const { return m_anySheet; }
    // One text per sheet read whose header row lacks a column the import needs.
    const QStringList& missingColumns() const { return m_missing; }
    // What the treasurer should know about sheets and rows not read.
    const QStringList& warnings() const { return m_warnings; }

private:
    // The columns of `layout` in the workbook's sheet `sheet`, from its header row.
    SheetPlace place(const XlsxReader& workbook, const backup_sheets::Sheet& layout, const QString& sheet,
                     bool forMerge);

    std::vector<SheetPlace> m_sheets;
    SheetPlace m_absent;
    bool m_anySheet = false;
    QStringList m_missing;
    QStringList m_warnings;
};
