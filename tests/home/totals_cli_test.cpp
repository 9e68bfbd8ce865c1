/*
 * Checks the totals command end to end: each test runs it through runQuenvale and compares its
 * exit status and printed text. The first test writes a ledger file itself and expects exact rupee
 * strings back. The second passes an impossible date. The third seeds sample data, computes the
 * period ledger in-process and formats it with the default settings, so the command's output must
 * agree with that in-process path.
 */
#include "database/app_database.h"
#include "providers/global_settings.h"
#include "sample_data/sample_data.h"
#include "services/period_ledger.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::CommandRun;
using testing_support::runQuenvale;

TEST(TotalsCommand, PrintsThePeriodFiguresOfTheGivenDatabase)
{
    // The temporary directory holds the database file and is also passed to runQuenvale as its
    // second argument; it is removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    {
        // The database is opened in its own block and closed before the command runs, so its rows
        // are written and this process's handle is released before the command opens the same
        // path.
        auto db = AppDatabase::file(path);
        db->runSync([](Sql& sql) {
            sql.insert(AccountHeadsCompanion::insert(
                QStringLiteral("in"), QStringLiteral("Donations"), QStringLiteral("Income")));
            sql.insert(AccountHeadsCompanion::insert(QStringLiteral("out"), QStringLiteral("Rent"),
                                                     QStringLiteral("Expense")));
            // The period used below runs from 2025-04-01 to 2026-03-31 with both ends inclusive:
            // t1 on the first day and t2 on the last day count, and t3 on the day after does not.
            sql.insert(TransactionsCompanion::insert(QStringLiteral("t1"), QStringLiteral("in"),
                                                     150000, QStringLiteral("2025-04-01"),
                                                     QStringLiteral("1")));
            sql.insert(TransactionsCompanion::insert(QStringLiteral("t2"), QStringLiteral("out"),
                                                     1234.5, QStringLiteral("2026-03-31"),
                                                     QStringLiteral("2")));
            sql.insert(TransactionsCompanion::insert(QStringLiteral("t3"), QStringLiteral("out"),
                                                     999, QStringLiteral("2026-04-01"),
                                                     QStringLiteral("3")));
        });
        db->close();
    }
    const CommandRun r = runQuenvale({QStringLiteral("totals"), QStringLiteral("--database"), path,
                                      QStringLiteral("--from"), QStringLiteral("2025-04-01"),
                                      QStringLiteral("--to"), QStringLiteral("2026-03-31")},
                                     dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Figures are rounded to whole rupees and grouped the Indian way: 150000 prints as 1,50,000,
    // the expense 1234.5 as 1,235, and the balance 150000 - 1234.5 = 148765.5 as 1,48,766.
    EXPECT_EQ(r.out, QStringLiteral("Income: ₹1,50,000\nExpense: ₹1,235\nBalance: ₹1,48,766\n"));

    // A period in which only the expense of 999 lies gives a negative balance.
    const CommandRun later = runQuenvale(
        {QStringLiteral("totals"), QStringLiteral("--database"), path, QStringLiteral("--from"),
         QStringLiteral("2026-04-01"), QStringLiteral("--to"), QStringLiteral("2026-04-30")},
        dir.path());
    // The minus sign comes before the rupee sign, and a period with no income still prints a zero
    // income line.
    EXPECT_EQ(later.out, QStringLiteral("Income: ₹0\nExpense: ₹999\nBalance: -₹999\n"));
}

TEST(TotalsCommand, BadPeriodIsAUsageError)
{
    QTemporaryDir dir;
    // Month 13 makes the --from date invalid, so the command must exit with status 2 and print
    // nothing on standard output.
    const CommandRun r = runQuenvale({QStringLiteral("totals"), QStringLiteral("--database"),
                                      dir.filePath(QStringLiteral("x.db")),
                                      QStringLiteral("--from"), QStringLiteral("2025-13-01"),
                                      QStringLiteral("--to"), QStringLiteral("2026-01-01")},
                                     dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(TotalsCommand, SampleDatabaseFiguresMatchTheHomeScreenLoader)
{
    QTemporaryDir dir;
    auto db = testing_support::emptyDatabase();
    // The sample rows are seeded inside one transaction.
    db->transactionSync([](Sql& sql) { SampleData::seed(sql); });
    GlobalSettings settings = GlobalSettings::defaultSettings();
    // The ledger is built for the same 2026-04-01 to 2026-06-30 period that the command is given
    // below.
    settings.periodStart = QDate(2026, 4, 1).startOfDay();
    settings.periodEnd = QDate(2026, 6, 30).startOfDay();
    const PeriodLedger ledger =
        db->runSync([settings](Sql& sql) { return loadPeriodLedger(sql, settings); });
    // If the period had no sample rows, both sides would print zeros and the comparison would
    // prove nothing.
    ASSERT_FALSE(ledger.empty());

    const CommandRun r = runQuenvale({QStringLiteral("totals"), QStringLiteral("--sample"),
                                      QStringLiteral("--from"), QStringLiteral("2026-04-01"),
                                      QStringLiteral("--to"), QStringLiteral("2026-06-30")},
                                     dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The expected text is built with the default settings' formatCurrency, so the test checks
    // that the command's figures match the loader's figures, not a hand-written format.
    EXPECT_EQ(r.out, QStringLiteral("Income: %1\nExpense: %2\nBalance: %3\n")
                         .arg(settings.formatCurrency(ledger.income),
                              settings.formatCurrency(ledger.expense),
                              settings.formatCurrency(ledger.balance())));
}
