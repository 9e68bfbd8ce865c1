// Times a full home-screen reload (heads, the period's vouchers, donors, rows, totals and the
// table's model reset) on a ledger of 100,000 vouchers in the period (or the ledger file named on
// the command line, e.g. one of 1,000,000 written by make_ledger), against the sqlite3 tool running
// the same period query to /dev/null in the same run; and the memory the loaded rows take.
// Usage: home_reload_bench [ledger.db]
#include "process_memory.h"
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "providers/global_settings.h"
#include "screens/home_voucher_table.h"
#include "services/period_ledger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

const QString kStart = QStringLiteral("2026-04-01");
const QString kEnd = QStringLiteral("2027-03-31");

// The reload's voucher query, written out for the command-line tool.
QString periodQuery()
{
    return QStringLiteral("SELECT %1 FROM transactions WHERE transaction_date >= '%2' AND "
                          "transaction_date <= '%3' "
                          "ORDER BY transaction_date DESC, rowid DESC;")
        .arg(Transaction::columnList(), kStart, kEnd);
}

qint64 voucherCount(AppDatabase& db)
{
    return db.runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions")).value_or(0);
    });
}

// Fills the ledger ourselves when the shared generator wrote nothing.
void fillLedger(AppDatabase& db, int vouchers)
{
    db.transactionSync([vouchers](Sql& sql) {
        std::mt19937 rng(42);
        QStringList heads, donors;
        for (int i = 0; i < 33; ++i) {
            heads << QUuid::createUuid().toString(QUuid::WithoutBraces);
            sql.insert(AccountHeadsCompanion::insert(heads.back(), QStringLiteral("Head %1").arg(i),
                                                     i % 3 == 0 ? QStringLiteral("Expense")
                                                                : QStringLiteral("Income")));
        }
        for (int i = 0; i < 2000; ++i) {
            donors << QUuid::createUuid().toString(QUuid::WithoutBraces);
            DonorsCompanion d =
                DonorsCompanion::insert(donors.back(), 1000 + i, QStringLiteral("Donor %1").arg(i));
            d.donorFamilyName =
                NullableSlot<QString>(std::in_place, QStringLiteral("Family %1").arg(i % 300));
            sql.insert(d);
        }
        const QDate first(2026, 4, 1);
        for (int i = 0; i < vouchers; ++i) {
            TransactionsCompanion t = TransactionsCompanion::insert(
                QUuid::createUuid().toString(QUuid::WithoutBraces), heads[int(rng() % 33)],
                double(rng() % 50000) + 0.5,
                first.addDays(int(rng() % 365)).toString(QStringLiteral("yyyy-MM-dd")),
                QStringLiteral("V%1").arg(i));
            t.description = NullableSlot<QString>(
                std::in_place, QStringLiteral("Voucher number %1 of the year").arg(i));
            if (rng() % 10 < 6)
                t.memberId = NullableSlot<QString>(std::in_place, donors[int(rng() % 2000)]);
            if (rng() % 10 < 8)
                t.preDigitizationRef = NullableSlot<qint64>(std::in_place, qint64(i));
            sql.insert(t);
        }
    });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vouchers = 100000;
    const int rounds = 5;

    QTemporaryDir dir;
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("ledger.db"));
    if (!QFile::exists(path))
        writeSyntheticLedger(path, vouchers);
    auto db = AppDatabase::file(path);
    if (voucherCount(*db) == 0)
        fillLedger(*db, vouchers);

    GlobalSettings settings = GlobalSettings::defaultSettings();
    settings.periodStart = QDate::fromString(kStart, Qt::ISODate).startOfDay();
    settings.periodEnd = QDate::fromString(kEnd, Qt::ISODate).startOfDay();

    VoucherTable table(QColor(0x7B, 0x1F, 0xA2));
    table.resize(1100, 600);

    auto reload = [&] {
        auto future = db->run([settings](Sql& sql) {
            return std::shared_ptr<const PeriodLedger>(
                std::make_shared<PeriodLedger>(loadPeriodLedger(sql, settings)));
        });
        return future.result();
    };

    // Memory: the peak while one reload is read and shown, and what stays, over what was before.
    // A first reload warms the file's pages and the table; its freed heap goes back to the system
    // so that the measured reload cannot reuse it unseen.
    table.setLedger(reload());
    table.setLedger(nullptr);
    db->runSync([](Sql&) {}); // the worker lets go of its copy of the result
    startMemoryMeasure();
    const qint64 before = processMemory("VmRSS:");
    std::shared_ptr<const PeriodLedger> held = reload();
    table.setLedger(held);
    const qint64 peak = processMemory("VmHWM:") - before;
    const qint64 kept = processMemory("VmRSS:") - before;
    const double perVoucher = held->empty() ? 0 : double(peak) / double(held->size());
    table.setLedger(nullptr);
    held.reset();

    std::vector<double> cliMs, reloadMs, showMs, releaseMs;
    size_t rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        QProcess sqlite;
        sqlite.setStandardOutputFile(QProcess::nullDevice());
        t.start();
        sqlite.start(QStringLiteral("sqlite3"), {path, periodQuery()});
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
            return 1;
        }
        cliMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        std::shared_ptr<const PeriodLedger> ledger = reload();
        const qint64 loaded = t.nsecsElapsed();
        table.setLedger(ledger);
        reloadMs.push_back(double(t.nsecsElapsed()) / 1e6);
        showMs.push_back(double(t.nsecsElapsed() - loaded) / 1e6);
        rows = ledger->size();
        // What replacing this ledger costs the UI thread when the next reload arrives.
        db->runSync([](Sql&) {}); // the worker lets go of its copy of the result
        t.restart();
        table.setLedger(nullptr);
        releaseOffUiThread(std::move(ledger));
        releaseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double cli = median(cliMs), full = median(reloadMs);
    std::printf("vouchers in period: %zu\n", rows);
    std::printf("sqlite3 period query to /dev/null: %.1f ms (median of %d)\n", cli, rounds);
    std::printf("full reload (query, rows, totals, model reset): %.1f ms (median of %d)\n", full,
                rounds);
    std::printf("  of which the model reset and layout: %.1f ms\n", median(showMs));
    std::printf("  letting go of the previous rows on the UI thread: %.1f ms\n", median(releaseMs));
    std::printf("ratio: %.2f (target <= 1.50)\n", full / cli);
    std::printf("memory: peak %.1f MB over before the reload (%.0f bytes per voucher, target <= 250), "
                "%.1f MB kept while shown\n",
                double(peak) / 1e6, perVoucher, double(kept) / 1e6);
    return 0;
}
