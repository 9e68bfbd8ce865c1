// The edit log at scale, on a log of ENTRIES entries (default 1,000,000) in FOLDER (default: a
// temporary folder; give one on the disk the books live on):
//   voucher save     one vouchers::add as the entry form saves it, with an empty log and with the
//                    long one: what the log adds                              (target < 5 ms)
//   log verify       the chain of seals and the copies' heads                 (target < 10 s)
//   history page     the first page of entries, newest first, as the History page reads it
//                    (and filtered by a record, as "History" from a record)   (target < 0.5 s)
// Usage: edit_log_bench [FOLDER [ENTRIES [SAVES]]]
#include "books/books.h"
#include "books/vouchers.h"
#include "database/app_database.h"
#include "database/edit_log.h"
#include "services/log_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString addHead(AppDatabase& db)
{
    return db.runSync([](Sql& sql) {
        sql.exec(QStringLiteral("INSERT INTO account_heads (id, head_name, category) VALUES "
                                "('h', 'Donation', 'Income')"));
        return QStringLiteral("h");
    });
}

// Median milliseconds of one save through the books' operation, committed on its own.
double saveMs(books::Books& books, const QString& head, int saves)
{
    std::vector<double> ms;
    for (int i = 0; i < saves; ++i) {
        QElapsedTimer t;
        t.start();
        const auto outcome = books::vouchers::add(books,
                                                  {.date = QStringLiteral("2026-05-01"),
                                                   .voucherNo = QStringLiteral("B%1").arg(i),
                                                   .headId = head,
                                                   .amount = 10},
                                                  books::Source::entryForm())
                                 .result();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!outcome.ok())
            std::fprintf(stderr, "save refused: %s\n", qPrintable(outcome.message));
    }
    return median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const qint64 entries = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 1000000;
    const int saves = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 100;
    QDir(folder).mkpath(QStringLiteral("."));
    const QString emptyPath = QDir(folder).filePath(QStringLiteral("edit-log-empty.db"));
    const QString longPath = QDir(folder).filePath(QStringLiteral("edit-log-long.db"));
    QFile::remove(emptyPath);
    QFile::remove(longPath);

    auto empty = AppDatabase::file(emptyPath);
    auto longer = AppDatabase::file(longPath);
    const QString h1 = addHead(*empty);
    const QString h2 = addHead(*longer);
    QElapsedTimer t;
    t.start();
    longer->runSync([entries](Sql& sql) {
        sql.writeTransaction([&] {
            for (qint64 i = 1; i < entries; ++i) {
                edit_log::Entry e;
                e.operation = QStringLiteral("Voucher added");
                e.recordKind = QStringLiteral("voucher");
                e.recordId = QStringLiteral("v%1").arg(i);
                e.label = QStringLiteral("Voucher %1 of 2026-05-01").arg(i);
                e.changes =
                    QStringLiteral("{\"after\":{\"amount\":10,\"voucher_no\":\"%1\"}}").arg(i);
                e.source = QStringLiteral("the entry form");
                edit_log::append(sql, e);
            }
        });
    });
    std::printf("log of %lld entries written in %.1f s\n", entries, double(t.elapsed()) / 1000);

    books::Books emptyBooks(empty);
    books::Books longBooks(longer);
    // Alternating rounds, so a busy moment of the machine falls on both alike.
    std::vector<double> a, b;
    for (int round = 0; round < 4; ++round) {
        a.push_back(saveMs(emptyBooks, h1, saves / 4));
        b.push_back(saveMs(longBooks, h2, saves / 4));
    }
    const double withEmpty = median(a), withLong = median(b);
    std::printf("voucher save, empty log: %.2f ms; with %lld entries: %.2f ms; the log adds "
                "%.2f ms (target < 5 ms)\n",
                withEmpty, entries, withLong, withLong - withEmpty);

    t.restart();
    const auto checked =
        longer->runSync([](Sql& sql) { return log_check::check(sql, sql.filePath()); });
    std::printf("log verify: %.2f s (target < 10 s): %s\n", double(t.elapsed()) / 1000,
                qPrintable(checked.text()));

    t.restart();
    const auto page = longer->runSync([](Sql& sql) { return edit_log::read(sql, {}, 100, 0); });
    const double first = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    edit_log::Filter one;
    one.recordId = QStringLiteral("v500000");
    const auto record =
        longer->runSync([one](Sql& sql) { return edit_log::read(sql, one, 100, 0); });
    const double byRecord = double(t.nsecsElapsed()) / 1e6;
    std::printf("history page: first 100 of %lld entries in %.2f ms; one record's entries (%zu) "
                "in %.2f ms (target < 500 ms)\n",
                entries, first, record.size(), byRecord);
    std::printf("(%zu entries on the page)\n", page.size());
    empty->close();
    longer->close();
    return checked.ok() ? 0 : 1;
}
