/*
 * Tests the GlobalSettings value type and its ISO helpers. defaultSettings derives the accounting
 * period from the current clock as the 1 April to 31 March financial year containing today.
 * copyWith replaces only the fields it is given. The format methods group digits the Indian or
 * international way, round to whole units or to two decimals, apply the date pattern with
 * fallbacks, and judge period membership. isoDateTimeText and parseIsoDateTime write and read the
 * stored date-time texts. Tests whose results depend on today create a PinnedClock before calling
 * defaultSettings, and that clock is released when it leaves scope.
 */
#include "platform/clock.h"
#include "providers/global_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pins today's date for the default accounting period.
class PinnedClock {
public:
    // Installs the fixed clock for the lifetime of this object.
    explicit PinnedClock(QDateTime at)
        : m_clock(std::move(at)) {
        Clock::setCurrent(&m_clock);
    }
    // Resets the process-wide clock so it does not point at m_clock after destruction.
    ~PinnedClock() { Clock::setCurrent(nullptr); }

private:
    FixedClock m_clock;
};

QDateTime midnight(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}

// The clock is pinned only while the defaults are built; the returned settings already hold their
// period, so releasing the clock on return does not alter them.
GlobalSettings settingsWith(const QString& sep, const QString& symbol) {
    PinnedClock clock(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    return GlobalSettings::defaultSettings().copyWith(
        {.currencySymbol = symbol, .thousandsSep = sep});
}

// The period starts on 1 April of today's year when today is on or after 1 April, otherwise on 1
// April of the year before. For example, 1 January 2026 gives 2025-04-01 .. 2026-03-31, and 1
// April 2026 at 00:00 already opens 2026-04-01 .. 2027-03-31.
TEST(GlobalSettingsDefaults, PeriodIsTheFinancialYearOfToday) {
    struct Case {
        QDateTime today;
        QDate start, end;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 15), QTime(9, 0)), QDate(2025, 4, 1), QDate(2026, 3, 31)},
        {QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDate(2026, 4, 1), QDate(2027, 3, 31)},
        {QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), QDate(2025, 4, 1), QDate(2026, 3, 31)},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDate(2025, 4, 1), QDate(2026, 3, 31)},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 0)), QDate(2026, 4, 1), QDate(2027, 3, 31)},
        {QDateTime(QDate(2024, 2, 29), QTime(12, 0)), QDate(2023, 4, 1), QDate(2024, 3, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        PinnedClock clock(c.today);
        const GlobalSettings s = GlobalSettings::defaultSettings();
        // Both ends are local midnights: the end is the start of 31 March, not its last moment.
        EXPECT_EQ(s.periodStart, c.start.startOfDay());
        EXPECT_EQ(s.periodEnd, c.end.startOfDay());
        // Local time rather than UTC, so the ends compare equal to values built with startOfDay().
        EXPECT_EQ(s.periodStart.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(s.periodEnd.time(), QTime(0, 0));
        // The text forms hold the ISO date only, such as "2025-04-01", without the time part used
        // in storage.
        EXPECT_EQ(s.periodStartText(), c.start.toString(Qt::ISODate));
        EXPECT_EQ(s.periodEndText(), c.end.toString(Qt::ISODate));
    }
}

// No clock is pinned here because only the text fields are checked, not the period.
TEST(GlobalSettingsDefaults, TextFields) {
    const GlobalSettings s = GlobalSettings::defaultSettings();
    EXPECT_EQ(s.orgName, QStringLiteral("My Organization"));
    EXPECT_EQ(s.dateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(s.currencySymbol, QStringLiteral("₹"));
    EXPECT_EQ(s.thousandsSep, QStringLiteral("indian"));
}

TEST(GlobalSettingsCopyWith, ReplacesOnlyTheGivenFields) {
    PinnedClock clock(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    const GlobalSettings base = GlobalSettings::defaultSettings();
    const QDateTime otherStart = midnight(2024, 1, 1);
    const QDateTime otherEnd = midnight(2024, 12, 31);

    // An empty set of changes yields a record equal to the original.
    EXPECT_EQ(base.copyWith({}), base);

    struct Case {
        const char* name;
        GlobalSettings::Changes changes;
        GlobalSettings expected;
    };
    // Copies base and applies one edit, giving the expected record with a single field changed.
    auto with = [&](auto change) {
        GlobalSettings e = base;
        change(e);
        return e;
    };
    const Case cases[] = {
        {"orgName", {.orgName = QStringLiteral("Hope Trust")}, with([](auto& e) {
             e.orgName = "Hope Trust";
         })},
        {"empty orgName", {.orgName = QString()}, with([](auto& e) { e.orgName = QString(); })},
        {"dateFormat", {.dateFormat = QStringLiteral("yyyy-MM-dd")}, with([](auto& e) {
             e.dateFormat = "yyyy-MM-dd";
         })},
        {"currencySymbol", {.currencySymbol = QStringLiteral("$")}, with([](auto& e) {
             e.currencySymbol = "$";
         })},
        {"thousandsSep", {.thousandsSep = QStringLiteral("international")}, with([](auto& e) {
             e.thousandsSep = "international";
         })},
        {"periodStart", {.periodStart = otherStart}, with([&](auto& e) {
             e.periodStart = otherStart;
         })},
        {"periodEnd", {.periodEnd = otherEnd}, with([&](auto& e) { e.periodEnd = otherEnd; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlobalSettings copy = base.copyWith(c.changes);
        EXPECT_EQ(copy, c.expected);
    }
    // The record it was copied from is untouched.
    EXPECT_EQ(base, GlobalSettings::defaultSettings());
}

// One table row: grouping and symbol, the input amount, and the expected texts from formatAmount
// and formatCurrency.
struct AmountCase {
    const char* sep;
    const char* symbol;
    double amount;
    const char* amountText;
    const char* currencyText;
};

// Indian grouping keeps the last three digits together and groups the rest in pairs, so
// 12345678901 becomes 901, then 78, 56, 34 and 12, giving "12,34,56,78,901". Rounding happens
// before grouping, so 999.5 becomes 1000 and is written "1,000".
TEST(GlobalSettingsFormat, AmountAndCurrency) {
    const AmountCase cases[] = {
        // Grouping: Indian twos above the last three digits, international threes.
        {"indian", "₹", 1234567, "12,34,567", "₹12,34,567"},
        {"international", "₹", 1234567, "1,234,567", "₹1,234,567"},
        {"international", "$", 1234567, "1,234,567", "$1,234,567"},
        {"indian", "₹", 100000, "1,00,000", "₹1,00,000"},
        {"indian", "₹", 12345678901, "12,34,56,78,901", "₹12,34,56,78,901"},
        {"international", "$", 12345678901, "12,345,678,901", "$12,345,678,901"},
        {"indian", "₹", 999, "999", "₹999"},
        {"indian", "₹", 1000, "1,000", "₹1,000"},
        {"indian", "₹", 0, "0", "₹0"},
        // Whole units, an exact half away from zero.
        {"indian", "₹", 800.4, "800", "₹800"},
        {"indian", "₹", 12.5, "13", "₹13"},
        {"indian", "₹", 12.49, "12", "₹12"},
        {"indian", "₹", 2.5, "3", "₹3"},
        {"indian", "₹", 0.5, "1", "₹1"},
        {"indian", "₹", 999.5, "1,000", "₹1,000"},
        {"international", "$", 1234567.89, "1,234,568", "$1,234,568"},
        // Negative: "-" before everything, the symbol included.
        {"indian", "₹", -800, "-800", "-₹800"},
        {"indian", "₹", -12.5, "-13", "-₹13"},
        {"indian", "₹", -2.5, "-3", "-₹3"},
        {"indian", "₹", -1234.5, "-1,235", "-₹1,235"},
        {"indian", "₹", -1234567, "-12,34,567", "-₹12,34,567"},
        {"international", "$", -1234567, "-1,234,567", "-$1,234,567"},
        // What rounds to zero is written without a sign.
        {"indian", "₹", -0.4, "0", "₹0"},
        {"indian", "₹", -0.0, "0", "₹0"},
        // Any grouping other than exactly "indian" is international.
        {"Indian", "₹", 1234567, "1,234,567", "₹1,234,567"},
        {"", "₹", 1234567, "1,234,567", "₹1,234,567"},
        // The symbol is used exactly as stored, whatever its length.
        {"indian", "Rs. ", 1500, "1,500", "Rs. 1,500"},
        {"international", "USD ", -1500, "-1,500", "-USD 1,500"},
        {"indian", "", 1500, "1,500", "1,500"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sep << " " << c.symbol << " " << c.amount);
        const GlobalSettings s =
            settingsWith(QString::fromUtf8(c.sep), QString::fromUtf8(c.symbol));
        // formatAmount has no symbol; formatCurrency puts the symbol before the digits and the
        // minus sign before the symbol.
        EXPECT_EQ(s.formatAmount(c.amount).toStdString(), c.amountText);
        EXPECT_EQ(s.formatCurrency(c.amount).toStdString(), c.currencyText);
    }
}

// With "Show paise" every amount has two decimals, rounded half away from zero, so a report
// matches a bank passbook to the paisa.
TEST(GlobalSettingsFormat, AmountsWithPaise) {
    // 0.125 rounds up to 0.13. -0.004 rounds to zero and is written without a sign. 999.999
    // carries into a new group as "1,000.00".
    const AmountCase cases[] = {
        {"indian", "₹", 6250.5, "6,250.50", "₹6,250.50"},
        {"indian", "₹", 1234567.891, "12,34,567.89", "₹12,34,567.89"},
        {"international", "$", 1234567, "1,234,567.00", "$1,234,567.00"},
        {"indian", "₹", 0, "0.00", "₹0.00"},
        {"indian", "₹", 0.125, "0.13", "₹0.13"},
        {"indian", "₹", -1234.5, "-1,234.50", "-₹1,234.50"},
        {"indian", "₹", -0.004, "0.00", "₹0.00"},
        {"indian", "₹", 999.999, "1,000.00", "₹1,000.00"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sep << " " << c.amount);
        const GlobalSettings s = settingsWith(QString::fromUtf8(c.sep), QString::fromUtf8(c.symbol))
                                     .copyWith({.showPaise = true});
        EXPECT_EQ(s.formatAmount(c.amount).toStdString(), c.amountText);
        EXPECT_EQ(s.formatCurrency(c.amount).toStdString(), c.currencyText);
    }
}

// Only non-emptiness and the presence of the symbol are checked for NaN and the infinities, not an
// exact text.
TEST(GlobalSettingsFormat, AmountsThatAreNoNumberStillGiveText) {
    const GlobalSettings s = settingsWith(QStringLiteral("indian"), QStringLiteral("₹"));
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(s.formatAmount(v).isEmpty());
        EXPECT_TRUE(s.formatCurrency(v).contains(QStringLiteral("₹")));
    }
}

// pattern becomes dateFormat and text is the input to formatDate; the DateTime test leaves text
// null because its inputs are fixed QDateTime values.
struct DateCase {
    const char* pattern;
    const char* text;
    const char* expected;
};

// Only a strict yyyy-MM-dd date, optionally followed by a time after "T" or a space, is
// reformatted. Unpadded "2026-4-5", trailing characters and impossible dates are returned
// unchanged.
TEST(GlobalSettingsFormat, DateText) {
    const DateCase cases[] = {
        {"dd/MM/yyyy", "2026-04-05", "05/04/2026"},
        {"MM/dd/yyyy", "2026-04-05", "04/05/2026"},
        {"dd-MMM-yyyy", "2026-04-05", "05-Apr-2026"},
        {"yyyy-MM-dd", "2026-04-05", "2026-04-05"},
        // United States English month names, whatever the process locale.
        {"dd-MMM-yyyy", "2026-01-31", "31-Jan-2026"},
        {"dd-MMM-yyyy", "2026-05-01", "01-May-2026"},
        {"dd-MMM-yyyy", "2026-09-30", "30-Sep-2026"},
        {"dd-MMM-yyyy", "2026-12-01", "01-Dec-2026"},
        // Date-times keep their own day, also late in the evening.
        {"dd/MM/yyyy", "2026-04-05T23:30:00", "05/04/2026"},
        {"dd/MM/yyyy", "2026-04-05T00:00:00.000", "05/04/2026"},
        {"dd/MM/yyyy", "2026-04-05 18:45", "05/04/2026"},
        // Not a date: the text comes back unchanged.
        {"dd/MM/yyyy", "", ""},
        {"dd/MM/yyyy", "hello", "hello"},
        {"dd/MM/yyyy", "05/04/2026", "05/04/2026"},
        {"dd/MM/yyyy", "2026-13-01", "2026-13-01"},
        {"dd/MM/yyyy", "2026-02-30", "2026-02-30"},
        {"dd/MM/yyyy", "2026-4-5", "2026-4-5"},
        {"dd/MM/yyyy", "2026-04-05x", "2026-04-05x"},
        // A pattern that cannot be applied leaves the text as it was.
        {"", "2026-04-05", "2026-04-05"},
        {"tt/MM/yyyy", "2026-04-05", "2026-04-05"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " " << c.text);
        GlobalSettings s = GlobalSettings::defaultSettings().copyWith(
            {.dateFormat = QString::fromUtf8(c.pattern)});
        EXPECT_EQ(s.formatDate(QString::fromUtf8(c.text)).toStdString(), c.expected);
    }
}

// Midnight and one second before the next midnight must give the same day. Unlike formatDate, an
// unusable pattern here falls back to the ISO date rather than echoing an input.
TEST(GlobalSettingsFormat, DateTime) {
    const QDateTime endOfDay(QDate(2026, 4, 5), QTime(23, 59, 59));
    const DateCase cases[] = {
        {"dd/MM/yyyy", nullptr, "05/04/2026"},
        {"MM/dd/yyyy", nullptr, "04/05/2026"},
        {"dd-MMM-yyyy", nullptr, "05-Apr-2026"},
        {"yyyy-MM-dd", nullptr, "2026-04-05"},
        // A pattern that cannot be applied falls back to the ISO date.
        {"tt/MM/yyyy", nullptr, "2026-04-05"},
        {"dd/MM/yyyy ppp", nullptr, "2026-04-05"},
        {"", nullptr, "2026-04-05"},
        {"  ", nullptr, "2026-04-05"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        GlobalSettings s = GlobalSettings::defaultSettings().copyWith(
            {.dateFormat = QString::fromUtf8(c.pattern)});
        EXPECT_EQ(s.formatDateTime(midnight(2026, 4, 5)).toStdString(), c.expected);
        // A late-evening time must not roll the shown date over to the next day.
        EXPECT_EQ(s.formatDateTime(endOfDay).toStdString(), c.expected);
    }
}

// Both ends count, but the end is a midnight, so on 31 March only that exact moment is inside;
// "2026-03-31T12:00:00" lies after it. Text that does not parse is treated as inside.
TEST(GlobalSettingsPeriod, IsWithinPeriodCountsBothEnds) {
    PinnedClock clock(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    const GlobalSettings s = GlobalSettings::defaultSettings(); // 2025-04-01 .. 2026-03-31
    struct Case {
        const char* text;
        bool inside;
    };
    const Case cases[] = {
        {"2025-04-01", true},
        {"2026-03-31", true},
        {"2025-10-15", true},
        {"2025-03-31", false},
        {"2026-04-01", false},
        {"2024-12-25", false},
        {"2025-04-01T00:00:00.000", true},
        {"2026-03-31T00:00:00", true},
        // Moments are compared: later on the end day is past the period's end.
        {"2026-03-31T12:00:00", false},
        {"2025-03-31T23:59:59", false},
        // Text that is no date cannot be judged, so it is let through.
        {"", true},
        {"   ", true},
        {"not a date", true},
        {"2025-02-30", true},
        {"31/03/2027", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.isWithinPeriod(QString::fromUtf8(c.text)), c.inside);
    }
}

TEST(GlobalSettingsPeriod, IsWithinAChosenPeriod) {
    // A one-day period whose start and end are the same midnight.
    const GlobalSettings s = GlobalSettings::defaultSettings().copyWith(
        {.periodStart = midnight(2024, 1, 1), .periodEnd = midnight(2024, 1, 1)});
    EXPECT_TRUE(s.isWithinPeriod(QStringLiteral("2024-01-01")));
    EXPECT_FALSE(s.isWithinPeriod(QStringLiteral("2023-12-31")));
    EXPECT_FALSE(s.isWithinPeriod(QStringLiteral("2024-01-02")));
}

// Milliseconds are always written with three digits, so 42 ms becomes ".042".
TEST(GlobalSettingsText, IsoDateTimeRoundTrip) {
    EXPECT_EQ(isoDateTimeText(midnight(2025, 4, 1)), QStringLiteral("2025-04-01T00:00:00.000"));
    EXPECT_EQ(isoDateTimeText(QDateTime(QDate(2026, 3, 31), QTime(13, 5, 7, 42))),
              QStringLiteral("2026-03-31T13:05:07.042"));

    struct Case {
        const char* text;
        QDateTime expected; // invalid = does not parse
    };
    const Case cases[] = {
        {"2025-04-01", midnight(2025, 4, 1)},
        {"2025-04-01T00:00:00.000", midnight(2025, 4, 1)},
        {"2025-04-01T10:20:30", QDateTime(QDate(2025, 4, 1), QTime(10, 20, 30))},
        {"2025-04-01T10:20", QDateTime(QDate(2025, 4, 1), QTime(10, 20))},
        {"2025-04-01 10:20:30.500", QDateTime(QDate(2025, 4, 1), QTime(10, 20, 30, 500))},
        {"", QDateTime()},
        {"2025", QDateTime()},
        {"2025-04", QDateTime()},
        {"2025-04-31", QDateTime()},
        {"01/04/2025", QDateTime()},
        {"2025-04-01T25:00:00", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime parsed = parseIsoDateTime(QString::fromUtf8(c.text));
        // Validity is compared for every case; the exact value is checked only where parsing
        // should succeed.
        EXPECT_EQ(parsed.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(parsed, c.expected);
        }
    }
    // A zone suffix names the same moment.
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2025-04-01T10:00:00Z")),
              QDateTime(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC));
}

} // namespace
