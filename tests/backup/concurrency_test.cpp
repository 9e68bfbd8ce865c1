// A change that replaces or erases the books while another program writes them: the change takes
// the books' write lock first and its safety copy under it, so whatever the other program
// committed is in the books or in that copy, never lost between them.
#include "backup_fixture.h"
#include "services/backup_copies.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace backup_testing;

namespace {

bool holdsTheRacedVoucher(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM transactions WHERE id = 'raced'").getInt() == 1;
}

QStringList safetyCopies(const QString& folder)
{
    QStringList names;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (f.contains("-before-"))
            names << f;
    }
    return names;
}

TEST(RacingChanges, WhatAnotherProgramCommittedIsInTheBooksOrInTheSafetyCopy)
{
    QTemporaryDir work;
    // A workbook of another ledger for the imports: the fixture with a voucher of its own.
    const QString workbook = work.filePath("other.xlsx");
    {
        auto other = testing_support::emptyDatabase();
        other->runSync([](Sql& sql) {
            seedFixture(sql);
            sql.exec(QStringLiteral(
                "INSERT INTO transactions (id, head_id, amount, transaction_date, voucher_no) "
                "VALUES ('theirs', 'h-don', 5, '2026-06-01', 'T')"));
        });
        blockingWait(ExcelService::exportToFile(other, workbook));
    }
    struct Case {
        const char* name;
        QStringList args; // COPY stands for the copy to restore
        bool erases;      // the raced voucher can survive only in the safety copy
    };
    const Case cases[] = {
        {"restore of a copy", {"backups", "restore", "COPY", "--yes"}, true},
        {"Reset & Restore", {"import", "restore", workbook}, true},
        {"Overwrite", {"import", "overwrite", workbook}, true},
        {"Reset All Data", {"reset", "--yes"}, true},
        {"Import", {"import", "merge", workbook}, false},
        {"Append", {"import", "append", workbook}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString books = dir.filePath("quenvale.db");
        const QString folder = dir.filePath("quenvale-backups");
        QStringList args = c.args;
        {
            auto db = AppDatabase::file(books);
            db->transactionSync([](Sql& sql) { seedFixture(sql); });
            if (args.contains("COPY")) {
                const auto copy = db->runSync([books](Sql& sql) {
                    return BackupCopies::take(sql, books,
                                              CopyReason::Daily,
                                              QDateTime::currentDateTime().addDays(-1));
                });
                ASSERT_TRUE(copy);
                args.replace(args.indexOf("COPY"), QFileInfo(*copy).fileName());
                db->runSync([](Sql& sql) {
                    sql.exec(QStringLiteral("DELETE FROM transactions WHERE voucher_no = 'V2b'"));
                });
            }
            db->close();
        }
        const QStringList copiesBefore = safetyCopies(folder);

        // The other program holds the write lock with its voucher written but not committed.
        QProcess writer;
        writer.start(
            QStringLiteral(QUENVALE_BOOKS_WRITER),
            {books, "INSERT INTO transactions (id, head_id, amount, transaction_date, voucher_no) "
                    "VALUES ('raced', 'h-rent', 77, '2026-05-05', 'R')"});
        ASSERT_TRUE(writer.waitForReadyRead(20000));
        ASSERT_EQ(writer.readLine().trimmed(), "locked");

        QProcess change;
        change.setProcessEnvironment(commandEnvironment(dir.path()));
        change.start(QStringLiteral(QUENVALE_BINARY), args + QStringList{"--database", books});
        ASSERT_TRUE(change.waitForStarted());
        // The barrier: a change that copies the books without their lock has its copy by now;
        // one that waits for the lock has none until the writer commits.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 700 && safetyCopies(folder) == copiesBefore)
            QThread::msleep(5);
        writer.write("commit\n");
        writer.closeWriteChannel();
        ASSERT_TRUE(writer.waitForFinished(20000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        ASSERT_TRUE(change.waitForFinished(60000));
        EXPECT_EQ(change.exitCode(), 0) << change.readAllStandardError().toStdString();

        const QStringList taken = safetyCopies(folder);
        ASSERT_EQ(taken.size(), copiesBefore.size() + 1)
            << "one safety copy, of the books it replaced";
        QString newest;
        for (const QString& f : taken) {
            if (!copiesBefore.contains(f))
                newest = QDir(folder).filePath(f);
        }
        EXPECT_TRUE(holdsTheRacedVoucher(books) || holdsTheRacedVoucher(newest));
        if (c.erases) {
            EXPECT_TRUE(holdsTheRacedVoucher(newest))
                << "the books it erased are those of its copy";
        }
    }
}

} // namespace
