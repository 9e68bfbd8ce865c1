// Times `quenvale totals` against the sqlite3 tool running the same aggregate to /dev/null, in
// the same run, on a ledger with every voucher in the period.
//   totals_bench [LEDGER.db [VOUCHERS [ROUNDS]]]  (the ledger is written when the file is missing)
#include "spawn_timing.h"
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "services/period_totals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString kStart = QStringLiteral("2026-04-01");
const QString kEnd = QStringLiteral("2027-03-31");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("ledger.db"));
    const int vouchers = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    if (!QFile::exists(path))
        writeSyntheticLedger(path, vouchers);

    // The aggregate with the period written in, as the command-line tool needs it.
    QString aggregate = periodTotalsQuery();
    aggregate.replace(aggregate.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + kStart + QLatin1Char('\''));
    aggregate.replace(aggregate.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + kEnd + QLatin1Char('\''));
    aggregate += QLatin1Char(';');

    // The command runs with preferences of its own, in the temporary folder.
    const std::string home = dir.path().toStdString();
    const std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config"};
    const std::string file = path.toStdString();

    qint64 inPeriod = 0;
    std::vector<double> inProcess;
    {
        auto db = AppDatabase::file(path);
        inPeriod = db->runSync([](Sql& sql) {
            return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE transaction_date >= ? AND "
                                                "transaction_date <= ?"),
                                 {kStart, kEnd})
                .value_or(0);
        });
        // The aggregate alone, on an open connection: the command's time less its start.
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            db->runSync([](Sql& sql) { return sumPeriodTotals(sql, kStart, kEnd); });
            inProcess.push_back(double(t.nsecsElapsed()) / 1e9);
        }
        db->close();
    }

    std::vector<double> cli, cmd, cmdMb;
    for (int round = 0; round < rounds; ++round) {
        cli.push_back(runProgram({"sqlite3", file, aggregate.toStdString()}).seconds);
        const Run r = runProgram({QUENVALE_BINARY, "totals", "--database", file, "--from", kStart.toStdString(), "--to",
                                  kEnd.toStdString()},
                                 env);
        cmd.push_back(r.seconds);
        cmdMb.push_back(r.peakMb);
    }
    const double c = median(cli), q = median(cmd);
    std::printf("vouchers in period: %lld\n", inPeriod);
    std::printf("sqlite3 aggregate to /dev/null: %.3f s (median of %d)\n", c, rounds);
    std::printf("quenvale totals:                %.3f s (median of %d), peak %.1f MB\n", q, rounds, median(cmdMb));
    std::printf("the aggregate in process:       %.3f s (median of %d)\n", median(inProcess), rounds);
    std::printf("ratio: %.2f (target <= 1.20)\n", q / c);
    return 0;
}
