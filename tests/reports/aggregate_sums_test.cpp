// The sums of the reports that print no voucher, read by SQL aggregates, against the same
// vouchers added one by one in entry order: equal to the last bit, also when SQLite's sort of a
// long period spills to temporary files.
#include "report_fixture.h"

#include "database/sql.h"
#include "services/report_builders.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace report_testing;

namespace {

const QString kStart = QStringLiteral("2026-04-01");
const QString kEnd = QStringLiteral("2027-03-31");

// Amounts whose sums depend on the order they are added in.
constexpr double kAmounts[] = {0.1, 0.2, 0.3, 0.7, 1.1, 2.675, 12345.67, 1e-3, 99999.99, 0.05};

class AggregateSums : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        db = AppDatabase::file(dir->filePath(QStringLiteral("books.db")));
        write(*db, [](LedgerWriter& w) {
            w.head(QStringLiteral("in"), QStringLiteral("Donation"), QStringLiteral("Income"));
            w.head(QStringLiteral("in2"), QStringLiteral("Offering"), QStringLiteral("Income"));
            w.head(QStringLiteral("out"), QStringLiteral("Rent"), QStringLiteral("Expense"));
            w.region(QStringLiteral("r1"), QStringLiteral("North"), QStringLiteral("N"));
            w.region(QStringLiteral("r2"), QStringLiteral("South"), QStringLiteral("S"));
            // A donor of an unknown region, vouchers of a gone head and of a gone donor.
            w.foreignKeys(false);
            w.donor(QStringLiteral("d1"), 1, QStringLiteral("Ann"), std::nullopt,
                    QStringLiteral("N"));
            w.donor(QStringLiteral("d2"), 2, QStringLiteral("Ben"), std::nullopt,
                    QStringLiteral("S"));
            w.donor(QStringLiteral("d3"), 3, QStringLiteral("Cal"), std::nullopt,
                    QStringLiteral("ZZ"));
            w.donor(QStringLiteral("d4"), 4, QStringLiteral("Dee"));
            const QString heads[] = {QStringLiteral("in"), QStringLiteral("in2"),
                                     QStringLiteral("out"), QStringLiteral("gone")};
            const QString members[] = {QStringLiteral("d1"), QStringLiteral("d2"),
                                       QStringLiteral("d3"), QStringLiteral("d4"),
                                       QStringLiteral("nobody")};
            // Entered out of date order, some outside the period and a few with a date text no
            // month of the period names.
            std::mt19937 rng(7);
            const QDate first(2026, 1, 1);
            for (int i = 0; i < 6000; ++i) {
                QString date = first.addDays(int(rng() % 500)).toString(Qt::ISODate);
                if (i % 997 == 0)
                    date = QStringLiteral("2026-04x");
                std::optional<QString> member;
                if (rng() % 3 != 0)
                    member = members[rng() % 5];
                w.voucher(QStringLiteral("v%1").arg(i), heads[rng() % 4],
                          kAmounts[rng() % std::size(kAmounts)], date, QString::number(i), member);
            }
            w.foreignKeys(true);
        });
    }
    static void TearDownTestSuite()
    {
        db.reset();
        delete dir;
    }

    // The period's vouchers as they were entered, with the aggregates' sorts given `cacheKib`.
    std::vector<Transaction> entered(int cacheKib)
    {
        return db->runSync([cacheKib](Sql& sql) {
            sql.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKib));
            return sql.select<Transaction>(QStringLiteral("WHERE transaction_date >= ? AND "
                                                          "transaction_date <= ? ORDER BY rowid"),
                                           {kStart, kEnd});
        });
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline std::shared_ptr<AppDatabase> db;
};

TEST_P(AggregateSums, EqualTheVouchersAddedOneByOneInEntryOrder)
{
    const std::vector<Transaction> vouchers = entered(GetParam());
    const std::vector<SqlValue> period{kStart, kEnd};
    const auto [heads, regions, donors] = db->runSync([](Sql& sql) {
        return std::tuple(sql.select<AccountHead>(), sql.select<Region>(), sql.select<Donor>());
    });

    // By head: every id, the gone head's too.
    HeadTotals byHead, byHeadInDateOrder;
    for (const Transaction& v : vouchers)
        byHead[v.headId] += v.amount;
    std::vector<Transaction> byDate = vouchers;
    std::stable_sort(byDate.begin(), byDate.end(), [](const auto& a, const auto& b) {
        return a.transactionDate < b.transactionDate;
    });
    for (const Transaction& v : byDate)
        byHeadInDateOrder[v.headId] += v.amount;
    ASSERT_NE(byHead, byHeadInDateOrder) << "the fixture must tell the orders apart";
    EXPECT_EQ(db->runSync([&](Sql& sql) { return report_builders::sumByHead(sql, period); }),
              byHead);

    // By month.
    const auto months =
        db->runSync([&](Sql& sql) { return report_builders::sumByMonth(sql, period); });
    const auto fromSums = computeMonthlyOverview(QDate(2026, 4, 1), QDate(2027, 3, 31), months);
    const auto fromVouchers =
        computeMonthlyOverview(QDate(2026, 4, 1), QDate(2027, 3, 31), heads, vouchers);
    ASSERT_EQ(fromSums.months.size(), fromVouchers.months.size());
    for (size_t i = 0; i < fromSums.months.size(); ++i) {
        EXPECT_EQ(fromSums.months[i].income, fromVouchers.months[i].income) << i;
        EXPECT_EQ(fromSums.months[i].expense, fromVouchers.months[i].expense) << i;
        EXPECT_EQ(fromSums.months[i].runningBalance, fromVouchers.months[i].runningBalance) << i;
    }
    EXPECT_EQ(fromSums.income, fromVouchers.income);
    EXPECT_EQ(fromSums.expense, fromVouchers.expense);

    // By region, unknown codes included.
    const auto regionSums =
        db->runSync([&](Sql& sql) { return report_builders::sumByRegion(sql, period); });
    const auto regionFigures = computeRegionSummary(regions, donors, vouchers);
    EXPECT_EQ(regionSums, regionFigures.totalsByCode);
    EXPECT_EQ(computeRegionSummary(regions, regionSums).grandTotal, regionFigures.grandTotal);

    // By region and head, heads in the order their first voucher was met.
    const auto regionHeads =
        db->runSync([&](Sql& sql) { return report_builders::sumByRegionAndHead(sql, period); });
    const auto fromRegionSums = computeRegionAccountSummary(regions, heads, regionHeads);
    const auto fromRegionVouchers = computeRegionAccountSummary(regions, heads, donors, vouchers);
    ASSERT_EQ(fromRegionSums.sections.size(), fromRegionVouchers.sections.size());
    for (size_t s = 0; s < fromRegionSums.sections.size(); ++s) {
        const auto& a = fromRegionSums.sections[s];
        const auto& b = fromRegionVouchers.sections[s];
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (size_t r = 0; r < a.rows.size(); ++r) {
            EXPECT_EQ(a.rows[r].headName, b.rows[r].headName);
            EXPECT_EQ(a.rows[r].rowIndex, b.rows[r].rowIndex);
            EXPECT_EQ(a.rows[r].regionLabel, b.rows[r].regionLabel);
            EXPECT_EQ(a.rows[r].total, b.rows[r].total);
        }
        EXPECT_EQ(a.total, b.total);
    }
    EXPECT_EQ(fromRegionSums.grandTotal, fromRegionVouchers.grandTotal);
}

// SQLite's usual cache, and one so small that every sort goes through temporary files.
INSTANTIATE_TEST_SUITE_P(SortMemory, AggregateSums, ::testing::Values(2000, 1));

} // namespace
