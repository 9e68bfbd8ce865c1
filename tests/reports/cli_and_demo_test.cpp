// The report command, and the demo data's figures.
#include "report_fixture.h"

#include "services/report_figures.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report_testing;

namespace {

struct CommandRun {
    int status;
    QString out, err;
};

CommandRun quenvale(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home); // keep the user's preferences out of it
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENVALE_BINARY), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(ReportCommand, WritesTheReportOrExplainsWhyNot) {
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("books.db");
    {
        auto db = AppDatabase::file(dbPath);
        write(*db, [](LedgerWriter& w) {
            w.head("gift", "Gifts", "Income", 1);
            w.region("rn", "North", "N");
            w.donor("d1", 101, "Asha", QStringLiteral("Menon"), QStringLiteral("N"));
            w.voucher("v1", "gift", 1500, "2026-05-01", "1", QStringLiteral("d1"),
                      QStringLiteral("festival"), 1205);
        });
        db->close();
    }
    const QStringList period{"--from", "2026-04-01", "--to", "2027-03-31"};
    const QString out = dir.filePath("cash.pdf");
    const QStringList reports{"summary-alpha",  "summary-seq",   "ledger-income",
                              "ledger-expense", "cashbook-date", "cashbook-manual",
                              "monthly-overview", "region-summary", "region-heads"};
    for (const QString& name : reports) {
        const CommandRun r = quenvale(
            QStringList{"report", name, "-o", out, "--database", dbPath} + period, dir.path());
        EXPECT_EQ(r.status, 0) << name.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), out);
        EXPECT_FALSE(pageTexts(out).isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(pageTexts(out).join(' ').contains("Region Account Head Summary"));

    CommandRun r = quenvale({"report", "donor", "--donor", "101", "-o", out, "--database", dbPath},
                            dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(pageTexts(out).join(' ').contains("Asha Menon (101)"));
    r = quenvale(QStringList{"report", "region-head-ledger", "--region", "N", "--head", "gift",
                             "-o", out, "--database", dbPath} +
                     period,
                 dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(pageTexts(out).join(' ').contains("festival Asha Menon (101)"));

    const QString none = dir.filePath("none.pdf");
    r = quenvale({"report", "donor", "--donor", "77", "-o", none, "--database", dbPath},
                 dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("77")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    r = quenvale({"report", "region-head-ledger", "--region", "Q", "--head", "gift", "-o", none,
                  "--database", dbPath},
                 dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(none));

    EXPECT_EQ(quenvale({"report", "donor", "-o", none, "--database", dbPath}, dir.path()).status,
              2);
    EXPECT_EQ(quenvale({"report", "donor", "--donor", "abc", "-o", none, "--database", dbPath},
                       dir.path())
                  .status,
              2);
    EXPECT_EQ(quenvale({"report", "no-such", "-o", none, "--database", dbPath}, dir.path()).status,
              2);
    EXPECT_EQ(quenvale({"report", "summary-alpha", "--database", dbPath}, dir.path()).status, 2);
    EXPECT_FALSE(QFile::exists(none));
}

TEST(DemoData, SummaryFiguresOfTheDemoYear) {
    testing_support::TestScope scope;
    auto db = scope.scope->sampleDatabase();
    const qint64 vouchers = db->runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions")).value_or(0);
    });
    if (vouchers == 0)
        GTEST_SKIP() << "the demo data set is empty in this build";
    const GlobalSettings s = settings("2026-04-01", "2027-03-31");
    const auto heads = db->runSync([](Sql& sql) { return sql.select<AccountHead>(); });
    const auto rows = db->runSync([&](Sql& sql) {
        return sql.select<Transaction>(ReportService::periodCondition(),
                                       ReportService::periodArgs(s));
    });
    const SummaryFigures f = computeSummary(heads, rows, true);
    EXPECT_EQ(ReportService::_fmt(s, f.incomeTotal), "14,37,542");
    EXPECT_EQ(ReportService::_fmt(s, f.expenseTotal), "4,09,704");
    EXPECT_EQ(ReportService::_fmt(s, f.balance), "10,27,838");

    PinnedToday today;
    const QString text = pageTexts(*build({ReportKind::SummarySeq}, db, s).pdf).join('\n');
    EXPECT_TRUE(text.contains("14,37,542"));
    EXPECT_TRUE(text.contains("4,09,704"));
    EXPECT_TRUE(text.contains("10,27,838"));
    const QString cash = pageTexts(*build({ReportKind::CashBookDate}, db, s).pdf).join('\n');
    EXPECT_TRUE(cash.contains("10,27,838")) << "the cash book's box and last running balance agree";
}
