/*
 * Checks how spreadsheet cells are read during an import: as trimmed text, as a calendar date, as
 * a phone number, as a number, or as a whole number. Small helpers build one cell of each kind and
 * put it at a chosen position in an otherwise empty row. Each test passes such rows to the reader
 * and compares the result; std::nullopt means the reader rejected the cell.
 */
#include "services/import_cells.h"

#include <QTimeZone>
#include <limits>
#include <gtest/gtest.h>

using namespace import_cells;
using Kind = XlsxCell::Kind;

namespace {

XlsxCell text(const QString& t) { return XlsxCell{Kind::Text, t}; }
XlsxCell whole(qint64 v)
{
    XlsxCell c{Kind::Whole};
    c.whole = v;
    return c;
}
XlsxCell real(double v)
{
    XlsxCell c{Kind::Real};
    c.real = v;
    return c;
}
// A midnight UTC date, so its text form ends in T00:00:00.000Z with no zone shift.
XlsxCell date(int y, int m, int d, Kind kind = Kind::Date)
{
    XlsxCell c{kind};
    c.dateTime = QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
    return c;
}
XlsxRow rowWith(int position, std::optional<XlsxCell> cell)
{
    // The row has position + 1 slots, all empty except the last, so any read past it is a read
    // beyond a short row.
    XlsxRow r(size_t(position) + 1);
    r[size_t(position)] = std::move(cell);
    return r;
}

} // namespace

TEST(ImportCells, StrTrimsTheTextFormAndToleratesShortRows)
{
    EXPECT_EQ(_str(rowWith(1, text("  Rent  ")), 1), "Rent");
    // Non-text cells go through their text form, so the real 12 gives "12.0".
    EXPECT_EQ(_str(rowWith(1, real(12)), 1), "12.0");
    EXPECT_EQ(_str(rowWith(1, date(2025, 3, 5)), 1), "2025-03-05T00:00:00.000Z");
    // Position 5 is past the two-slot row, and the result is empty text rather than a failure.
    EXPECT_EQ(_str(rowWith(1, text("x")), 5), "");
    EXPECT_EQ(_str(rowWith(1, std::nullopt), 1), "");
}

TEST(ImportCells, SafeDateStrTakesRealCalendarDatesAndNothingElse)
{
    XlsxCell farSerial = real(2958466);
    farSerial.dateStyled = true;
    XlsxCell error{Kind::Error, "#N/A"};
    // Day comes before month in slashed or dashed dates, and a four-digit year is required. Dots
    // are accepted only when the day comes first. Empty or missing cells give "", while anything
    // else that is not a real date gives std::nullopt.
    const std::pair<std::optional<XlsxCell>, std::optional<QString>> cases[] = {
        {date(2025, 3, 5), "2025-03-05"},
        {date(2025, 3, 5, Kind::DateTime), "2025-03-05"},
        {text("2025-03-05T23:30:00.000+05:30"), "2025-03-05"}, // the date as written, no zone shift
        {text("5/3/2025"), "2025-03-05"},                      // day/month/year
        {text("15/11/2024"), "2024-11-15"},
        {text("2024/12/31"), "2024-12-31"}, // year first
        {text("31.12.2024"), "2024-12-31"},
        {text("1-4-2024"), "2024-04-01"},
        {text("2024-4-1"), "2024-04-01"}, // ISO without the zeros
        {text(" 2026-04-01 "), "2026-04-01"},
        {text("2024-02-29"), "2024-02-29"},
        {text(""), ""},
        {std::nullopt, ""},
        // Not dates: each becomes a row error naming the text.
        {text("12/31/2024"), std::nullopt}, // month first: no month 31
        {text("2023-02-29"), std::nullopt},
        {text("2024-13-45"), std::nullopt},
        {text("yesterday"), std::nullopt},
        {text("5/3"), std::nullopt},
        {text("5/3/25"), std::nullopt},
        {text("2024-12-31x"), std::nullopt},
        {text("2024-12/31"), std::nullopt}, // one separator throughout
        {text("2024.12.31"), std::nullopt}, // dots only day first
        {text("-2024-12-31"), std::nullopt},
        {text("0999-01-01"), std::nullopt},
        {date(1899, 12, 31), std::nullopt}, // a serial before 1900
        {farSerial, std::nullopt},          // a date-styled serial beyond 9999
        {whole(45721), std::nullopt},       // a serial without a date format
        {error, std::nullopt},
    };
    for (const auto& [c, expected] : cases) {
        SCOPED_TRACE(c ? c->textForm().toStdString() : "(none)");
        EXPECT_EQ(_safeDateStr(rowWith(3, c)), expected);
    }
}

TEST(ImportCells, SafePhoneStr)
{
    // Zero, "null" and blank cells mean no phone. A real is rounded to a whole number, so
    // 5550100.6 gives "5550101". Leading zeros and a leading plus are dropped.
    const std::pair<std::optional<XlsxCell>, std::optional<QString>> cases[] = {
        {whole(5550100), "5550100"},
        {real(5550100.0), "5550100"},
        {real(5550100.6), "5550101"},
        {text("055 501 00"), "055 501 00"},
        {text("05550100"), "5550100"},
        {text("+15550100"), "15550100"},
        {text("1e300"), "1e300"}, // beyond a whole number: kept as typed
        {real(1e20), "100000000000000000000.0"},
        {text("-1e19"), "-1e19"},
        {whole(0), std::nullopt},
        {real(0), std::nullopt},
        {text("0"), std::nullopt},
        {text("null"), std::nullopt},
        {text("  "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(_safePhoneStr(rowWith(4, c)), expected) << expected.value_or("(none)").toStdString();
}

TEST(ImportCells, SafeDoubleReadsNumbersAndGroupedNumbersAndNothingElse)
{
    XlsxCell truth{Kind::Bool};
    truth.boolean = true;
    // Commas count only as grouping with three digits after each one, as in 1,250.00 or
    // 12,50,000.5. Malformed groups such as "12,5" are rejected. Empty or missing cells read as 0,
    // but text, booleans, errors, dates and infinity are rejected.
    const std::pair<std::optional<XlsxCell>, std::optional<double>> cases[] = {
        {real(250.5), 250.5},
        {whole(1500), 1500},
        {text(" 99.99 "), 99.99},
        {text("1,250.00"), 1250},
        {text("-12,50,000.5"), -1250000.5},
        {text("1,234,567"), 1234567},
        {std::nullopt, 0},
        {text(""), 0},
        {text("12,5"), std::nullopt},
        {text("1,25"), std::nullopt},
        {text("1,,250"), std::nullopt},
        {text("NaN"), std::nullopt},
        {text("twelve"), std::nullopt},
        {truth, std::nullopt},
        {XlsxCell{Kind::Error, "#DIV/0!"}, std::nullopt},
        {date(2025, 3, 5), std::nullopt},
        {real(std::numeric_limits<double>::infinity()), std::nullopt},
    };
    for (const auto& [c, expected] : cases) {
        SCOPED_TRACE(c ? c->textForm().toStdString() : "(none)");
        EXPECT_EQ(_safeDouble(rowWith(2, c)), expected);
    }
}

TEST(ImportCells, WholeNumbersAreDigitsOnly)
{
    // Only an optional minus and digits are accepted; a decimal point, an exponent or empty text
    // gives std::nullopt.
    EXPECT_EQ(wholeNumber("42"), 42);
    EXPECT_EQ(wholeNumber("-5"), -5);
    EXPECT_EQ(wholeNumber("12.0"), std::nullopt);
    EXPECT_EQ(wholeNumber("1e3"), std::nullopt);
    EXPECT_EQ(wholeNumber("x"), std::nullopt);
    EXPECT_EQ(wholeNumber(""), std::nullopt);
}
