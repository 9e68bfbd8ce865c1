// Runs in a zone whose clocks jumped from 00:00 to 01:00 on 4 November 2018 (see CMakeLists.txt),
// where a voucher date's midnight does not exist, and with a German process locale.
#include "platform/preferences_store.h"
#include "providers/global_settings_notifier.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

const QDate kGapDay(2018, 11, 4);

TEST(SettingsAcrossAMissingMidnight, DatesKeepTheirDay) {
    ASSERT_EQ(kGapDay.startOfDay().time(), QTime(1, 0)) << "the test zone is not in effect";

    const GlobalSettings s = GlobalSettings::defaultSettings().copyWith(
        {.periodStart = kGapDay.startOfDay(), .periodEnd = QDate(2019, 3, 31).startOfDay()});
    EXPECT_EQ(s.periodStartText(), QStringLiteral("2018-11-04"));
    EXPECT_EQ(s.formatDate(QStringLiteral("2018-11-04")), QStringLiteral("04/11/2018"));
    EXPECT_EQ(s.formatDateTime(s.periodStart), QStringLiteral("04/11/2018"));
    EXPECT_TRUE(s.isWithinPeriod(QStringLiteral("2018-11-04")));
    EXPECT_FALSE(s.isWithinPeriod(QStringLiteral("2018-11-03")));
    EXPECT_TRUE(parseIsoDateTime(QStringLiteral("2018-11-04")).isValid());
    // A text with a zone is shown on its own day, not on the local one (here the evening before).
    EXPECT_EQ(s.formatDate(QStringLiteral("2018-12-05T01:30:00Z")), QStringLiteral("05/12/2018"));
    EXPECT_EQ(s.formatDate(QStringLiteral("2018-12-05T01:30:00+00:00")),
              QStringLiteral("05/12/2018"));

    MemoryPreferencesStore store;
    GlobalSettingsNotifier notifier(store);
    notifier.build();
    notifier.save(s);
    GlobalSettingsNotifier reloaded(store);
    EXPECT_EQ(reloaded.build(), s);

    // A period stored as a date alone starts when that day starts.
    store.values[QStringLiteral("period_start")] = QStringLiteral("2018-11-04");
    GlobalSettingsNotifier dateOnly(store);
    EXPECT_EQ(dateOnly.build().periodStart, kGapDay.startOfDay());
}

TEST(SettingsInAnotherLocale, MonthNamesAndGroupingStayAsChosen) {
    ASSERT_STREQ(icu::Locale::getDefault().getLanguage(), "de")
        << "the test locale is not in effect";
    const GlobalSettings s =
        GlobalSettings::defaultSettings().copyWith({.dateFormat = QStringLiteral("dd-MMM-yyyy")});
    EXPECT_EQ(s.formatDate(QStringLiteral("2026-03-05")), QStringLiteral("05-Mar-2026"));
    EXPECT_EQ(s.formatDate(QStringLiteral("2026-10-05")), QStringLiteral("05-Oct-2026"));
    EXPECT_EQ(s.formatDate(QStringLiteral("2026-12-05")), QStringLiteral("05-Dec-2026"));
    EXPECT_EQ(s.formatCurrency(1234567.5), QStringLiteral("₹12,34,568"));
    EXPECT_EQ(
        s.copyWith({.thousandsSep = QStringLiteral("international")}).formatAmount(-1234567.5),
        QStringLiteral("-1,234,568"));
}

} // namespace
