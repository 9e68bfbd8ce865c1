/*
 * Checks XlsxReader against hand-built workbook fixtures. The tests cover how each cell is
 * classified and shown by textForm, how row numbers and gaps are kept, 1904 dates, prefixed
 * elements, XML markup and encodings, and which broken files are refused with what message. One
 * test reads every fixture with both the scanner and the QXmlStreamReader parser and requires the
 * same rows or the same complaint from each. The last test checks that XlsxCell::realText always
 * shows a fraction for real numbers.
 */
#include "backup_fixture.h"
#include "services/import_cells.h"
#include "services/xlsx_reader.h"

#include <QDir>

#include <gtest/gtest.h>

using backup_testing::fixture;
using Kind = XlsxCell::Kind;

namespace {

// Returns the cell at row r, column c. If the row, column or cell is missing, it records a failure
// and returns a static default cell, so the calling expectation still runs without dereferencing a
// null pointer.
const XlsxCell& cell(const std::vector<XlsxRow>& rows, size_t r, size_t c)
{
    static const XlsxCell none;
    if (r >= rows.size() || c >= rows[r].size() || !rows[r][c]) {
        ADD_FAILURE() << "no cell at row " << r << " column " << c;
        return none;
    }
    return *rows[r][c];
}

} // namespace

TEST(XlsxReader, ReadsEveryKindOfCellFromAHandWrittenPackage)
{
    const auto wb = XlsxReader::open(fixture("reader_kinds.xlsx"));
    EXPECT_EQ(wb->sheetNames(), (QStringList{"Kinds", "Second"}));
    const auto rows = wb->readAll("Kinds");

    struct Case {
        size_t col;
        Kind kind;
        QString textForm;
    };
    // Each case checks one column of the second row: the kind the reader gives it, and its text
    // form.
    const Case cases[] = {
        {0, Kind::Text, "Rich text runs"}, // rich-text runs joined, the phonetic run left out
        {1, Kind::Text, "inline"},
        {2, Kind::Text, "ab"}, // a formula's string result
        {3, Kind::Whole, "42"},
        {4, Kind::Real, "12.0"}, // a fraction in the file makes it real
        {5, Kind::Real, "1500.0"},
        {6, Kind::Bool, "true"},
        {7, Kind::Error, "#DIV/0!"},
        {8, Kind::Date, "2025-03-05T00:00:00.000Z"},     // built-in date format 14
        {9, Kind::Date, "2025-03-05T00:00:00.000Z"},     // custom yyyy-mm-dd
        {10, Kind::DateTime, "2025-03-05T12:00:00.000Z"}, // custom with time and a locale bracket
        {11, Kind::DateTime, "2025-03-05T10:30:00.000Z"}, // t="d"
        {12, Kind::Whole, "1500"},                        // currency format with quoted text is no date
        {13, Kind::Time, "18:00:00"},
        {14, Kind::Text, "tab\there"},
        {15, Kind::Whole, "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        const XlsxCell& x = cell(rows, 1, c.col);
        EXPECT_EQ(x.kind, c.kind);
        EXPECT_EQ(x.textForm(), c.textForm);
    }

    // Rows keep their own numbers: rows 3 and 4 are absent, row 5 has cells in C only (F has no
    // value), and the row without a number follows as row 6.
    ASSERT_EQ(rows.size(), 6u);
    // Workbook rows 3 and 4 are missing, yet they still occupy indices 2 and 3 as rows with no
    // value, so each index stays one less than the row's number.
    EXPECT_FALSE(import_cells::holdsValue(rows[2]));
    EXPECT_FALSE(import_cells::holdsValue(rows[3]));
    // Row 5 stops at column C, the last column that has a value.
    EXPECT_EQ(rows[4].size(), 3u);
    EXPECT_FALSE(rows[4][0]);
    EXPECT_EQ(cell(rows, 4, 2).whole, 3);
    EXPECT_EQ(cell(rows, 5, 0).text, "no refs");
    EXPECT_EQ(cell(rows, 5, 1).whole, 2);

    // An empty sheet and a sheet that does not exist both read as no rows rather than as an error.
    EXPECT_TRUE(wb->readAll("Second").empty());
    EXPECT_TRUE(wb->readAll("Absent").empty());
    EXPECT_FALSE(wb->hasSheet("kinds")); // names are case-sensitive
}

TEST(XlsxReader, Counts1904SerialsFromTheFirstOfJanuary1904)
{
    const auto rows = XlsxReader::open(fixture("reader_1904.xlsx"))->readAll("Kinds");
    // In the 1904 system, serial 0 is 1 January 1904.
    EXPECT_EQ(cell(rows, 0, 0).textForm(), "1904-01-01T00:00:00.000Z");
    EXPECT_EQ(cell(rows, 0, 1).textForm(), "2025-03-05T00:00:00.000Z");
}

TEST(XlsxReader, ReadsElementsWithANamespacePrefix)
{
    const auto wb = XlsxReader::open(fixture("reader_prefixed.xlsx"));
    EXPECT_EQ(wb->sheetNames(), QStringList{"P"});
    const auto rows = wb->readAll("P");
    EXPECT_EQ(cell(rows, 0, 0).text, "shared");
    EXPECT_EQ(cell(rows, 0, 1).text, "inline");
    EXPECT_EQ(cell(rows, 0, 2).whole, 7);
}

TEST(XlsxReader, RefusesFilesThatAreNotReadableWorkbooks)
{
    struct Case {
        const char* file;
        const char* message;
    } const cases[] = {
        {"not_a_zip.xlsx", "not a readable .xlsx workbook: it is not a zip archive"},
        {"truncated.xlsx", "not a readable .xlsx workbook"},
        {"zip_bomb.xlsx", "1,000 times its packed size"},
        {"damaged_sheet.xlsx", "the Transactions sheet is damaged"},
        {"no_such_file.xlsx", "The file could not be read"},
    };
    // Every sheet is read row by row, because some damage only shows once rows are parsed.
    // Messages are matched by substring.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const auto wb = XlsxReader::open(fixture(c.file));
            for (const QString& s : wb->sheetNames())
                wb->forEachRow(s, [](int, const XlsxRow&, qint64) {});
            ADD_FAILURE() << "read without complaint";
        } catch (const XlsxError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.message))) << e.what();
        }
    }
}

TEST(XlsxReader, ReadsReferencesCdataCommentsAndLineEndsInSheetsAndSharedStrings)
{
    const auto rows = XlsxReader::open(fixture("reader_markup.xlsx"))->readAll("Markup");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cell(rows, 0, 0).text, QString::fromUtf8("Fish & chips <3 \u00e9\u20b9"));
    EXPECT_EQ(cell(rows, 0, 1).text, "<kept> & as written");
    EXPECT_EQ(cell(rows, 0, 2).whole, 42);
    EXPECT_EQ(cell(rows, 0, 3).text, "line one\nline two");
    EXPECT_EQ(cell(rows, 0, 4).text, "it's \"quoted\"");
    EXPECT_FALSE(rows[0][5]); // a cell without a value
    EXPECT_EQ(cell(rows, 0, 6).text, "xy");
    EXPECT_FALSE(import_cells::holdsValue(rows[1]));
    EXPECT_EQ(cell(rows, 2, 0).text, "ab");
}

TEST(XlsxReader, ReadsSheetsInOtherEncodingsOrWithADoctype)
{
    const auto wb = XlsxReader::open(fixture("reader_encodings.xlsx"));
    const auto latin = wb->readAll("Latin");
    EXPECT_EQ(cell(latin, 0, 0).text, QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(cell(latin, 0, 1).whole, 5);
    EXPECT_EQ(cell(wb->readAll("Doctype"), 1, 0).text, "typed");
}

// Every fixture read by the scanner and by QXmlStreamReader alone gives the same rows, or the
// same complaint.
TEST(XlsxReader, ScannerAndQXmlStreamReaderReadEveryFixtureAlike)
{
    // Flattens a workbook into one line per sheet and per row, writing each cell as its kind
    // number and text form, or "-" when the cell is absent. A refusal becomes a single "error"
    // line cut at the first '(', so anything in parentheses is left out of the comparison.
    auto dump = [](const QString& file, XlsxReader::Parser parser) {
        QStringList out;
        try {
            const auto wb = XlsxReader::open(file, parser);
            for (const QString& sheet : wb->sheetNames()) {
                out << QStringLiteral("sheet ") + sheet;
                wb->forEachRow(sheet, [&](int index, const XlsxRow& row, qint64) {
                    QStringList cells;
                    for (const auto& c : row)
                        cells << (c ? QStringLiteral("%1:%2").arg(int(c->kind)).arg(c->textForm()) : QStringLiteral("-"));
                    out << QString::number(index) + QLatin1Char(' ') + cells.join(QLatin1Char('|'));
                });
            }
        } catch (const XlsxError& e) {
            out << QStringLiteral("error ") + QString::fromUtf8(e.what()).section(QLatin1Char('('), 0, 0);
        }
        return out;
    };
    // fixture("") gives the fixtures directory; its .xlsx files are compared in name order.
    const QStringList files = QDir(backup_testing::fixture("")).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    // Requiring at least ten files keeps a missing fixture directory from passing with nothing
    // compared.
    ASSERT_GE(files.size(), 10);
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const QString path = backup_testing::fixture(f.toUtf8().constData());
        const QStringList fast = dump(path, XlsxReader::Parser::Scanner);
        EXPECT_EQ(fast, dump(path, XlsxReader::Parser::QtReference));
        // A dump always has at least a sheet line or an error line.
        EXPECT_FALSE(fast.isEmpty());
    }
}

TEST(XlsxCellText, RealNumbersAlwaysShowAFraction)
{
    // 1e21 keeps its exponent and gets no added fraction. Each whole value below it gains ".0".
    const std::pair<double, const char*> cases[] = {
        {12, "12.0"}, {1500.5, "1500.5"}, {0.1, "0.1"}, {1500000, "1500000.0"}, {-3, "-3.0"}, {1e21, "1e+21"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(XlsxCell::realText(v), QLatin1String(text)) << v;
}
