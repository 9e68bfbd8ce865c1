// Books that once stopped a report: a description taller than a page, amounts too large to add
// up, and a generator that fails while the caller waits for it.
#include "report_fixture.h"

#include "services/blocking_wait.h"
#include "support/test_support.h"

#include <QCoroFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <QPromise>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace report_testing;

namespace {

// One income voucher linked to a donor of region N, with a paper reference, and a short voucher
// after it.
void writeLedger(AppDatabase& db, const QString& description, double amount,
                 double secondAmount = 25)
{
    write(db, [&](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income", 1);
        w.region("rn", "North", "N");
        w.donor("d1", 101, "Asha", QStringLiteral("Menon"), QStringLiteral("N"));
        // v1 is dated a day before v2, so in date order the long or huge voucher prints first and
        // v2 follows it; both name donor d1 and head gift, which is what the donor statement (101)
        // and region head ledger (N, gift) cases below ask for.
        w.voucher("v1", "gift", amount, "2026-05-01", "1", QStringLiteral("d1"), description, 7);
        w.voucher("v2", "gift", secondAmount, "2026-05-02", "2", QStringLiteral("d1"),
                  QStringLiteral("after the long one"), 8);
    });
}

// fn() on the thread pool; its result or its exception arrives through the future.
template <class F> QFuture<int> onPool(F fn)
{
    // QPromise cannot be copied, and QThreadPool::start takes a copyable std::function, so the
    // promise is shared and stays alive until the pooled job ends.
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    // Starting the promise before the future is returned makes the future report itself running
    // even if the pool has not yet picked up the job.
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn] {
        try {
            promise->addResult(fn());
        } catch (...) {
            // An exception stored on the promise is rethrown to whoever awaits the future, which
            // is how the "inside the other thread" case below fails.
            promise->setException(std::current_exception());
        }
        // finish() runs on both paths; without it the future would never complete and a co_await
        // on it would wait forever.
        promise->finish();
    });
    return future;
}

} // namespace

TEST(HardCases, ADescriptionTallerThanAPageGoesOnOverTheNextPagesOfEveryReport)
{
    // Fixes today's date, which the report headers print as the "Print Date: 15-Dec-2026" checked
    // on every page below.
    PinnedToday today;
    const QString description = numberedWords(4571); // 31,996 characters, within the limit
    // Guards the fixture: a description over 32000 characters would test the limit rather than the
    // layout.
    ASSERT_LE(description.size(), 32000);
    auto db = testing_support::emptyDatabase();
    writeLedger(*db, description, 1500);
    const QStringList expected = description.split(QLatin1Char(' '));

    struct Case {
        const char* name;
        ReportRequest request;
    };
    // Every kind of report that prints voucher descriptions; the donor statement is asked for
    // donor 101 and the region head ledger for region N and head gift, as written by writeLedger.
    const Case cases[] = {
        {"cash book, date order", {ReportKind::CashBookDate}},
        {"cash book, manual order", {ReportKind::CashBookManual}},
        {"income ledger", {ReportKind::LedgerIncome}},
        {"donor statement", {ReportKind::DonorStatement, 101}},
        {"region head ledger", {ReportKind::RegionHeadLedger, 0, "N", "gift"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltReport built = build(c.request, db, settings());
        ASSERT_TRUE(built.pdf);
        const QStringList pages = pageTexts(*built.pdf);
        // Three pages at least, so the description alone spans more than one page break.
        ASSERT_GE(pages.size(), 3);
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p].contains("Print Date: 15-Dec-2026"))
                << "the page header repeats on page " << p + 1;
        // Comparing every numbered word read back from all pages against the split description
        // catches a word dropped, doubled or moved at any page break.
        EXPECT_EQ(numberedWordsIn(pages.join('\n')), expected)
            << "the whole description, in order, nothing lost at the page breaks";
        // v2 on the last page and not the first shows the long voucher really pushed what follows
        // onto later pages.
        EXPECT_TRUE(pages.back().contains("after the long one"));
        EXPECT_FALSE(pages.front().contains("after the long one"));
    }
}

TEST(HardCases, BlockingWaitRethrowsAFailureWhereverTheGeneratorThrows)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<int>()> generator;
    };
    const std::vector<Case> cases = {
        {"before its first wait",
         []() -> QCoro::Task<int> {
             // The co_return makes the lambda a coroutine, so the throw happens inside the task
             // and not when the lambda is called.
             throw std::runtime_error("boom");
             co_return 1;
         }},
        {"after a wait for another thread",
         []() -> QCoro::Task<int> {
             auto work = onPool([] { return 1; });
             // The throw comes only after the task has been resumed by the pooled job's future.
             co_await work;
             throw std::runtime_error("boom");
         }},
        {"inside the other thread",
         []() -> QCoro::Task<int> {
             // The pooled job throws, the promise carries the exception, and co_await rethrows it
             // inside this task.
             auto work = onPool([]() -> int { throw std::runtime_error("boom"); });
             co_return co_await work;
         }},
        {"in a task it awaits",
         []() -> QCoro::Task<int> {
             auto inner = []() -> QCoro::Task<int> {
                 auto work = onPool([] { return 1; });
                 co_await work;
                 throw std::runtime_error("boom");
             };
             auto running = inner();
             // The inner task's failure must travel through this awaiting task to blockingWait.
             co_return co_await std::move(running);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Reaching the next line means blockingWait returned a value instead of rethrowing.
            blockingWait(c.generator());
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "boom");
        }
    }
    auto fine = []() -> QCoro::Task<int> {
        auto work = onPool([] { return 7; });
        co_return co_await work;
    };
    // After the failing cases, the ordinary path still hands back the generator's value, 7.
    EXPECT_EQ(blockingWait(fine()), 7);
}

TEST(HardCases, ReportCommandEndsWithTheErrorInsteadOfWaitingForever)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        double first, second;
        int status;
    };
    // 1e250 prints as a long run of digits over many lines; two amounts of 1e308 add up to
    // infinity, which no report may print as a figure.
    const Case cases[] = {
        {"huge amount", 1e250, 25, 0},
        {"total beyond any number", 1e308, 1e308, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named from the expected status, 0.db and 1.db, so the two cases never share
        // a database.
        const QString dbPath = dir.filePath(QStringLiteral("%1.db").arg(c.status));
        {
            auto db = AppDatabase::file(dbPath);
            writeLedger(*db, QStringLiteral("gift"), c.first, c.second);
            // Closed before the child process opens the same file.
            db->close();
        }
        for (const char* report : {"cashbook-date", "summary-alpha", "ledger-income"}) {
            SCOPED_TRACE(report);
            const QString out = dir.filePath("out.pdf");
            // Removed first, so the exists checks below reflect only this run.
            QFile::remove(out);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Points the child's configuration home at the temporary folder, away from the user's
            // own settings.
            env.insert("XDG_CONFIG_HOME", dir.path());
            // The offscreen platform lets the command run without a display.
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(QUENVALE_BINARY),
                    {"report", report, "-o", out, "--database", dbPath, "--from", "2026-04-01",
                     "--to", "2027-03-31"});
            // A minute at most; a child still running is killed so it does not outlive the test
            // once the assertion below returns.
            const bool ended = p.waitForFinished(60000);
            if (!ended)
                p.kill();
            ASSERT_TRUE(ended) << "the command must not wait forever";
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            // Expected 0 for the huge amount and 1 for the infinite total; the standard error is
            // printed to explain a mismatch.
            EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
            if (c.status == 0) {
                EXPECT_TRUE(QFile::exists(out));
            } else {
                // The error must be the last line written, after anything else the command
                // printed.
                EXPECT_TRUE(
                    err.trimmed().split('\n').last().startsWith("Error generating report: "))
                    << err.toStdString();
                EXPECT_TRUE(err.contains("too large")) << err.toStdString();
                // A failed report leaves no partial output file behind.
                EXPECT_FALSE(QFile::exists(out));
            }
        }
    }
}

// The reports of sums lay out on a thread that waits for the read; a read that fails reaches the
// caller with its own error, and the layout's thread is let go.
TEST(HardCases, AReportOfSumsEndsWithTheErrorOfItsRead)
{
    auto db = testing_support::emptyDatabase();
    writeLedger(*db, QStringLiteral("gift"), 50);
    db->runSync([](Sql& sql) {
        // Renaming the amount column after writing makes every read of amounts fail with an SQL
        // error that names the column.
        sql.exec(QStringLiteral("ALTER TABLE transactions RENAME COLUMN amount TO amount_gone"));
        return 0;
    });
    for (const ReportKind kind :
         {ReportKind::SummaryAlpha, ReportKind::SummarySeq, ReportKind::RegionSummary,
          ReportKind::RegionAccountSummary, ReportKind::MonthlyOverview}) {
        SCOPED_TRACE(reportDefinition(kind).command);
        try {
            build({kind}, db, settings());
            ADD_FAILURE() << "no failure came back";
        } catch (const std::exception& e) {
            // The message must come from the failed read itself, seen by its mention of the column
            // name.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("amount")) << e.what();
        }
    }
    // Each layout thread must end within ten seconds; one left waiting for a read that never comes
    // would keep the pool busy.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
}

// The reports of vouchers pass them through a temporary file; with no place for it (the
// temporary folder named is a file) the report ends with the error, and neither side waits for
// the other.
TEST(HardCases, AReportWithoutATemporaryFolderEndsWithTheError)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("books.db"));
    {
        auto db = AppDatabase::file(dbPath);
        writeLedger(*db, QStringLiteral("gift"), 10, 25);
        db->close();
    }
    const QString notAFolder = dir.filePath("not-a-folder");
    {
        // An ordinary file at this path, named below as TMPDIR, so no temporary file can be
        // created under it.
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const char* report : {"cashbook-date", "ledger-income", "region-head-ledger"}) {
        SCOPED_TRACE(report);
        const QString out = dir.filePath("out.pdf");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", notAFolder);
        p.setProcessEnvironment(env);
        QStringList args{"report", report,   "-o",         out,    "--database",
                         dbPath,   "--from", "2026-04-01", "--to", "2027-03-31"};
        // Only this report needs a region and a head; N and gift match the ledger written above.
        if (QLatin1String(report) == QLatin1String("region-head-ledger"))
            args << "--region"
                 << "N"
                 << "--head"
                 << "gift";
        p.start(QStringLiteral(QUENVALE_BINARY), args);
        const bool ended = p.waitForFinished(60000);
        if (!ended)
            p.kill();
        ASSERT_TRUE(ended) << "the command must not wait forever";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Exit code 1 for every report, since each one fails on the temporary file.
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("Error generating report: ")) << err.toStdString();
        EXPECT_TRUE(err.contains("temporary file")) << err.toStdString();
        // No output file, because the report stopped before one was written.
        EXPECT_FALSE(QFile::exists(out));
    }
}
