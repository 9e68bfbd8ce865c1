// Times every report on synthetic ledgers of 10,000 and 100,000 vouchers: pages, bytes, seconds
// and peak memory (getrusage). Each report runs in its own process so its peak is its own.
//
//   report_bench [OUT_DIR]                 make the ledgers, run every report, print a table
//   report_bench --one DB REPORT OUT.pdf   run one report (used by the above)
//   report_bench --save-wait DB REPORT SECONDS
//                                          run a report of the period and, SECONDS after it
//                                          starts, save one voucher: how long the save waits
#include "database/app_database.h"
#include "database/companions.h"
#include "services/blocking_wait.h"
#include "services/report_service.h"
#include "synthetic_ledger.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <thread>
#include <sys/resource.h>

namespace {

// Pairs the name given on the command line with the request it builds.
struct Named {
    const char* name;
    ReportRequest request;
};

// The ten reports run by the table, each by its name; the name also forms the PDF file name.
const Named kReports[] = {
    {"summary-alpha", {ReportKind::SummaryAlpha}},
    {"summary-seq", {ReportKind::SummarySeq}},
    {"ledger-income", {ReportKind::LedgerIncome}},
    {"ledger-expense", {ReportKind::LedgerExpense}},
    {"cashbook-date", {ReportKind::CashBookDate}},
    {"cashbook-manual", {ReportKind::CashBookManual}},
    {"donor", {ReportKind::DonorStatement}},
    {"region-summary", {ReportKind::RegionSummary}},
    {"region-heads", {ReportKind::RegionAccountSummary}},
    {"region-head-ledger", {ReportKind::RegionHeadLedger}},
};

// Declared here because `prepareLedger` falls back to it and it is defined below.
void makeLedger(const QString& path, int vouchers);

// The shared synthetic ledger when it is available; otherwise our own of the same shape.
void prepareLedger(const QString& path, int vouchers) {
    // The old file goes first, so what is counted below is only what the generator has just
    // written.
    QFile::remove(path);
    writeSyntheticLedger(path, vouchers);
    if (QFile::exists(path)) {
        auto db = AppDatabase::file(path);
        const qint64 count = db->runSync([](Sql& sql) {
            return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions")).value_or(0);
        });
        db->close();
        if (count > 0)
            return;
    }
    // Reached when the generator left no file or wrote no vouchers.
    makeLedger(path, vouchers);
}

// A ledger shaped like the treasurer's: 33 heads, 5 regions, 2,000 donors, about 60 % of the
// vouchers donor-linked and 80 % with a paper reference, dates over 2026-04-01..2027-03-31.
void makeLedger(const QString& path, int vouchers) {
    QFile::remove(path);
    auto db = AppDatabase::file(path);
    db->transactionSync([vouchers](Sql& sql) {
        // Ids H01..H33 are zero-padded, so they sort in number order; heads 1..18 are Income and
        // 19..33 Expense, with the sequence equal to the number.
        for (int h = 1; h <= 33; ++h)
            sql.exec(QStringLiteral("INSERT INTO account_heads VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("H%1").arg(h, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Account head %1").arg(h),
                      h <= 18 ? QStringLiteral("Income") : QStringLiteral("Expense"), qint64(h)});
        for (int r = 1; r <= 5; ++r)
            sql.exec(QStringLiteral("INSERT INTO regions VALUES (?, ?, ?)"),
                     {QStringLiteral("region%1").arg(r), QStringLiteral("Region %1").arg(r),
                      QStringLiteral("R%1").arg(r)});
        // Family names repeat every 300 donors (d % 300), and regions R1..R5 by 1 + d % 5, so each
        // region holds 400 donors.
        for (int d = 1; d <= 2000; ++d)
            sql.exec(QStringLiteral("INSERT INTO donors (id, donor_code, donor_name, "
                                    "donor_family_name, region_code) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {QStringLiteral("donor%1").arg(d), qint64(d),
                      QStringLiteral("Donor %1").arg(d), QStringLiteral("Family %1").arg(d % 300),
                      QStringLiteral("R%1").arg(1 + d % 5)});
        QRandomGenerator rng(42);
        const QDate start(2026, 4, 1);
        // Dates are spread evenly, not drawn: day i * 365 / vouchers, so with 100,000 vouchers
        // voucher 50,000 falls on day 182, 2026-09-30; the qint64 keeps i * 365 from overflowing
        // int for very large counts.
        for (int i = 0; i < vouchers; ++i) {
            const int h = 1 + int(rng.bounded(33));
            const bool linked = rng.bounded(100) < 60;
            const bool ref = rng.bounded(100) < 80;
            // The draws come in a fixed order (head, link, reference, description, amount, then
            // the donor only when linked), so seed 42 gives the same ledger each time.
            const QString desc = rng.bounded(100) < 10
                                     ? QString()
                                     : QStringLiteral("Receipt %1, district work").arg(i);
            sql.exec(
                QStringLiteral("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)"),
                {QStringLiteral("t%1").arg(i),
                 QStringLiteral("H%1").arg(h, 2, 10, QLatin1Char('0')),
                 double(100 + rng.bounded(50000)),
                 start.addDays(qint64(i) * 365 / vouchers).toString(Qt::ISODate),
                 QString::number(i + 1),
                 linked ? SqlValue(QStringLiteral("donor%1").arg(1 + rng.bounded(2000)))
                        : SqlValue(nullptr),
                 desc, ref ? SqlValue(qint64(100 + i)) : SqlValue(nullptr)});
        }
    });
    db->close();
}

// The period that holds every date the two generators write.
GlobalSettings benchSettings() {
    return GlobalSettings::defaultSettings().copyWith(
        {.periodStart = QDate(2026, 4, 1).startOfDay(),
         .periodEnd = QDate(2027, 3, 31).startOfDay()});
}

// Runs one report in this process and prints pages, bytes, seconds, peak MB and CPU seconds on one
// line. It returns 2 for an unknown name and 1 when no PDF is built.
int runOne(const QString& dbPath, const QString& name, const QString& out) {
    for (const Named& r : kReports) {
        if (name != QLatin1String(r.name))
            continue;
        auto db = AppDatabase::file(dbPath);
        // The donor, region and head of the prompted reports come from the ledger itself.
        ReportRequest request = r.request;
        db->runSync([&request](Sql& sql) {
            // The smallest donor code, or 0 when there are no donors.
            request.donorCode =
                sql.scalarInt(QStringLiteral("SELECT MIN(donor_code) FROM donors")).value_or(0);
            // The first region by name; with none, the region and head keep the request's
            // defaults.
            const auto regions = sql.select<Region>(QStringLiteral("ORDER BY region_name LIMIT 1"));
            if (regions.empty())
                return;
            request.regionCode = regions.front().regionCode;
            // The head with the most donor-linked vouchers in that region, so the region head
            // ledger has rows to print.
            const auto heads = sql.select<AccountHead>(
                QStringLiteral(
                    "WHERE id = (SELECT t.head_id FROM transactions t JOIN donors d ON d.id = "
                    "t.member_id "
                    "WHERE d.region_code = ? GROUP BY t.head_id ORDER BY COUNT(*) DESC LIMIT 1)"),
                {request.regionCode});
            if (!heads.empty())
                request.headId = heads.front().id;
        });
        QElapsedTimer t;
        t.start();
        BuiltReport built = blockingWait(ReportService::build(request, db, benchSettings()));
        const double seconds = t.nsecsElapsed() / 1e9;
        if (!built.pdf)
            return 1;
        // Saved after the timer is read, so writing the file is outside `seconds` but inside the
        // peak memory and CPU figures.
        built.pdf->saveTo(out);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // `ru_maxrss` is in kilobytes on Linux, hence the division by 1024 below for MB.
        const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("%d %lld %.3f %.1f %.3f\n", built.pdf->pageCount(),
                    static_cast<long long>(built.pdf->size()), seconds, usage.ru_maxrss / 1024.0,
                    cpu);
        return 0;
    }
    return 2;
}

// One voucher saved while a long report is being made, as the entry form saves it: the save waits
// for the database's worker, which the report's read may hold.
int saveWait(const QString& dbPath, const QString& name, double after)
{
    // The loop has no break, so a repeated name would resolve to the last entry.
    const Named* named = nullptr;
    for (const Named& r : kReports)
        if (name == QLatin1String(r.name))
            named = &r;
    if (!named)
        return 2;
    auto db = AppDatabase::file(dbPath);
    // Any one head will do for the voucher; it needs the ledger to have at least one.
    const QString head = db->runSync([](Sql& sql) { return sql.selectOne<AccountHead>()->id; });
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QElapsedTimer report;
    report.start();
    double waited = -1, savedAt = -1;
    // The saver sleeps `after` seconds from the report's start, then saves through the same
    // database as the report. `waited` is how long `runSync` blocked, and `savedAt` is when it
    // finished, on the report's clock.
    std::thread saver([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        TransactionsCompanion row = TransactionsCompanion::insert(
            id, head, 1500, QStringLiteral("2026-06-01"), QStringLiteral("W1"));
        QElapsedTimer t;
        t.start();
        db->runSync([row](Sql& sql) { sql.insert(row); });
        waited = t.nsecsElapsed() / 1e9;
        savedAt = report.nsecsElapsed() / 1e9;
    });
    BuiltReport built = blockingWait(ReportService::build(named->request, db, benchSettings()));
    const double seconds = report.nsecsElapsed() / 1e9;
    // Joined before the figures are read, since the thread writes them.
    saver.join();
    // The extra voucher is deleted again, so later runs on the file see the same ledger.
    db->runSync([id](Sql& sql) {
        sql.exec(QStringLiteral("DELETE FROM transactions WHERE id = ?"), {id});
    });
    std::printf("report %s: %d pages in %.1f s; a save issued at %.1f s waited %.3f s (done at "
                "%.1f s)\n",
                named->name, built.pdf ? built.pdf->pageCount() : 0, seconds, after, waited,
                savedAt);
    return built.pdf ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Both subcommands need exactly four arguments after the program name; anything else falls
    // through to the table.
    if (args.size() == 5 && args[1] == QLatin1String("--one"))
        return runOne(args[2], args[3], args[4]);
    if (args.size() == 5 && args[1] == QLatin1String("--save-wait"))
        return saveWait(args[2], args[3], args[4].toDouble());

    const QString dir =
        args.size() > 1 ? args[1] : QDir::tempPath() + QStringLiteral("/quenvale-report-bench");
    QDir().mkpath(dir);
    // seconds: wall-clock time of the report; cpu: the process's processor time (the machine may be
    // busy).
    std::printf("%-9s %-19s %7s %12s %9s %10s %9s\n", "vouchers", "report", "pages", "bytes",
                "seconds", "peak MB", "cpu s");
    // Each size rewrites its ledger, then runs each report as a child of this same program with
    // `--one`. That way `ru_maxrss` is that report's peak alone.
    for (int n : {10000, 100000}) {
        const QString dbPath = QStringLiteral("%1/ledger-%2.db").arg(dir).arg(n);
        prepareLedger(dbPath, n);
        for (const Named& r : kReports) {
            QProcess p;
            p.start(app.applicationFilePath(),
                    {QStringLiteral("--one"), dbPath, QLatin1String(r.name),
                     QStringLiteral("%1/%2-%3.pdf").arg(dir, QLatin1String(r.name)).arg(n)});
            p.waitForFinished(-1);
            // The child prints five fields; empty parts are skipped, and the last one keeps its
            // newline until trimmed below.
            const QStringList f = QString::fromLatin1(p.readAllStandardOutput())
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A report that failed, or printed anything other than five fields, gets a failed row
            // and the table goes on.
            if (p.exitCode() != 0 || f.size() != 5) {
                std::printf("%-9d %-19s failed (exit %d)\n", n, r.name, p.exitCode());
                continue;
            }
            std::printf("%-9d %-19s %7s %12s %9s %10s %9s\n", n, r.name, qPrintable(f[0]),
                        qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3]),
                        qPrintable(f[4].trimmed()));
            // Flushed per row, so each one shows as its report finishes even when output is piped.
            std::fflush(stdout);
        }
    }
    return 0;
}
