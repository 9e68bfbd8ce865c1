#include "legacy_workbook.h"

#include "fuzz_entries.h"
#include "services/backup_sheets.h"
#include "services/xlsx_reader.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <sqlite3.h>

namespace backup_testing {

namespace {

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Shared strings in order of first use, the empty text among them.
struct SharedStrings {
    QHash<QString, int> index;
    QByteArray xml;
    int add(const QString& text)
    {
        if (const auto it = index.constFind(text); it != index.constEnd())
            return *it;
        xml += text.isEmpty() ? QByteArray("<si><t/></si>")
                              : "<si><t xml:space=\"preserve\">" + escaped(text) + "</t></si>";
        return index.insert(text, int(index.size())).value();
    }
};

QByteArray cell(const QByteArray& ref, const QByteArray& type, const QByteArray& value)
{
    return "<c r=\"" + ref + "\"" + (type.isEmpty() ? QByteArray() : " t=\"" + type + "\"") +
           "><v>" + value + "</v></c>";
}

QByteArray sheetXml(Sql& sql, const backup_sheets::Sheet& sheet, SharedStrings& shared)
{
    QByteArray rows;
    int rowNumber = 1;
    auto ref = [&](size_t c) {
        return xlsxColumnName(int(c)).toLatin1() + QByteArray::number(rowNumber);
    };
    rows += "<row r=\"1\">";
    for (size_t c = 0; c < sheet.columns.size(); ++c)
        rows += cell(ref(c), "s",
                     QByteArray::number(shared.add(QLatin1String(sheet.columns[c].header))));
    rows += "</row>";
    QStringList columns;
    for (const auto& c : sheet.columns)
        columns << QLatin1String(c.header);
    sql.forEachRow(
        QStringLiteral("SELECT %1 FROM %2 %3")
            .arg(columns.join(QStringLiteral(", ")), QLatin1String(sheet.table),
                 QLatin1String(sheet.order)),
        {}, [&](const SqlRow& st) {
            ++rowNumber;
            rows += "<row r=\"" + QByteArray::number(rowNumber) + "\">";
            for (size_t c = 0; c < sheet.columns.size(); ++c) {
                const int i = int(c);
                const backup_sheets::Kind kind = sheet.columns[c].kind;
                if (st.isNull(i))
                    rows += cell(ref(c), "s", QByteArray::number(shared.add(QString())));
                else if (kind == backup_sheets::Kind::Whole && st.type(i) == SQLITE_INTEGER)
                    rows += cell(ref(c), {}, QByteArray::number(st.integer(i)));
                else if (kind == backup_sheets::Kind::Real)
                    rows += cell(ref(c), {}, XlsxCell::realText(st.real(i)).toLatin1());
                else
                    rows += cell(ref(c), "s", QByteArray::number(shared.add(st.text(i))));
            }
            rows += "</row>";
        });
    return rows;
}

} // namespace

QString writeLegacyWorkbook(AppDatabase& db, const QString& path)
{
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    QByteArray sheetList, rels;
    SharedStrings shared;
    db.runSync([&](Sql& sql) {
        int n = 0;
        for (const backup_sheets::Sheet& sheet : backup_sheets::all()) {
            if (QLatin1String(sheet.name) == QLatin1String("DonorFamilies"))
                continue; // the earlier layout has no sheet for them
            ++n;
            const QByteArray id = "rId" + QByteArray::number(n);
            const QByteArray part = "worksheets/sheet" + QByteArray::number(n) + ".xml";
            sheetList += "<sheet name=\"" + QByteArray(sheet.name) + "\" sheetId=\"" +
                         QByteArray::number(n) + "\" r:id=\"" + id + "\"/>";
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/worksheet\" Target=\"" +
                    part + "\"/>";
            parts.emplace_back("xl/" + part,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + main +
                                   "><sheetData>" + sheetXml(sql, sheet, shared) +
                                   "</sheetData></worksheet>");
        }
    });
    rels += "<Relationship Id=\"rIdS\" Type=\"" + rel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts.emplace_back("xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " +
                                                   main + ">" + shared.xml + "</sst>");
    parts.emplace_back("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " +
                                              main + " xmlns:r=\"" + rel + "\"><sheets>" +
                                              sheetList + "</sheets></workbook>");
    parts.emplace_back(
        "xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
            rels + "</Relationships>");
    parts.emplace_back(
        "_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
            rel +
            "/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fuzz::storedZip(parts)) < 0)
        throw std::runtime_error("the workbook could not be written");
    return path;
}

} // namespace backup_testing
