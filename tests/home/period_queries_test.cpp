// Every query that reads one period finds its vouchers through the date index: a book of ten
// years must cost the year the treasurer works in, not the ten.
#include "books/queries.h"
#include "database/app_database.h"
#include "database/sql.h"
#include "services/period_ledger.h"
#include "services/period_totals.h"
#include "services/report_builders.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct PeriodQuery {
    QString name;
    QString text;
    bool inIndexOrder; // the index gives the rows in the query's order: no sort of the period
};

std::vector<PeriodQuery> periodQueries()
{
    std::vector<PeriodQuery> out = {
        {QStringLiteral("home and browser reload"), periodLedgerQuery(), true},
        {QStringLiteral("totals"), periodTotalsQuery(), true},
    };
    for (const auto& q : report_builders::periodQueries())
        out.push_back({q.reports, q.text, false});
    return out;
}

TEST(PeriodQueries, EveryPeriodQueryReadsThroughTheDateIndex)
{
    auto db = testing_support::emptyDatabase();
    const auto queries = periodQueries();
    ASSERT_GE(queries.size(), 8u);
    db->runSync([&](Sql& sql) {
        for (const PeriodQuery& q : queries) {
            const QStringList plan =
                sql.queryPlan(q.text, {QStringLiteral("2026-04-01"), QStringLiteral("2027-03-31")});
            const QString shown = plan.join(QStringLiteral(" | "));
            EXPECT_TRUE(
                shown.contains(QLatin1String("SEARCH t USING INDEX transactions_by_date")) ||
                shown.contains(
                    QLatin1String("SEARCH transactions USING INDEX transactions_by_date")))
                << q.name.toStdString() << ": " << shown.toStdString();
            static const QRegularExpression wholeBook(QStringLiteral("^SCAN (t|transactions)\\b"));
            for (const QString& line : plan) {
                EXPECT_FALSE(wholeBook.match(line).hasMatch())
                    << q.name.toStdString() << ": " << shown.toStdString();
            }
            if (q.inIndexOrder) {
                EXPECT_FALSE(shown.contains(QLatin1String("TEMP B-TREE")))
                    << q.name.toStdString() << ": " << shown.toStdString();
            }
        }
    });
}

// The entry form's question before each save, whether the number is taken already, goes
// straight to the vouchers of that number, however many the books hold.
TEST(PeriodQueries, TheNumberCheckReadsThroughTheVoucherNumberIndex)
{
    auto db = testing_support::emptyDatabase();
    db->runSync([&](Sql& sql) {
        const QString shown =
            sql.queryPlan(books::queries::voucherNoTakenQuery(),
                          {QStringLiteral("R001"), QStringLiteral("Income"), QStringLiteral("x")})
                .join(QStringLiteral(" | "));
        EXPECT_TRUE(shown.contains(QLatin1String("USING INDEX transactions_by_voucher_no")))
            << shown.toStdString();
    });
}

} // namespace
