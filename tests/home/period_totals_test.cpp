// The period's totals summed by SQLite against the home screen's row loader.
#include "database/app_database.h"
#include "providers/global_settings.h"
#include "services/period_ledger.h"
#include "services/period_totals.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One period under test. The name becomes the test's suffix, and income and expense are the exact
// figures both loaders must give.
struct Period {
    const char* name;
    QDate start, end;
    double income, expense;
};

// The book is built once for the whole suite and shared by every period through the static db.
class PeriodTotalsTest : public ::testing::TestWithParam<Period> {
protected:
    static void SetUpTestSuite()
    {
        db = testing_support::emptyDatabase();
        db->runSync([](Sql& sql) {
            sql.insert(AccountHeadsCompanion::insert(QStringLiteral("in"), QStringLiteral("Donations"),
                                                     QStringLiteral("Income")));
            sql.insert(AccountHeadsCompanion::insert(QStringLiteral("out"), QStringLiteral("Rent"),
                                                     QStringLiteral("Expense")));
            // Only the exact word "Income" makes income.
            sql.insert(AccountHeadsCompanion::insert(QStringLiteral("lower"), QStringLiteral("Odd"),
                                                     QStringLiteral("income")));
            // An empty category is, like "income", not the exact "Income", so it counts as
            // expense.
            sql.insert(AccountHeadsCompanion::insert(QStringLiteral("blank"), QStringLiteral("Blank"),
                                                     QString()));
            // Counts the vouchers, giving the ids t1, t2 … and the numbers V1, V2 … in insertion
            // order.
            int n = 0;
            const auto voucher = [&](const QString& head, double amount, const QString& date) {
                ++n;
                sql.insert(TransactionsCompanion::insert(QStringLiteral("t%1").arg(n), head, amount, date,
                                                         QStringLiteral("V%1").arg(n)));
            };
            // The first four vouchers make CategoriesAndBothEnds: 100 of income and 30 + 7 + 5 =
            // 42 of expense, on the period's first and last days.
            voucher(QStringLiteral("in"), 100, QStringLiteral("2025-04-01"));
            voucher(QStringLiteral("out"), 30, QStringLiteral("2025-04-02"));
            voucher(QStringLiteral("lower"), 7, QStringLiteral("2025-04-02"));
            voucher(QStringLiteral("blank"), 5, QStringLiteral("2025-04-03"));
            // Added newest first these give 0.6000000000000001, oldest first 0.6: the sums must
            // come out in the loader's order.
            voucher(QStringLiteral("in"), 0.3, QStringLiteral("2025-05-01"));
            voucher(QStringLiteral("in"), 0.2, QStringLiteral("2025-05-02"));
            voucher(QStringLiteral("in"), 0.1, QStringLiteral("2025-05-02"));
            // Turned off only for the voucher on the head "gone", which no insert creates, and
            // then turned on again.
            sql.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
            voucher(QStringLiteral("gone"), 40, QStringLiteral("2025-06-01"));
            sql.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        });
    }
    static void TearDownTestSuite() { db.reset(); }

    static inline std::shared_ptr<AppDatabase> db;
};

// Checks exact equality against both the ledger and the literal figures, so SQLite's sum must add
// in the loader's order to the last bit.
TEST_P(PeriodTotalsTest, AggregateGivesTheLoadersFiguresToTheLastBit)
{
    const Period& p = GetParam();
    GlobalSettings settings = GlobalSettings::defaultSettings();
    settings.periodStart = p.start.startOfDay();
    settings.periodEnd = p.end.startOfDay();
    const PeriodLedger ledger = db->runSync([settings](Sql& sql) { return loadPeriodLedger(sql, settings); });
    const PeriodTotals totals = db->runSync([settings](Sql& sql) { return loadPeriodTotals(sql, settings); });
    EXPECT_EQ(totals.income, ledger.income);
    EXPECT_EQ(totals.expense, ledger.expense);
    EXPECT_EQ(totals.income, p.income);
    EXPECT_EQ(totals.expense, p.expense);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTotalsTest,
    ::testing::Values(Period{"Empty", QDate(2024, 1, 1), QDate(2024, 12, 31), 0, 0},
                      Period{"CategoriesAndBothEnds", QDate(2025, 4, 1), QDate(2025, 4, 3), 100, 42},
                      Period{"SumOrder", QDate(2025, 5, 1), QDate(2025, 5, 31), 0.1 + 0.2 + 0.3, 0},
                      Period{"MissingHeadIsIncome", QDate(2025, 6, 1), QDate(2025, 6, 1), 40, 0},
                      Period{"Whole", QDate(2025, 1, 1), QDate(2025, 12, 31), 100 + (0.1 + 0.2 + 0.3) + 40, 42}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
