/*
 * Checks that the workbook reader refuses faulty .xlsx files with a plain message, or reads them
 * through, under both of its parsers. Most cases go through readFirstSheet, which opens a file
 * with a chosen parser, collects the first sheet's row indices and catches the reader's error, so
 * a test can compare both rows and message. Fixture files come from the reproducers folder. Other
 * files are built in a temporary directory by storedWorkbook, which packs a minimal one-sheet
 * workbook with fuzz::storedZip. One test drives XmlScanner directly, and two go past the reader
 * to the import or to the flags it sets on cells.
 */
#include "backup_fixture.h"
#include "fuzz_entries.h"
#include "services/backup_sheets.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/workbook_layout.h"
#include "services/xlsx_reader.h"
#include "services/xml_scanner.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Workbooks that once broke the reader: each is refused with a message, or read in full, by
// both parsers, and never delivers a row twice.

namespace {

// Joins the reproducers folder of the backup fixtures with the file name, for example
// "row_number_overflow.xlsx".
QString reproducer(const char* name) { return backup_testing::fixture("reproducers/") + QLatin1String(name); }

// What one read produced; rows and error can both be filled, since rows delivered before a refusal
// are kept.
struct Outcome {
    std::vector<int> rows; // the indices delivered, in order
    QString error;         // empty when read in full
};

// The default of 16384 columns keeps every column a sheet can have, so no cell is dropped unless a
// test narrows it.
Outcome readFirstSheet(const QString& path, XlsxReader::Parser parser, int columns = 16384)
{
    Outcome out;
    try {
        // Only XlsxError is caught, so any other exception fails the test. A refusal before the
        // first row leaves rows empty.
        const auto wb = XlsxReader::open(path, parser);
        wb->keepColumns(columns);
        // Records only the index of each delivered row; the row itself and the third argument are
        // ignored.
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
    // The shared-strings part and its r2 link are added only when sharedStrings is non-empty, so
    // an empty argument gives a workbook with no shared strings at all.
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
    // A count shared by every call in the process gives each workbook its own name, so several
    // cases can share one temporary directory without overwriting each other.
    static int written = 0;
    const QString path = dir.filePath(QStringLiteral("workbook%1.xlsx").arg(++written));
    QFile f(path);
    // A failed write is reported without stopping the test; the path is still returned, and the
    // read that follows fails on its own.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fuzz::storedZip(parts)) < 0)
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

} // namespace

TEST(ReaderFaults, ReproducersAreReadOrRefusedAlikeByBothParsers)
{
    // Each case names a reproducer, the row indices it must deliver and a piece of the expected
    // message, or nullptr when it must be read in full.
    struct Case {
        const char* file;
        std::vector<int> rows;
        const char* error; // nullptr: read in full
    } const cases[] = {
        {"row_number_overflow.xlsx", {}, "has a row numbered -2147483648"},
        {"many_attributes.xlsx", {}, "holds an element with more than 256 attributes"},
        {"late_declaration.xlsx", {0, 1}, "is damaged"},
        {"rows_out_of_turn.xlsx", {0, 1}, "the AccountHeads sheet has row 2 after row 2."},
        {"crc_workbook.xlsx", {}, "its list of sheets is damaged"},
        {"crc_relationships.xlsx", {}, "the list of its parts is damaged"},
        {"crc_styles.xlsx", {}, "the part holding its cell formats is damaged"},
    };
    for (const Case& c : cases) {
        // Both parsers run on every file and must agree, on rows as well as on the message.
        for (const auto parser : {XlsxReader::Parser::Scanner, XlsxReader::Parser::QtReference}) {
            SCOPED_TRACE(std::string(c.file) + (parser == XlsxReader::Parser::Scanner ? " (scanner)" : " (Qt)"));
            const Outcome got = readFirstSheet(reproducer(c.file), parser);
            // Rows are compared even when the read is refused, so late_declaration.xlsx and
            // rows_out_of_turn.xlsx must hand over exactly rows 0 and 1 before stopping, and no
            // other file may hand over any.
            EXPECT_EQ(got.rows, c.rows);
            // The message only has to contain the expected words, not equal them.
            if (c.error)
                EXPECT_TRUE(got.error.contains(QLatin1String(c.error))) << got.error.toStdString();
            else
                EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
        }
    }
}

TEST(ReaderFaults, CellsFarRightAreDroppedAndTheWorkbookIsReadToTheEnd)
{
    // One cell per row in column XFD: kept to the columns an import reads, the rows are empty.
    const auto wb = XlsxReader::open(reproducer("sparse_far_right.xlsx"));
    // Narrowing each row to the columns an import reads drops the cell in column XFD.
    wb->keepColumns(WorkbookLayout::kColumnsRead);
    int rows = 0;
    size_t widest = 0;
    wb->forEachRow(QStringLiteral("AccountHeads"), [&](int, const XlsxRow& row, qint64) {
        ++rows;
        widest = std::max(widest, row.size());
    });
    // 20001 rows means the sheet was read to its end, and a widest row of one cell means every
    // far-right cell was dropped.
    EXPECT_EQ(rows, 20001);
    EXPECT_EQ(widest, 1u); // the header's one cell

    // Its header names only the id: an import asks for the columns it lacks.
    auto db = testing_support::emptyDatabase();
    // The same file through a Restore import fails on the header, with zero in both counts and a
    // single message naming the two missing columns.
    const ImportResult result =
        blockingWait(ExcelService::importFile(db, ImportMode::Restore, reproducer("sparse_far_right.xlsx")));
    EXPECT_EQ(
        result,
        (ImportResult{0,
                      0,
                      {"Invalid backup file. Missing columns in the AccountHeads sheet: head_name, "
                       "category"}}));
}

TEST(ReaderFaults, WorkbooksBeyondTheMemoryLimitsAreRefusedNamingTheLimit)
{
    QTemporaryDir dir;
    // One character over the per-cell limit.
    const QByteArray longText(XlsxReader::kMaxCellChars + 1, 'a');
    const QByteArray manyCells = [] {
        // The loop runs kMaxCellsPerRow + 1 times, one cell more than a row may hold.
        QByteArray row = "<row r=\"1\">";
        for (int i = 0; i <= XlsxReader::kMaxCellsPerRow; ++i)
            row += "<c><v>1</v></c>";
        return row + "</row>";
    }();
    QByteArray manyStrings;
    // Each "<si/>" is five bytes, so the buffer is reserved once for kMaxSharedStrings + 1 of
    // them, again one over the limit.
    manyStrings.reserve(5 * (XlsxReader::kMaxSharedStrings + 1));
    for (qsizetype i = 0; i <= XlsxReader::kMaxSharedStrings; ++i)
        manyStrings += "<si/>";
    struct Case {
        const char* what;
        QByteArray sheetData;
        QByteArray sharedStrings;
        const char* error;
    } const cases[] = {
        {"a long inline text",
         "<row r=\"1\"><c t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>",
         {},
         "row 1 of the S sheet holds a text longer than 1,048,576 characters"},
        {"a long value",
         "<row r=\"1\"><c t=\"str\"><v>" + longText + "</v></c></row>",
         {},
         "longer than 1,048,576 characters"},
        {"a long shared string", "", "<si><t>" + longText + "</t></si>",
         "a shared string holds a text longer than 1,048,576 characters"},
        {"too many shared strings", "", manyStrings, "more than 2,000,000 shared strings"},
        {"too many cells in a row",
         manyCells,
         {},
         "row 1 of the S sheet has more than 16,384 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, and both parsers read that same file.
        const QString path = storedWorkbook(dir, c.sheetData, c.sharedStrings);
        for (const auto parser : {XlsxReader::Parser::Scanner, XlsxReader::Parser::QtReference}) {
            const Outcome got = readFirstSheet(path, parser);
            // Each parser must refuse with the "The file is refused: " prefix and must name the
            // case's limit.
            EXPECT_TRUE(got.error.startsWith(QLatin1String("The file is refused: ")) && got.error.contains(QLatin1String(c.error)))
                << got.error.toStdString();
        }
    }
}

TEST(ReaderFaults, TheScannerFindsARepeatedAttributeInALongTag)
{
    // A tag with 5000 distinct attributes, a0 to a4999, before one more is appended.
    QByteArray tag = "<c";
    for (int i = 0; i < 5000; ++i)
        tag += " a" + QByteArray::number(i) + "=\"\"";
    // The last attribute either repeats the final one, repeats the first one, or is new. Only the
    // new one may be read through, so a duplicate must be found wherever it lies in a long tag.
    for (const char* last : {" a4999=\"\"/>", " a0=\"\"/>", " b=\"\"/>"}) {
        SCOPED_TRACE(last);
        const QByteArray doc = tag + last;
        bool given = false;
        // The feed hands over the whole document on its first call, since std::exchange returns
        // the old value of given, and an empty array on every later call.
        XmlScanner x([&] { return std::exchange(given, true) ? QByteArray() : doc; });
        try {
            // Tokens are pulled until the end of the document; only whether an error is raised
            // matters here.
            while (x.next() != XmlScanner::Token::EndDocument) {
            }
            // Reaching the end is right only for the case with the new attribute b.
            EXPECT_EQ(QByteArray(last), " b=\"\"/>");
        } catch (const XmlScanner::Error& e) {
            // A duplicate must raise XmlScanner::Error saying the name appears twice, and that
            // must not happen for b.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("appears twice"))) << e.what();
            EXPECT_NE(QByteArray(last), " b=\"\"/>");
        }
    }
}

namespace {

// A zip's entries flagged as encrypted, in both headers, as a workbook saved with zip encryption
// looks to a reader that has no password.
QByteArray flaggedEncrypted(QByteArray zip)
{
    // Local file headers ("PK\x03\x04") keep their general-purpose flags 6 bytes after the
    // signature, and central directory entries ("PK\x01\x02") keep them 8 bytes after it. Bit 0 of
    // those flags marks an entry as encrypted.
    for (const auto& [signature, flagsAt] :
         {std::pair{QByteArray("PK\x03\x04"), 6}, std::pair{QByteArray("PK\x01\x02"), 8}}) {
        // Each search resumes 4 bytes past the last match, so every header of both kinds gets the
        // bit set and nothing else in the zip changes.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            zip[at + flagsAt] = char(zip[at + flagsAt] | 1);
    }
    return zip;
}

} // namespace

TEST(ReaderFaults, RefusalsNameTheCauseAndWhereWithoutTheParsersWords)
{
    QTemporaryDir dir;
    // Appended only to the two messages for damaged markup; the other messages carry their own
    // endings.
    const QString advice =
        " Use another copy of the backup, or open the file in your spreadsheet program and save "
        "it again.";
    // Writes raw bytes under the given name in the temporary directory and returns the full path,
    // for files that storedWorkbook cannot build.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    const QByteArray sheet =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    // Two entries with the same name, xl/workbook.xml.
    const std::vector<std::pair<QByteArray, QByteArray>> twice = {
        {"xl/workbook.xml", "<workbook/>"}, {"xl/workbook.xml", "<workbook/>"}};
    // The cases cover several faults. They are a sheet missing its </c>, a shared string missing
    // its </t>, a cell pointing at shared string 7 when only one exists, and a value 1e999 that
    // overflows a double. The rest are duplicate names, entries flagged encrypted, and a 512-byte
    // file of eight leading bytes and zeros with no zip structure.
    struct Case {
        const char* what;
        QString path;
        QString message;
    } const cases[] = {
        {"broken markup", storedWorkbook(dir, "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"),
         "the S sheet is damaged." + advice},
        {"broken shared texts", storedWorkbook(dir, "", "<si><t>a</si>"),
         "the part holding its texts is damaged." + advice},
        {"a missing shared text",
         storedWorkbook(dir, "<row r=\"2\"><c r=\"C2\" t=\"s\"><v>7</v></c></row>",
                        "<si><t>a</t></si>"),
         "cell C2 of the S sheet refers to a text that is missing from the file, so the file is "
         "damaged."},
        {"a number no double holds",
         storedWorkbook(dir, "<row r=\"4\"><c r=\"B4\"><v>1e999</v></c></row>"),
         "cell B4 of the S sheet holds \"1e999\", which is not a number."},
        {"two parts of one name", write("twice.xlsx", fuzz::storedZip(twice)),
         "it holds two parts of the same name, which no spreadsheet program writes, so it has been "
         "altered or "
         "damaged. Use another copy of the backup."},
        {"an encrypted part",
         write("encrypted.xlsx",
               flaggedEncrypted(fuzz::storedZip(
                   {{"xl/workbook.xml", "<workbook/>"}, {"xl/worksheets/s.xml", sheet}}))),
         "its list of sheets is encrypted with a password. Save the workbook again without a "
         "password and import that "
         "copy."},
        {"a password-protected or .xls workbook",
         write("protected.xlsx",
               QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')),
         "it is protected with a password, or it is an older .xls workbook. Open it in your "
         "spreadsheet program and "
         "save it as an .xlsx workbook without a password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto parser : {XlsxReader::Parser::Scanner, XlsxReader::Parser::QtReference}) {
            const Outcome got = readFirstSheet(c.path, parser);
            // Messages are compared whole, prefix included, so none of a parser's own wording may
            // appear in them.
            EXPECT_EQ(got.error.toStdString(),
                      ("The file is not a readable .xlsx workbook: " + c.message).toStdString());
        }
    }
}

TEST(ReaderFaults, CellsSayWhatTheFileDidNotSay)
{
    // Formula values, numbers in a date format that no date stands for, and bytes that are not
    // UTF-8: each read as it stands, marked for the import to act on.
    QTemporaryDir dir;
    // Row 1 has four cells. A1 is a formula with an empty value, B1 is shared string 0 (an empty
    // text), C1 is shared string 1 ("Ren" plus a lone \xE9 byte, which is not valid UTF-8), and D1
    // is an inline text with the same byte.
    const QString path =
        storedWorkbook(dir,
                       "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"\"</f><v></v></c>"
                       "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                       "<c r=\"D1\" t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>",
                       "<si><t/></si><si><t>Ren\xE9</t></si>");
    // readAll collects every row of the sheet at once, here exactly one row of four cells.
    const auto rows = XlsxReader::open(path)->readAll(QStringLiteral("S"));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 4u);
    // A1 is flagged as coming from a formula even though its value is empty.
    EXPECT_TRUE(rows[0][0]->fromFormula);
    EXPECT_EQ(rows[0][0]->text, "");
    EXPECT_FALSE(rows[0][1]->fromFormula);
    // An empty shared string is neither flagged as a formula nor replaced, so emptiness alone sets
    // no flag.
    EXPECT_FALSE(rows[0][1]->replaced);
    EXPECT_TRUE(rows[0][2]->replaced);
    // The invalid byte becomes U+FFFD and the cell is marked replaced, for shared and inline text
    // alike.
    EXPECT_EQ(rows[0][2]->text, QString::fromUtf8("Ren\uFFFD"));
    EXPECT_TRUE(rows[0][3]->replaced);
}
