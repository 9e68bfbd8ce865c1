// Times the reports that print sums, not vouchers, as whole `quenvale report` processes, against
// the sqlite3 tool running the report's aggregate to /dev/null in the same run; and the peak
// memory of each process. The period is the financial year 2026-27.
//   aggregates_bench LEDGER.db [ROUNDS]   (the ledger is written with 100,000 vouchers when
//   missing)
#include "spawn_timing.h"
#include "synthetic_ledger.h"

#include "services/report_builders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: aggregates_bench LEDGER.db [ROUNDS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    if (!QFile::exists(path))
        writeSyntheticLedger(path, 100000);
    const QString start = QStringLiteral("2026-04-01"), end = QStringLiteral("2027-03-31");

    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    const std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config"};
    const std::string file = path.toStdString();
    const std::string pdf = dir.filePath(QStringLiteral("out.pdf")).toStdString();

    std::printf("report              sqlite3 s  report s  ratio  peak MB\n");
    for (const auto& q : report_builders::periodQueries()) {
        if (!q.text.contains(QLatin1String("total(")))
            continue; // a report of vouchers
        const QString report = q.reports.section(QLatin1Char(','), 0, 0);
        QString aggregate = q.text;
        aggregate.replace(aggregate.indexOf(QLatin1Char('?')), 1,
                          QLatin1Char('\'') + start + QLatin1Char('\''));
        aggregate.replace(aggregate.indexOf(QLatin1Char('?')), 1,
                          QLatin1Char('\'') + end + QLatin1Char('\''));
        aggregate += QLatin1Char(';');
        std::vector<double> cli, ours, peak;
        for (int round = 0; round < rounds; ++round) {
            cli.push_back(runProgram({"sqlite3", file, aggregate.toStdString()}).seconds);
            const Run r = runProgram({QUENVALE_BINARY, "report", report.toStdString(), "-o", pdf,
                                      "--database", file, "--from", start.toStdString(), "--to",
                                      end.toStdString()},
                                     env);
            ours.push_back(r.seconds);
            peak.push_back(r.peakMb);
        }
        const double c = median(cli), o = median(ours);
        std::printf("%-18s  %9.3f  %8.3f  %5.2f  %7.1f\n", qPrintable(report), c, o, o / c,
                    median(peak));
    }
    return 0;
}
