#include "backup_fixture.h"
#include "fuzz_entries.h"
#include "services/backup_sheets.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/xlsx_reader.h"
#include "services/xml_scanner.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Workbooks that once broke the reader: each is refused with a message, or read in full, by
// both parsers, and never delivers a row twice.

namespace {

QString reproducer(const char* name) { return backup_testing::fixture("reproducers/") + QLatin1String(name); }

struct Outcome {
    std::vector<int> rows; // the indices delivered, in order
    QString error;         // empty when read in full
};

Outcome readFirstSheet(const QString& path, XlsxReader::Parser parser, int columns = 16384)
{
    Outcome out;
    try {
        const auto wb = XlsxReader::open(path, parser);
        wb->keepColumns(columns);
        wb->forEachRow(wb->sheetNames().first(), [&](int index, const XlsxRow&, qint64) { out.rows.push_back(index); });
    } catch (const XlsxError& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

// A workbook of one sheet, built here uncompressed so that no packing ratio refuses it first.
QString storedWorkbook(const QTemporaryDir& dir, const QByteArray& sheetData, const QByteArray& sharedStrings = {})
{
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"r1\" Type=\"" + rel + "/worksheet\" Target=\"s.xml\"/>";
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"r2\" Type=\"" + rel + "/sharedStrings\" Target=\"ss.xml\"/>";
    rels += "</Relationships>";
    std::vector<std::pair<QByteArray, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook " + main + " xmlns:r=\"" + rel + "\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                            "r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels},
        {"xl/s.xml", "<worksheet " + main + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        parts.emplace_back("xl/ss.xml", "<sst " + main + ">" + sharedStrings + "</sst>");
    const QString path = dir.filePath(QStringLiteral("limits.xlsx"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fuzz::storedZip(parts)) < 0)
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

} // namespace

TEST(ReaderFaults, ReproducersAreReadOrRefusedAlikeByBothParsers)
{
    struct Case {
        const char* file;
        std::vector<int> rows;
        const char* error; // nullptr: read in full
    } const cases[] = {
        {"row_number_overflow.xlsx", {}, "has a row numbered -2147483648"},
        {"many_attributes.xlsx", {}, "holds an element with more than 256 attributes"},
        {"late_declaration.xlsx", {0, 1}, "is damaged"},
        {"rows_out_of_turn.xlsx", {0, 1}, "the sheet AccountHeads has row 2 after row 2."},
        {"crc_workbook.xlsx", {}, "its list of sheets is damaged"},
        {"crc_relationships.xlsx", {}, "the list of its parts is damaged"},
        {"crc_styles.xlsx", {}, "its cell styles is damaged"},
    };
    for (const Case& c : cases) {
        for (const auto parser : {XlsxReader::Parser::Scanner, XlsxReader::Parser::QtReference}) {
            SCOPED_TRACE(std::string(c.file) + (parser == XlsxReader::Parser::Scanner ? " (scanner)" : " (Qt)"));
            const Outcome got = readFirstSheet(reproducer(c.file), parser);
            EXPECT_EQ(got.rows, c.rows);
            if (c.error)
                EXPECT_TRUE(got.error.contains(QLatin1String(c.error))) << got.error.toStdString();
            else
                EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
        }
    }
}

TEST(ReaderFaults, CellsFarRightAreDroppedAndTheWorkbookImports)
{
    // One cell per row in column XFD: kept to the backup's columns, the rows are empty.
    const auto wb = XlsxReader::open(reproducer("sparse_far_right.xlsx"));
    wb->keepColumns(backup_sheets::widest());
    int rows = 0;
    size_t widest = 0;
    wb->forEachRow(QStringLiteral("AccountHeads"), [&](int, const XlsxRow& row, qint64) {
        ++rows;
        widest = std::max(widest, row.size());
    });
    EXPECT_EQ(rows, 20001);
    EXPECT_EQ(widest, 1u); // the header's one cell

    auto db = testing_support::emptyDatabase();
    const ImportResult result =
        blockingWait(ExcelService::importFile(db, ImportMode::Restore, reproducer("sparse_far_right.xlsx")));
    EXPECT_EQ(result.imported, 0);
    EXPECT_FALSE(result.hasErrors()) << result.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(ReaderFaults, WorkbooksBeyondTheMemoryLimitsAreRefusedNamingTheLimit)
{
    QTemporaryDir dir;
    const QByteArray longText(XlsxReader::kMaxCellChars + 1, 'a');
    const QByteArray manyCells = [] {
        QByteArray row = "<row r=\"1\">";
        for (int i = 0; i <= XlsxReader::kMaxCellsPerRow; ++i)
            row += "<c><v>1</v></c>";
        return row + "</row>";
    }();
    QByteArray manyStrings;
    manyStrings.reserve(5 * (XlsxReader::kMaxSharedStrings + 1));
    for (qsizetype i = 0; i <= XlsxReader::kMaxSharedStrings; ++i)
        manyStrings += "<si/>";
    struct Case {
        const char* what;
        QByteArray sheetData;
        QByteArray sharedStrings;
        const char* error;
    } const cases[] = {
        {"a long inline text", "<row r=\"1\"><c t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>", {},
         "row 1 of the sheet S holds a text longer than 1,048,576 characters"},
        {"a long value", "<row r=\"1\"><c t=\"str\"><v>" + longText + "</v></c></row>", {},
         "longer than 1,048,576 characters"},
        {"a long shared string", "", "<si><t>" + longText + "</t></si>",
         "a shared string holds a text longer than 1,048,576 characters"},
        {"too many shared strings", "", manyStrings, "more than 2,000,000 shared strings"},
        {"too many cells in a row", manyCells, {}, "row 1 of the sheet S has more than 16,384 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = storedWorkbook(dir, c.sheetData, c.sharedStrings);
        for (const auto parser : {XlsxReader::Parser::Scanner, XlsxReader::Parser::QtReference}) {
            const Outcome got = readFirstSheet(path, parser);
            EXPECT_TRUE(got.error.startsWith(QLatin1String("The file is refused: ")) && got.error.contains(QLatin1String(c.error)))
                << got.error.toStdString();
        }
    }
}

TEST(ReaderFaults, TheScannerFindsARepeatedAttributeInALongTag)
{
    QByteArray tag = "<c";
    for (int i = 0; i < 5000; ++i)
        tag += " a" + QByteArray::number(i) + "=\"\"";
    for (const char* last : {" a4999=\"\"/>", " a0=\"\"/>", " b=\"\"/>"}) {
        SCOPED_TRACE(last);
        const QByteArray doc = tag + last;
        bool given = false;
        XmlScanner x([&] { return std::exchange(given, true) ? QByteArray() : doc; });
        try {
            while (x.next() != XmlScanner::Token::EndDocument) {
            }
            EXPECT_EQ(QByteArray(last), " b=\"\"/>");
        } catch (const XmlScanner::Error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("appears twice"))) << e.what();
            EXPECT_NE(QByteArray(last), " b=\"\"/>");
        }
    }
}
