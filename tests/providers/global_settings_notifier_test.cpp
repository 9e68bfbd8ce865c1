/*
 * Exercises GlobalSettingsNotifier, which loads GlobalSettings from a preferences store, publishes
 * them through its changed signal and writes them back. Each test pins the clock in SetUp so the
 * defaults resolve to a fixed financial year. It then builds a notifier over an in-memory store,
 * calls build() to load, and may then call save() or updatePeriod(). Finally it checks the stored
 * values, the key order recorded in writes, value() and current(), and how often changed fired.
 * The cases show that loading only reads and that saving writes seven keys in a fixed order before
 * emitting. They also show that a refused write keeps the old settings and emits nothing.
 */
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "providers/global_settings_notifier.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// The order in which save and updatePeriod write the keys; the refused-write test compares a
// prefix of this list.
const QStringList kKeysInOrder = {"org_name",     "date_format", "currency_symbol", "thousands_sep",
                                  "period_start", "period_end",  "show_paise"};

// Local midnight of the given day, the value a date-only or midnight period text is expected to
// load as.
QDateTime midnight(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}

// A preferences store that refuses writes from the n-th one on, as a full disk would.
class RefusingStore : public MemoryPreferencesStore {
public:
    // With 3, the first three writes (org_name, date_format, currency_symbol) go through and the
    // fourth throws.
    int refuseFrom = 0; // 0-based index of the first refused write
    void set(const QString& key, const QString& value) override {
        // Post-increment compares the old count, so refuseFrom 0 throws on the very first call; a
        // refused key never reaches the base store, so its writes list holds only accepted keys.
        if (attempts++ >= refuseFrom)
            throw std::runtime_error("The preferences could not be saved.");
        MemoryPreferencesStore::set(key, value);
    }
    int attempts = 0;
};

class GlobalSettingsNotifierTest : public ::testing::Test {
protected:
    // Loading on 15 March 2026: the default period is 2025-04-01 .. 2026-03-31.
    void SetUp() override { Clock::setCurrent(&clock); }
    // Clears the process-wide clock so later tests do not read this fixture's clock after it is
    // destroyed.
    void TearDown() override { Clock::setCurrent(nullptr); }

    GlobalSettings defaults() const { return GlobalSettings::defaultSettings(); }

    FixedClock clock{QDateTime(QDate(2026, 3, 15), QTime(11, 0))};
    MemoryPreferencesStore store;
};

// Each case stores some raw texts and lists only the fields expected to differ from the defaults;
// every other field must come out as its default.
TEST_F(GlobalSettingsNotifierTest, Load) {
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        GlobalSettings::Changes expectedChanges; // applied to the defaults
    };
    const Case cases[] = {
        {"nothing stored", {}, {}},
        {"every key",
         {{"org_name", "Hope Trust"},
          {"date_format", "dd-MMM-yyyy"},
          {"currency_symbol", "$"},
          {"thousands_sep", "international"},
          {"period_start", "2024-07-01T00:00:00.000"},
          {"period_end", "2025-06-30T00:00:00.000"},
          {"show_paise", "true"}},
         {.orgName = QStringLiteral("Hope Trust"),
          .dateFormat = QStringLiteral("dd-MMM-yyyy"),
          .currencySymbol = QStringLiteral("$"),
          .thousandsSep = QStringLiteral("international"),
          .periodStart = midnight(2024, 7, 1),
          .periodEnd = midnight(2025, 6, 30),
          .showPaise = true}},
        {"paise only for \"true\"", {{"show_paise", "yes"}}, {}},
        {"empty texts are kept",
         {{"org_name", ""}, {"date_format", ""}, {"currency_symbol", ""}, {"thousands_sep", ""}},
         {.orgName = QString(),
          .dateFormat = QString(),
          .currencySymbol = QString(),
          .thousandsSep = QString()}},
        {"date-only period means local midnight",
         {{"period_start", "2025-04-01"}, {"period_end", "2026-03-31"}},
         {.periodStart = midnight(2025, 4, 1), .periodEnd = midnight(2026, 3, 31)}},
        {"a period with a time of day keeps it",
         {{"period_end", "2026-03-31T18:30:00.000"}},
         {.periodEnd = QDateTime(QDate(2026, 3, 31), QTime(18, 30))}},
        {"unreadable period ends fall back each on their own",
         {{"period_start", "yesterday"}, {"period_end", "2027-03-31T00:00:00.000"}},
         {.periodEnd = midnight(2027, 3, 31)}},
        {"empty period texts fall back", {{"period_start", ""}, {"period_end", ""}}, {}},
        {"impossible dates fall back",
         {{"period_start", "2025-02-30"}, {"period_end", "2026-13-01"}},
         {}},
    };
    // Each case gets a fresh store and notifier, so no loaded state carries from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore prefs;
        prefs.values = c.stored;
        GlobalSettingsNotifier notifier(prefs);
        // Before build() there is no loaded value at all, not a default one.
        EXPECT_FALSE(notifier.value().has_value());
        // The spy is attached after construction, so it counts only what build() emits.
        QSignalSpy changed(&notifier, &GlobalSettingsNotifier::changed);

        const GlobalSettings loaded = notifier.build();

        // For "paise only for \"true\"" the stored "yes" produces no change, so showPaise keeps
        // its default.
        const GlobalSettings expected = defaults().copyWith(c.expectedChanges);
        EXPECT_EQ(loaded, expected);
        ASSERT_TRUE(notifier.value().has_value());
        EXPECT_EQ(*notifier.value(), expected);
        EXPECT_EQ(notifier.current(), expected);
        // build() emits exactly once, even when nothing was stored and the result equals the
        // defaults.
        EXPECT_EQ(changed.count(), 1);
        // Loading never writes: a bad stored text stays until the next save.
        EXPECT_TRUE(prefs.writes.isEmpty());
        // Unreadable texts such as "yesterday" or "2025-02-30" remain in the store exactly as they
        // were.
        EXPECT_EQ(prefs.values, c.stored);
    }
}

// current() falls back to the defaults while nothing is loaded, ignoring what the store already
// holds.
TEST_F(GlobalSettingsNotifierTest, CurrentIsTheDefaultsBeforeLoading) {
    store.values = {{"org_name", "Hope Trust"}};
    GlobalSettingsNotifier notifier(store);
    EXPECT_EQ(notifier.current(), defaults());
}

TEST_F(GlobalSettingsNotifierTest, SaveWritesTheSevenKeysInOrderThenPublishes) {
    GlobalSettingsNotifier notifier(store);
    notifier.build();
    const GlobalSettings next =
        defaults().copyWith({.orgName = QStringLiteral("Hope Trust"),
                             .dateFormat = QStringLiteral("yyyy-MM-dd"),
                             .currencySymbol = QStringLiteral("Rs. "),
                             .thousandsSep = QStringLiteral("international"),
                             .periodStart = midnight(2025, 4, 1),
                             .periodEnd = midnight(2026, 3, 31),
                             .showPaise = true});
    // When watchers hear of the change, every key is already stored.
    std::map<QString, QString> storedAtSignal;
    // Connected after build(), so the lambda captures only the emission from save().
    QObject::connect(&notifier, &GlobalSettingsNotifier::changed,
                     [&] { storedAtSignal = store.values; });

    notifier.save(next);

    // writes records one entry per set call, so seven entries in this order mean each key was
    // written exactly once.
    EXPECT_EQ(store.writes, kKeysInOrder);
    // Period ends are stored as ISO date-times with milliseconds, even though both are midnights.
    const std::map<QString, QString> expected = {
        {"org_name", "Hope Trust"},
        {"date_format", "yyyy-MM-dd"},
        {"currency_symbol", "Rs. "},
        {"thousands_sep", "international"},
        {"period_start", "2025-04-01T00:00:00.000"},
        {"period_end", "2026-03-31T00:00:00.000"},
        {"show_paise", "true"},
    };
    EXPECT_EQ(store.values, expected);
    EXPECT_EQ(storedAtSignal, expected);
    EXPECT_EQ(notifier.current(), next);

    // A later run reads back exactly what was saved.
    GlobalSettingsNotifier reloaded(store);
    // A new notifier over the same store stands in for the next run.
    EXPECT_EQ(reloaded.build(), next);
}

// An empty name and a non-ASCII symbol survive a save and reload; at() would throw if the key were
// missing, so the empty name is stored as a present key.
TEST_F(GlobalSettingsNotifierTest, SaveKeepsEmptyTextsAndUnicodeSymbols) {
    GlobalSettingsNotifier notifier(store);
    notifier.build();
    const GlobalSettings next =
        defaults().copyWith({.orgName = QString(), .currencySymbol = QStringLiteral("₹")});
    notifier.save(next);
    EXPECT_EQ(store.values.at("org_name"), QString());
    EXPECT_EQ(store.values.at("currency_symbol"), QStringLiteral("₹"));
    GlobalSettingsNotifier reloaded(store);
    EXPECT_EQ(reloaded.build(), next);
}

// Changing only the period still rewrites all seven keys, carrying the loaded text fields through
// unchanged.
TEST_F(GlobalSettingsNotifierTest, UpdatePeriodKeepsTheOtherFields) {
    store.values = {{"org_name", "Hope Trust"},
                    {"date_format", "MM/dd/yyyy"},
                    {"currency_symbol", "$"},
                    {"thousands_sep", "international"}};
    GlobalSettingsNotifier notifier(store);
    const GlobalSettings before = notifier.build();
    QSignalSpy changed(&notifier, &GlobalSettingsNotifier::changed);

    notifier.updatePeriod(midnight(2023, 4, 1), midnight(2024, 3, 31));

    const GlobalSettings after = notifier.current();
    EXPECT_EQ(after, before.copyWith({.periodStart = midnight(2023, 4, 1),
                                      .periodEnd = midnight(2024, 3, 31)}));
    EXPECT_EQ(store.writes, kKeysInOrder);
    EXPECT_EQ(store.values.at("org_name"), QStringLiteral("Hope Trust"));
    EXPECT_EQ(store.values.at("date_format"), QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(store.values.at("currency_symbol"), QStringLiteral("$"));
    EXPECT_EQ(store.values.at("thousands_sep"), QStringLiteral("international"));
    EXPECT_EQ(store.values.at("period_start"), QStringLiteral("2023-04-01T00:00:00.000"));
    EXPECT_EQ(store.values.at("period_end"), QStringLiteral("2024-03-31T00:00:00.000"));
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the new settings as its first argument, read back from the spy's
    // QVariant.
    EXPECT_EQ(changed.at(0).at(0).value<GlobalSettings>(), after);
}

// Without build() the other fields come from the defaults computed at the pinned 15 March 2026,
// not from anything in the store.
TEST_F(GlobalSettingsNotifierTest, UpdatePeriodBeforeLoadingStartsFromTheDefaults) {
    GlobalSettingsNotifier notifier(store);
    notifier.updatePeriod(midnight(2023, 4, 1), midnight(2024, 3, 31));
    EXPECT_EQ(notifier.current(), defaults().copyWith({.periodStart = midnight(2023, 4, 1),
                                                       .periodEnd = midnight(2024, 3, 31)}));
    EXPECT_EQ(store.writes, kKeysInOrder);
}

TEST_F(GlobalSettingsNotifierTest, RefusedWriteLeavesTheCurrentSettings) {
    // 0 refuses the first write, while 3 and 5 fail partway, after some keys are already stored.
    for (int refuseFrom : {0, 3, 5}) {
        SCOPED_TRACE(refuseFrom);
        RefusingStore prefs;
        prefs.refuseFrom = refuseFrom;
        GlobalSettingsNotifier notifier(prefs);
        const GlobalSettings before = notifier.build();
        QSignalSpy changed(&notifier, &GlobalSettingsNotifier::changed);

        EXPECT_THROW(notifier.save(before.copyWith({.orgName = QStringLiteral("Hope Trust")})),
                     std::runtime_error);
        // current() stays at the old settings even though some new keys may already be in the
        // store.
        EXPECT_EQ(notifier.current(), before);
        EXPECT_EQ(changed.count(), 0);
        // mid(0, n) is the first n keys; for 5 these are the keys up to and including
        // period_start.
        EXPECT_EQ(prefs.writes, kKeysInOrder.mid(0, refuseFrom));
    }
}

} // namespace
