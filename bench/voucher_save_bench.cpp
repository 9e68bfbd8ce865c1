// What one voucher save costs on the books, as the entry form saves it (one insert, committed on
// its own), with SQLite's synchronous setting FULL (the books before) and EXTRA (the books now).
//   voucher_save_bench [FOLDER [VOUCHERS [SAVES [ROUNDS]]]]
// The books are a synthetic ledger of VOUCHERS (default 10,000) in FOLDER (default: a temporary
// folder; give one on the disk the books live on). Each round makes SAVES saves (default 200)
// with each setting, alternating, and prints the median and the 90th percentile of one save.
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "database/companions.h"
#include "database/rows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Figures {
    double median = 0;
    double p90 = 0;
};

Figures time(AppDatabase& db, const char* synchronous, int saves)
{
    db.runSync([synchronous](Sql& sql) {
        sql.exec(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(synchronous)));
    });
    const QString head = db.runSync([](Sql& sql) { return sql.selectOne<AccountHead>()->id; });
    std::vector<double> ms;
    for (int i = 0; i < saves; ++i) {
        TransactionsCompanion row = TransactionsCompanion::insert(
            QUuid::createUuid().toString(QUuid::WithoutBraces), head, 1500,
            QStringLiteral("2026-06-01"), QStringLiteral("B%1").arg(i));
        row.description = NullableSlot<QString>(std::in_place, QStringLiteral("festival gift"));
        row.remarks = NullableSlot<QString>(std::in_place, QString());
        QElapsedTimer t;
        t.start();
        db.runSync([row](Sql& sql) { sql.insert(row); });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const int vouchers = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int saves = argc > 3 ? std::atoi(argv[3]) : 200;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    const QString path = QDir(folder).filePath(QStringLiteral("voucher_save_bench.db"));
    writeSyntheticLedger(path, vouchers);
    auto db = AppDatabase::file(path);
    std::printf("round  FULL median ms  FULL p90 ms  EXTRA median ms  EXTRA p90 ms\n");
    for (int r = 1; r <= rounds; ++r) {
        const Figures full = time(*db, "FULL", saves);
        const Figures extra = time(*db, "EXTRA", saves);
        std::printf("%-5d  %-14.2f  %-11.2f  %-15.2f  %.2f\n", r, full.median, full.p90,
                    extra.median, extra.p90);
    }
    db->close();
    QFile::remove(path);
    return 0;
}
