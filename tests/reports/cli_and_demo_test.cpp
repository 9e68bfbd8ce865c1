// The report command, and the demo data's figures.
#include "report_fixture.h"

#include "books/books.h"
#include "books/masters.h"
#include "services/report_figures.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report_testing;

using testing_support::CommandRun;
using testing_support::runQuenvale;

// One ledger with a single voucher is run through every report by the command line, then the
// failures: exit status 0 on success with the file's path on stdout, 1 when a named donor or
// region does not exist, 2 when the arguments themselves are wrong.
TEST(ReportCommand, WritesTheReportOrExplainsWhyNot)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("books.db");
    {
        auto db = AppDatabase::file(dbPath);
        // The database is closed before the command runs so that the child process opens the file
        // by itself.
        write(*db, [](LedgerWriter& w) {
            w.head("gift", "Gifts", "Income", 1);
            w.region("rn", "North", "N");
            w.donor("d1", 101, "Asha", QStringLiteral("Menon"), QStringLiteral("N"));
            // The voucher belongs to donor d1 in region N and carries the description festival,
            // which the region and head ledger prints further on.
            w.voucher("v1", "gift", 1500, "2026-05-01", "1", QStringLiteral("d1"),
                      QStringLiteral("festival"), 1205);
        });
        db->close();
    }
    const QStringList period{"--from", "2026-04-01", "--to", "2027-03-31"};
    const QString out = dir.filePath("cash.pdf");
    // All these reports need only the period, so one loop can run each with the same arguments.
    const QStringList reports{"summary-alpha",    "summary-seq",    "ledger-income",
                              "ledger-expense",   "cashbook-date",  "cashbook-manual",
                              "monthly-overview", "region-summary", "region-heads"};
    // Each run writes to the same out path, replacing the last report; the checks read the file
    // right after its own run.
    for (const QString& name : reports) {
        const CommandRun r = runQuenvale(
            QStringList{"report", name, "-o", out, "--database", dbPath} + period, dir.path());
        EXPECT_EQ(r.status, 0) << name.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), out);
        // A report that printed no text at all would count as a failure even when the exit status
        // is 0.
        EXPECT_FALSE(pageTexts(out).isEmpty()) << name.toStdString();
    }
    // Only the last report of the loop, region-heads, is still in the file, and this title comes
    // from it.
    EXPECT_TRUE(pageTexts(out).join(' ').contains("Region Account Head Summary"));

    // The donor statement takes its donor by code, 101 here, not by the record id d1.
    CommandRun r = runQuenvale(
        {"report", "donor", "--donor", "101", "-o", out, "--database", dbPath}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(pageTexts(out).join(' ').contains("Asha Menon (101)"));
    r = runQuenvale(QStringList{"report", "region-head-ledger", "--region", "N", "--head", "gift",
                                "-o", out, "--database", dbPath} +
                        period,
                    dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The description and the donor's statement name come back read one after the other in the
    // row's text.
    EXPECT_TRUE(pageTexts(out).join(' ').contains("festival Asha Menon (101)"));

    // Each failing run aims at its own path so that a stray file from any of them would show.
    const QString none = dir.filePath("none.pdf");
    r = runQuenvale({"report", "donor", "--donor", "77", "-o", none, "--database", dbPath},
                    dir.path());
    // Donor 77 does not exist: status 1, stderr names the code, and no PDF is written.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("77")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    // Region Q does not exist; it fails the same way, without a file.
    r = runQuenvale({"report", "region-head-ledger", "--region", "Q", "--head", "gift", "-o", none,
                     "--database", dbPath},
                    dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(none));

    // A donor report without --donor, a code that is not a number, an unknown report name and a
    // missing -o are all usage errors with status 2.
    EXPECT_EQ(runQuenvale({"report", "donor", "-o", none, "--database", dbPath}, dir.path()).status,
              2);
    EXPECT_EQ(runQuenvale({"report", "donor", "--donor", "abc", "-o", none, "--database", dbPath},
                          dir.path())
                  .status,
              2);
    EXPECT_EQ(
        runQuenvale({"report", "no-such", "-o", none, "--database", dbPath}, dir.path()).status, 2);
    EXPECT_EQ(runQuenvale({"report", "summary-alpha", "--database", dbPath}, dir.path()).status, 2);
    EXPECT_FALSE(QFile::exists(none));
    // Every report was laid out in a temporary file first; none is left behind.
    EXPECT_EQ(
        QDir(dir.filePath("tmp")).entryList({"quenvale-*"}, QDir::Files).join(' ').toStdString(),
        "");
}

// The Edit Log report headless: PERIOD bounds when the entries were written.
TEST(ReportCommand, EditLogOfThePeriodsEntries)
{
    // The head is added through the books, not the raw writer, so the edit log gets an entry for
    // it.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("books.db");
    {
        auto db = AppDatabase::file(dbPath);
        books::Books ledger(db);
        // await blocks until the asynchronous add completes and returns its outcome, so the
        // database can be closed right after.
        ASSERT_TRUE(testing_support::await(books::heads::add(ledger, "Temple Fund", "Income", 0,
                                                             books::Source::accountHeads()))
                        .ok());
        db->close();
    }
    const QString out = dir.filePath("log.pdf");
    CommandRun r = runQuenvale({"report", "edit-log", "-o", out, "--database", dbPath, "--from",
                                "2000-01-01", "--to", "2099-12-31"},
                               dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), out);
    QString text = pageTexts(out).join(' ');
    EXPECT_TRUE(text.contains("Edit Log")) << text.toStdString();
    EXPECT_TRUE(text.contains("Account head added"));
    EXPECT_TRUE(text.contains("Temple Fund"));
    // Two entries: the "Edit log started" entry written when the books opened, and the added head.
    EXPECT_TRUE(text.contains("2 entries written in this period"));

    // A period years before the books were made holds no entry; the report is still written, with
    // a sentence in place of the table.
    r = runQuenvale({"report", "edit-log", "-o", out, "--database", dbPath, "--from", "2001-04-01",
                     "--to", "2002-03-31"},
                    dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(
        pageTexts(out).join(' ').contains("No entry of the edit log was written in this period."));

    const QString none = dir.filePath("none.pdf");
    // Options that do not belong to edit-log, or a bad or one-sided period, must be refused as
    // usage errors, each with a message on stderr.
    struct Usage {
        const char* what;
        QStringList args;
    };
    const Usage usages[] = {
        {"a donor", {"--donor", "5"}},
        {"a region and head", {"--region", "N", "--head", "gift"}},
        {"a bad date", {"--from", "2026-13-01", "--to", "2027-03-31"}},
        {"half a period", {"--from", "2026-04-01"}},
    };
    for (const Usage& u : usages) {
        r = runQuenvale(QStringList{"report", "edit-log", "-o", none, "--database", dbPath} +
                            u.args,
                        dir.path());
        EXPECT_EQ(r.status, 2) << u.what;
        EXPECT_FALSE(r.err.isEmpty()) << u.what;
    }
    // No usage error may leave a file behind.
    EXPECT_FALSE(QFile::exists(none));

    // The help text names edit-log with the meaning of PERIOD for it.
    r = runQuenvale({"--help"}, dir.path());
    EXPECT_TRUE(r.out.contains("edit-log (entries changed in PERIOD)")) << r.out.toStdString();
}

// Names and notes as a charity in India writes them: Indian scripts, emoji (beyond the first
// plane, which the PDF can only draw), symbols. Every character is drawn from a face that has it,
// and the command prints nothing but the file's path.
TEST(ReportCommand, EmojiAndIndianScriptsPrintAsGlyphsWithoutAWordOnStderr)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("books.db");
    {
        auto db = AppDatabase::file(dbPath);
        write(*db, [](LedgerWriter& w) {
            w.head("gift", "Gifts 🎁", "Income", 1);
            w.region("rn", "उत्तर", "N");
            w.donor("d1", 101, "कमल", QStringLiteral("சுந்தரம்"), QStringLiteral("N"));
            w.voucher("v1", "gift", 1500, "2026-05-01", "1", QStringLiteral("d1"),
                      QStringLiteral("Diwali 🙏🎉 ☺ ✓ नमस्ते"));
        });
        db->close();
    }
    // A folder of its own for the run, so Qt has nothing to say about the environment.
    QTemporaryDir runtime;
    // Owner-only permissions, since a runtime folder open to others could draw a warning onto
    // stderr and fail the empty-stderr check below.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QStringList period{"--from", "2026-04-01", "--to", "2027-03-31"};
    struct Case {
        QStringList report;
        QStringList faces;
        // Conjuncts have no single character to read back; plain letters and symbols do.
        QStringList texts;
    };
    // Faces expected in the file: Devanagari and Tamil for the names, and Symbola for the emoji
    // and the symbols.
    const QStringList all{"NotoSansDevanagari", "NotoSansTamil", "Symbola"};
    const Case cases[] = {
        {{"cashbook-date"}, all, {"कमल", "☺ ✓"}},
        // The statement's own header face stays the Helvetica-compatible one.
        {{"donor", "--donor", "101"}, all + QStringList{"NimbusSans-Bold"}, {"कमल", "☺ ✓"}},
        {{"region-summary"}, {"NotoSansDevanagari"}, {"(N)"}},
    };
    // Each report gets its own file named after the report, so the checks of one never read
    // another's output.
    for (const Case& c : cases) {
        const std::string name = c.report.first().toStdString();
        const QString out = dir.filePath(c.report.first() + ".pdf");
        const CommandRun r = runQuenvale(QStringList{"report"} + c.report +
                                             QStringList{"-o", out, "--database", dbPath} + period,
                                         dir.path());
        EXPECT_EQ(r.status, 0) << name << r.err.toStdString();
        // Not only the exit status: stderr must be empty, so a font or environment warning fails
        // the run too.
        EXPECT_EQ(r.err.toStdString(), "") << name;
        // Zero means every character found a face that has it instead of being drawn as an empty
        // box.
        EXPECT_EQ(missingGlyphsShown(out), 0) << name << ": a character printed as an empty box";
        // The names are joined and searched with contains, so a face counts wherever it appears
        // among the file's fonts.
        const QString fonts = fontNames(out).join(' ');
        for (const QString& face : c.faces)
            EXPECT_TRUE(fonts.contains(face)) << name << ": " << fonts.toStdString();
        const QString text = pageTexts(out).join(' ');
        for (const QString& t : c.texts)
            EXPECT_TRUE(text.contains(t)) << name << ": " << text.toStdString();
    }
    // The temporary runtime folder is removed when runtime leaves scope, so the variable is
    // dropped before that for later tests in the process.
    qunsetenv("XDG_RUNTIME_DIR");
}

// Summary figures of the shipped demo data for the 2026–27 year, checked both as computed numbers
// and as printed in the summary and cash book PDFs.
TEST(DemoData, SummaryFiguresOfTheDemoYear)
{
    testing_support::TestScope scope;
    auto db = scope.scope->sampleDatabase();
    const qint64 vouchers = db->runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions")).value_or(0);
    });
    // A build without demo vouchers has nothing to check, and the test is skipped rather than
    // failed.
    if (vouchers == 0)
        GTEST_SKIP() << "the demo data set is empty in this build";
    // The vouchers are read with the same period condition and arguments the report service uses,
    // so the figures cover the same rows as the reports.
    const GlobalSettings s = settings("2026-04-01", "2027-03-31");
    const auto heads = db->runSync([](Sql& sql) { return sql.select<AccountHead>(); });
    const auto rows = db->runSync([&](Sql& sql) {
        return sql.select<Transaction>(ReportService::periodCondition(),
                                       ReportService::periodArgs(s));
    });
    // true asks for name order; the totals do not depend on the order.
    const SummaryFigures f = computeSummary(heads, rows, true);
    // _fmt formats with the settings' grouping and no decimals here; the balance is income minus
    // expense, 1437542 − 409704 = 1027838.
    EXPECT_EQ(ReportService::_fmt(s, f.incomeTotal), "14,37,542");
    EXPECT_EQ(ReportService::_fmt(s, f.expenseTotal), "4,09,704");
    EXPECT_EQ(ReportService::_fmt(s, f.balance), "10,27,838");

    // Today is pinned for the builds below, so the report date they depend on does not change
    // between runs.
    PinnedToday today;
    const QString text = pageTexts(*build({ReportKind::SummarySeq}, db, s).pdf).join('\n');
    EXPECT_TRUE(text.contains("14,37,542"));
    EXPECT_TRUE(text.contains("4,09,704"));
    EXPECT_TRUE(text.contains("10,27,838"));
    const QString cash = pageTexts(*build({ReportKind::CashBookDate}, db, s).pdf).join('\n');
    // The balance must equal the cash book's last running balance, which runs over the same
    // period's vouchers.
    EXPECT_TRUE(cash.contains("10,27,838")) << "the cash book's box and last running balance agree";
}
