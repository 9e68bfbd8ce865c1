/*
 * Builds small .xlsx workbooks for the backup tests from rows of tagged cell strings. writeSheets
 * turns each sheet into worksheet XML, gathers every plain text into one shared-string table, and
 * packs the sheets with a stylesheet, the workbook, its relationships and the package
 * relationships into one zip through fuzz::storedZip. writeLegacyWorkbook reads each backup
 * sheet's table from a database, keeps only the columns whose schema version is at most 4, turns
 * each value into the matching cell tag, and hands the rows to writeSheets.
 */
#include "legacy_workbook.h"

#include "fuzz_entries.h"
#include "database/tables.h"
#include "services/backup_sheets.h"
#include "services/xlsx_reader.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

namespace backup_testing {

namespace {

// Namespaces the parts need: the spreadsheet main namespace ready as an attribute, the
// relationships namespace for types and the r: prefix, and the package relationships namespace.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// Shared strings in order of first use, the empty text among them.
struct SharedStrings {
    // Text to its index in the table, so a repeated text reuses the index of its first use.
    QHash<QString, int> index;
    // <si> entries in index order, appended as each text is first seen.
    QByteArray xml;
    int add(const QString& text)
    {
        if (const auto it = index.constFind(text); it != index.constEnd())
            return *it;
        // The empty text gets an entry of its own (<t/>), so an empty cell is written as a shared
        // string and not left out; other texts keep their spaces through xml:space and are
        // HTML-escaped so markup characters stay text.
        xml += text.isEmpty()
                   ? QByteArray("<si><t/></si>")
                   : "<si><t xml:space=\"preserve\">" + text.toHtmlEscaped().toUtf8() + "</t></si>";
        // The new index is the table's size before insertion: the first text gets 0, the second 1.
        return index.insert(text, int(index.size())).value();
    }
};

// The prefix chooses the cell form: n: a bare value, x: the rest appended after the reference as
// UTF-8, r: the same as Latin-1 so each character becomes one byte, anything else a shared string.
// For example "n:10" at B2 gives <c r="B2"><v>10</v></c>.
QByteArray cellXml(const QByteArray& ref, const QString& cell, SharedStrings& shared)
{
    if (cell.startsWith(QLatin1String("n:")))
        return "<c r=\"" + ref + "\"><v>" + cell.mid(2).toUtf8() + "</v></c>";
    if (cell.startsWith(QLatin1String("x:")))
        return "<c r=\"" + ref + "\"" + cell.mid(2).toUtf8() + "</c>";
    if (cell.startsWith(QLatin1String("r:")))
        return "<c r=\"" + ref + "\"" + cell.mid(2).toLatin1() + "</c>";
    return "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared.add(cell)) + "</v></c>";
}

} // namespace

QString writeSheets(const QString& path, const std::vector<SheetRows>& sheets)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    QByteArray sheetList, rels;
    SharedStrings shared;
    for (size_t s = 0; s < sheets.size(); ++s) {
        QByteArray data;
        for (size_t r = 0; r < sheets[s].rows.size(); ++r) {
            const QStringList& row = sheets[s].rows[r];
            // An empty list writes no <row>, and the row number still comes from the index in
            // `rows`, so the next row keeps its own number: index 1 is always row 2.
            if (row.isEmpty())
                continue;
            const QByteArray number = QByteArray::number(qsizetype(r) + 1);
            data += "<row r=\"" + number + "\">";
            for (qsizetype c = 0; c < row.size(); ++c)
                data += cellXml(xlsxColumnName(int(c)).toLatin1() + number, row[c], shared);
            data += "</row>";
        }
        // Sheet, relationship id and part file all share the number s + 1, tying the workbook
        // entry to its worksheet; sheets with the same name still get separate parts.
        const QByteArray n = QByteArray::number(qsizetype(s) + 1);
        const QByteArray part = "worksheets/sheet" + n + ".xml";
        sheetList += "<sheet name=\"" + sheets[s].name.toHtmlEscaped().toUtf8() + "\" sheetId=\"" +
                     n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"" +
                part + "\"/>";
        parts.emplace_back("xl/" + part, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " +
                                             kMain + "><sheetData>" + data +
                                             "</sheetData></worksheet>");
    }
    // The fixed ids rIdS and rIdT cannot clash with the numbered worksheet ids rId1, rId2 and so
    // on.
    rels += "<Relationship Id=\"rIdS\" Type=\"" + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rIdT\" Type=\"" +
            kRel + "/styles\" Target=\"styles.xml\"/>";
    parts.emplace_back("xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " +
                                                   kMain + ">" + shared.xml + "</sst>");
    // Style 0 uses number format 0 and style 1 number format 14, the date format that "x:" cells
    // pick with s="1".
    parts.emplace_back("xl/styles.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + kMain +
                           "><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                           "</cellXfs></styleSheet>");
    parts.emplace_back("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " +
                                              kMain + " xmlns:r=\"" + kRel + "\"><sheets>" +
                                              sheetList + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + kPackageRels +
                                                         "\">" + rels + "</Relationships>");
    parts.emplace_back("_rels/.rels",
                       "<Relationships xmlns=\"" + kPackageRels +
                           "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    QFile f(path);
    // Throws instead of returning, so no test goes on with a workbook that was never written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fuzz::storedZip(parts)) < 0)
        throw std::runtime_error("the workbook could not be written");
    return path;
}

QString writeLegacyWorkbook(AppDatabase& db, const QString& path)
{
    // The schema version of the earlier program's books.
    constexpr int kEarlierVersion = 4;
    std::vector<SheetRows> sheets;
    // Every sheet is read inside one runSync call.
    db.runSync([&](Sql& sql) {
        for (const backup_sheets::Sheet& sheet : backup_sheets::all()) {
            if (QLatin1String(sheet.name) == QLatin1String("DonorFamilies"))
                continue; // the earlier layout has no sheet for them
            // Row 0 is held for the header, filled once the columns are known.
            SheetRows rows{QLatin1String(sheet.name), {{}}};
            // The columns the earlier program knew: none that came with a later schema version.
            const tables::Table* table = tables::byName(QLatin1String(sheet.table));
            QStringList columns;
            for (const auto& c : sheet.columns) {
                // A column is kept when the version it came with is at most 4.
                if (table->column(QLatin1String(c.header))->since <= kEarlierVersion)
                    columns << QLatin1String(c.header);
            }
            rows.rows[0] = columns;
            // The columns are selected in header order and the rows in the sheet's own order
            // clause.
            sql.forEachRow(QStringLiteral("SELECT %1 FROM %2 %3")
                               .arg(columns.join(QStringLiteral(", ")), QLatin1String(sheet.table),
                                    QLatin1String(sheet.order)),
                           {}, [&](const SqlRow& st) {
                               QStringList row;
                               for (size_t c = 0; c < size_t(columns.size()); ++c) {
                                   const int i = int(c);
                                   const backup_sheets::Kind kind = sheet.columns[c].kind;
                                   // NULL becomes an empty QString, which writeSheets writes as
                                   // the shared string ""; integers in whole-number columns and
                                   // every value of a real column become number cells, and
                                   // anything else text.
                                   if (st.isNull(i))
                                       row << QString();
                                   else if (kind == backup_sheets::Kind::Whole &&
                                            st.type(i) == SQLITE_INTEGER)
                                       row << QStringLiteral("n:%1").arg(st.integer(i));
                                   else if (kind == backup_sheets::Kind::Real)
                                       row << QStringLiteral("n:") + XlsxCell::realText(st.real(i));
                                   else
                                       row << st.text(i);
                               }
                               rows.rows.push_back(row);
                           });
            sheets.push_back(std::move(rows));
        }
    });
    return writeSheets(path, sheets);
}

} // namespace backup_testing
