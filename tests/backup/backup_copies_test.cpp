/*
 * Tests the backup copies end to end: the names copies get and how they parse, which copies the
 * retention rule deletes, taking, checking and restoring copies of a file database, the removal of
 * unfinished temporaries, the automatic daily and closing copies, the safety copies before imports
 * and resets, and the command-line listing and restore. CopiesTest gives each test a seeded
 * database file in a temporary folder, with the copies folder beside it, and a FixedClock set as
 * current that tests move by assigning; the expected copy names follow from that clock's time.
 */
#include "backup_fixture.h"
#include "platform/clock.h"
#include "platform/temp_files.h"
#include "services/automatic_copies.h"
#include "services/backup_copies.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace backup_testing;
using testing_support::await;

namespace {

// ---------------------------------------------------------------------------------------------
// Names and the retention rule.

TEST(CopyNames, SortByTimeSayWhyAndLeaveOtherFilesAlone)
{
    // Each reason's name carries the minute and the reason's word, and parse() must give back the
    // same time and reason.
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
    const std::pair<CopyReason, const char*> made[] = {
        {CopyReason::Daily, "quenvale-20261215-0930-daily.db"},
        {CopyReason::OnClose, "quenvale-20261215-0930-on-close.db"},
        {CopyReason::BeforeImport, "quenvale-20261215-0930-before-import.db"},
        {CopyReason::BeforeRestore, "quenvale-20261215-0930-before-restore.db"},
        {CopyReason::BeforeReset, "quenvale-20261215-0930-before-reset.db"},
    };
    for (const auto& [reason, name] : made) {
        EXPECT_EQ(CopyName::make(at, reason), QLatin1String(name));
        const auto parsed = CopyName::parse(QLatin1String(name));
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(parsed->at, at);
        EXPECT_EQ(parsed->reason, reason);
    }
    // A sequence number follows the reason after an underscore and parses back.
    EXPECT_EQ(CopyName::make(at, CopyReason::Daily, 3), "quenvale-20261215-0930-daily_3.db");
    EXPECT_EQ(CopyName::parse("quenvale-20261215-0930-daily_3.db")->sequence, 3);

    // The copies written before reasons were named are safety copies, to the second.
    const auto older = CopyName::parse("quenvale-20261215-093012_2.db");
    ASSERT_TRUE(older);
    // The older form keeps its seconds, and its reason has a readable text.
    EXPECT_EQ(older->at, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 12)));
    EXPECT_EQ(older->reason, CopyReason::BeforeChange);
    EXPECT_TRUE(older->isSafetyCopy());
    EXPECT_EQ(reasonText(older->reason), "before a change");

    // Rejected: a name without a time, an unknown reason, an impossible date, a path leading up a
    // folder, unfinished .part files and their journals, and other files.
    for (const char* foreign :
         {"quenvale.db", "quenvale-20261215-0930-weekly.db", "quenvale-20261340-0930-daily.db",
          "../quenvale-20261215-0930-daily.db", "quenvale-20261215-0930-daily.db.part",
          "quenvale-20261215-0930-daily.db.part-journal", "notes.txt"})
        EXPECT_FALSE(CopyName::parse(QLatin1String(foreign))) << foreign;
}

TEST(CopyRetention, KeepsTheLastWeekOneAWeekOneAMonthAndTenSafetyCopies)
{
    // Tuesday; the weeks start on Mondays 14, 7 and 30 Nov, 23 Nov, 16 Nov (five) and 9 Nov.
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
    struct Case {
        const char* name;
        bool deleted;
        const char* why;
    };
    // Each case says whether the rule deletes the name, with the reason printed when a check
    // fails.
    const Case cases[] = {
        {"quenvale-20261216-0900-daily.db", false, "ahead of the clock"},
        {"quenvale-20261215-0900-daily.db", false, "today"},
        {"quenvale-20261209-1800-on-close.db", false, "within 7 days"},
        {"quenvale-20261208-0931-daily.db", false, "7 days minus a minute ago"},
        {"quenvale-20261208-0800-daily.db", true,
         "8 days old, not the newest of its week or month"},
        {"quenvale-20261203-0900-daily.db", false, "newest of the week of 30 Nov"},
        {"quenvale-20261201-0900-daily.db", true, "older in the same week"},
        {"quenvale-20261124-0900-daily.db", false, "newest of the week of 23 Nov, and of November"},
        {"quenvale-20261117-0900-daily.db", false, "newest of the week of 16 Nov, the fifth"},
        {"quenvale-20261110-0900-daily.db", true, "sixth week back, not the newest of November"},
        {"quenvale-20261031-2300-on-close.db", false, "newest of October"},
        {"quenvale-20261001-0900-daily.db", true, "older in October"},
        {"quenvale-20260115-0900-daily.db", false, "newest of January, 11 months back"},
        {"quenvale-20251215-0900-daily.db", true, "12 months back"},
        // Safety copies: the ten newest, whatever their age; the weeks and months do not count
        // them.
        {"quenvale-20261214-2000-before-import.db", false, "safety 1"},
        {"quenvale-20261214-1900-before-import_2.db", false, "safety 2, same minute, later"},
        {"quenvale-20261214-1900-before-import.db", false, "safety 3"},
        {"quenvale-20261214-1800-before-reset.db", false, "safety 4"},
        {"quenvale-20261214-1700-before-restore.db", false, "safety 5"},
        {"quenvale-20261214-1600-before-import.db", false, "safety 6"},
        {"quenvale-20261214-1500-before-import.db", false, "safety 7"},
        {"quenvale-20261214-1400-before-import.db", false, "safety 8"},
        {"quenvale-20261214-1300-before-import.db", false, "safety 9"},
        {"quenvale-20250101-120000.db", false, "safety 10, an older name"},
        {"quenvale-20241231-1200-before-reset.db", true, "safety 11"},
        {"quenvale-20241231-115959.db", true, "safety 12"},
        // Not ours: never touched.
        {"quenvale-20200101-0900-daily.db.part", false, "a temporary file"},
        {"notes.txt", false, "a foreign file"},
        {"quenvale.db", false, "the books themselves"},
    };
    // All names go in together; `expected` keeps only those to delete.
    QStringList names, expected;
    for (const Case& c : cases) {
        names << QLatin1String(c.name);
        if (c.deleted)
            expected << QLatin1String(c.name);
    }
    QStringList doomed = copiesToDelete(names, now);
    // Checked per name first, for readable failures, then as sorted lists, so no name outside the
    // table and no duplicate is returned.
    for (const Case& c : cases)
        EXPECT_EQ(doomed.contains(QLatin1String(c.name)), c.deleted) << c.name << ": " << c.why;
    doomed.sort();
    expected.sort();
    EXPECT_EQ(doomed, expected);
    // An empty folder deletes nothing.
    EXPECT_TRUE(copiesToDelete({}, now).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Taking, checking and restoring copies of a file database.

class CopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(&clock);
        db = AppDatabase::file(dbPath);
        db->transactionSync([](Sql& sql) { seedFixture(sql); });
    }
    void TearDown() override
    {
        // The clock and the restore hook are global, so each test resets them for the next.
        Clock::setCurrent(nullptr);
        BackupCopies::setRestoreStepHook({});
    }

    // Runs on the database's own connection with the fixed clock's time; empty when no copy was
    // taken.
    std::optional<QString> take(CopyReason reason = CopyReason::Daily)
    {
        return db->runSync([this, reason](Sql& sql) {
            return BackupCopies::take(sql, dbPath, reason, clock.now());
        });
    }
    BackupCopies::Restored restore(const QString& name)
    {
        return db->runSync([this, name](Sql& sql) {
            return BackupCopies::restore(sql, dbPath, name, clock.now());
        });
    }
    QStringList files() const
    {
        // Hidden files are listed too, sorted by name, so a leftover temporary shows and lists
        // compare in a stable order.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // One transaction of `count` rows under the first head, each with a 200-character description
    // to fill pages; the bulk- ids let a test delete them again.
    void addVouchers(int count)
    {
        db->transactionSync([count](Sql& sql) {
            for (int i = 0; i < count; ++i)
                sql.exec(QStringLiteral("INSERT INTO transactions (id, head_id, amount, "
                                        "transaction_date, voucher_no, "
                                        "description) SELECT ?, id, 10, '2025-06-01', 'B', ? FROM "
                                        "account_heads LIMIT 1"),
                         {QStringLiteral("bulk-%1").arg(i), QString(200, QChar('x'))});
        });
    }

    // Declared before dbPath and folder, which are initialised from it in declaration order.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("quenvale.db");
    const QString folder = dir.filePath("quenvale-backups");
    // Its time gives the 0930 in the expected names.
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
    std::shared_ptr<AppDatabase> db;
};

TEST_F(CopiesTest, ACopyHoldsTheBooksAndANewOneIsTakenOnlyWhenTheirContentChanged)
{
    const Snapshot books = snapshot(*db);
    const auto first = take();
    ASSERT_TRUE(first);
    // Named from the clock's minute and the Daily reason.
    EXPECT_EQ(QFileInfo(*first).fileName(), "quenvale-20261215-0930-daily.db");
    EXPECT_EQ(snapshot(*AppDatabase::file(*first)), books);
    EXPECT_EQ(files(), QStringList{"quenvale-20261215-0930-daily.db"}); // no temporary left

    EXPECT_FALSE(take()) << "the books equal the newest copy";
    // A change undone is no change: the content is compared, not the time of the last write.
    db->runSync([](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE donors SET donor_name = donor_name || '!'"));
        sql.exec(QStringLiteral(
            "UPDATE donors SET donor_name = substr(donor_name, 1, length(donor_name) - 1)"));
    });
    // Even with another reason, books equal to the newest copy get no copy.
    EXPECT_FALSE(take(CopyReason::OnClose));

    db->runSync(
        [](Sql& sql) { sql.exec(QStringLiteral("UPDATE transactions SET remarks = 'changed'")); });
    const auto second = take();
    ASSERT_TRUE(second);
    // A second copy in the same minute gets the _2 suffix.
    EXPECT_EQ(QFileInfo(*second).fileName(), "quenvale-20261215-0930-daily_2.db");
    EXPECT_EQ(snapshot(*AppDatabase::file(*second)), snapshot(*db));

    // The newest copy is listed first; its voucher count equals the first snapshot's, since only
    // remarks were edited.
    const auto listed = BackupCopies::list(dbPath);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name.fileName, "quenvale-20261215-0930-daily_2.db");
    EXPECT_EQ(listed[0].vouchers, qint64(books.transactions.size()));
    EXPECT_EQ(listed[0].size, QFileInfo(*second).size());
}

TEST_F(CopiesTest, AFolderThatCannotBeWrittenFailsTheCopyAndLeavesNothing)
{
    // A file where the folder should be stands for a read-only folder or a full disk; it holds
    // for root as well.
    QFile blocker(folder);
    // A plain file at the folder's path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        // take() must throw BackupError naming the folder and the cause.
        take();
        FAIL() << "no error";
    } catch (const BackupError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            folder + " cannot be created: a file of that name is in the way"))
            << e.what();
    }
    EXPECT_TRUE(QFileInfo(folder).isFile());
    // Nothing else was written beside the books.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
              2); // the books and the blocker
}

TEST_F(CopiesTest, ACopyThatFailsItsCheckIsRefusedAndChangesNothing)
{
    // A valid copy that each damaged copy starts from.
    const QString good = *take();
    // Puts a copy of `good` into the folder under `name`, damages it and returns the name.
    const auto damagedCopy = [&](const char* name, auto damage) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        QFile::copy(good, path);
        damage(path);
        return QString::fromLatin1(name);
    };
    // Overwrites one byte at `offset`; at 0 it breaks the SQLite header, so the file no longer
    // opens as a database.
    const auto byteAt = [](qint64 offset, char value) {
        return [offset, value](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(offset);
            f.write(&value, 1);
        };
    };
    // Runs a statement straight on the copy through SQLiteCpp, bypassing the program.
    const auto sql = [](const char* statement) {
        return [statement](const QString& path) {
            SQLite::Database d(path.toStdString(), SQLite::OPEN_READWRITE);
            d.exec(statement);
        };
    };
    struct Case {
        QString name;
        const char* expected;
    };
    // Each damage with the text its refusal must contain: a bad header, a changed byte further in,
    // a wrong schema version, a missing table.
    const Case cases[] = {
        {damagedCopy("quenvale-20261201-0900-daily.db", byteAt(0, 'X')),
         "cannot be read as a database"},
        {damagedCopy("quenvale-20261202-0900-daily.db", byteAt(4096, char(0x7f))), "is damaged"},
        {damagedCopy("quenvale-20261203-0900-daily.db", sql("PRAGMA user_version = 8")),
         "schema version 8"},
        {damagedCopy("quenvale-20261204-0900-daily.db", sql("DROP TABLE donor_families")),
         "the table(s) donor_families are missing"},
    };
    // The books are changed first, so a restore that went through would show in the snapshot.
    db->runSync([](Sql& sql) { sql.exec(QStringLiteral("DELETE FROM transactions")); });
    const Snapshot books = snapshot(*db);
    const QStringList before = files();
    // Each restore must throw and leave both the books and the folder's files as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        try {
            restore(c.name);
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.expected)))
                << e.what();
        }
        EXPECT_EQ(snapshot(*db), books);
        EXPECT_EQ(files(), before) << "no safety copy for a refused restore";
    }
    // Only names of the list are restored: nothing outside the folder.
    for (const char* name : {"../quenvale.db", "quenvale-20991231-0000-daily.db"})
        EXPECT_THROW(restore(QLatin1String(name)), BackupError) << name;
}

TEST_F(CopiesTest, RestoreReplacesTheBooksAfterASafetyCopyOfThem)
{
    const Snapshot original = snapshot(*db);
    // The clock then moves on a day, so the safety copy gets a name different from the restored
    // copy's.
    const QString copy = QFileInfo(*take()).fileName();
    clock = FixedClock(QDateTime(QDate(2026, 12, 16), QTime(11, 5)));
    db->runSync([](Sql& sql) {
        sql.exec(QStringLiteral("DELETE FROM transactions"));
        sql.exec(QStringLiteral("UPDATE account_heads SET head_name = 'Renamed'"));
    });
    const Snapshot changed = snapshot(*db);

    // The result names the copy restored, its voucher count and the safety copy of the books it
    // replaced.
    const auto done = restore(copy);
    EXPECT_EQ(done.copy.fileName, copy);
    EXPECT_EQ(done.vouchers, qint64(original.transactions.size()));
    EXPECT_EQ(snapshot(*db), original);
    ASSERT_TRUE(done.safetyCopy);
    // The safety copy is named by the new time with the before-restore reason and holds the
    // changed books.
    EXPECT_EQ(QFileInfo(*done.safetyCopy).fileName(), "quenvale-20261216-1105-before-restore.db");
    EXPECT_EQ(snapshot(*AppDatabase::file(*done.safetyCopy)), changed);

    // The connection goes on working, and the file on disk holds the restored books.
    addVouchers(1);
    // Closing and reopening shows that the file on disk, not only the connection, holds the
    // restored books plus the new voucher.
    db->close();
    auto reopened = AppDatabase::file(dbPath);
    EXPECT_EQ(snapshot(*reopened).transactions.size(), original.transactions.size() + 1);
}

TEST_F(CopiesTest, ARestoreBrokenOffHalfWayLeavesTheBooksAsTheyWere)
{
    addVouchers(6000); // several steps of pages
    // The copy holds the bulk rows; deleting them from the books makes a restore rewrite many
    // pages.
    const QString copy = QFileInfo(*take()).fileName();
    db->runSync([](Sql& sql) {
        sql.exec(QStringLiteral("DELETE FROM transactions WHERE id LIKE 'bulk-%'"));
    });
    const Snapshot books = snapshot(*db);
    const QStringList before = files();

    // Broken off after the first step, with pages written and pages still to come.
    int left = 0, total = 0;
    // Called after each step with the pages left and the total; throwing on the first call breaks
    // the restore off.
    BackupCopies::setRestoreStepHook([&](int remaining, int pages) {
        left = remaining;
        total = pages;
        throw std::runtime_error("the disk was pulled");
    });
    try {
        restore(copy);
        FAIL() << "restored";
    } catch (const BackupError& e) {
        // The refusal must say the books are unchanged and carry the thrown reason.
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).contains("the books are unchanged: the disk was pulled"))
            << e.what();
    }
    // Pages were left, but fewer than all: the break came mid-way.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, total);
    EXPECT_EQ(snapshot(*db), books);
    EXPECT_EQ(files(), before) << "the safety copy of a failed restore is taken away again";
    // SQLite's integrity check returns no row other than ok.
    EXPECT_EQ(db->runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_integrity_check "
                                            "WHERE integrity_check <> 'ok'"));
    }),
              0);

    // With the hook gone the same copy restores and brings the 6000 rows back.
    BackupCopies::setRestoreStepHook({});
    restore(copy);
    EXPECT_EQ(snapshot(*db).transactions.size(), books.transactions.size() + 6000);
}

TEST_F(CopiesTest, OpeningTheBooksRemovesCopiesACrashLeftUnfinished)
{
    // The fixture's connection closes so the books are opened afresh below.
    db->close();
    QDir().mkpath(folder);
    const QDir f(folder);
    // Leftovers of copies at earlier minutes, one a journal without its .part.
    const QStringList stale = {"quenvale-20261214-0930-daily.db.part",
                               "quenvale-20261214-0930-daily.db.part-journal",
                               "quenvale-20261214-1000-before-import.db.part-journal"};
    // Kept: the .part held by another run and its journal, a file not named as a copy, and a
    // finished copy.
    const QStringList kept = {"quenvale-20261214-1100-daily.db.part",
                              "quenvale-20261214-1100-daily.db.part-journal", "notes.part",
                              "quenvale-20261214-0930-daily.db"};
    for (const QString& name : stale + kept) {
        QFile file(f.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leftover");
    }
    // Another run is still writing this one.
    const TemporaryFileLock writing(f.filePath("quenvale-20261214-1100-daily.db.part"));

    auto reopened = AppDatabase::file(dbPath);
    // An empty job on the reopened books before the folder is listed.
    reopened->runSync([](Sql&) {});
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(files(), expected);
}

TEST_F(CopiesTest, AnExportRemovesWhatAnEarlierExportLeftInItsFolder)
{
    const QDir out(dir.filePath("exports"));
    QDir().mkpath(out.path());
    // Hidden temporaries of earlier exports, each with a six-character suffix.
    const QStringList stale = {".Quenvale_Backup_20261201_0900.xlsx.aB3dE9.part",
                               ".other.xlsx.ZZZZZZ.part"};
    // Kept: a held temporary, a name that is not hidden, a three-character suffix, and the
    // export's own target.
    const QStringList kept = {".busy.xlsx.Q1w2E3.part", "notes.xlsx.part", ".short.xlsx.abc.part",
                              "book.xlsx"};
    for (const QString& name : stale + kept) {
        QFile file(out.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const TemporaryFileLock writing(out.filePath(".busy.xlsx.Q1w2E3.part"));

    blockingWait(ExcelService::exportToFile(db, out.filePath("book.xlsx")));
    QStringList expected = kept;
    expected.sort();
    // Only the kept files remain once the export is done.
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// ---------------------------------------------------------------------------------------------
// Automatic copies.

TEST_F(CopiesTest, TheDailyCopyIsTakenAtTheFirstOpeningOfADayOnly)
{
    // Asks for the day's copy at the fixed clock's time.
    const auto daily = [this] {
        return db->runSync(
            [this](Sql& sql) { return AutomaticCopies::dailyCopy(sql, clock.now()); });
    };
    ASSERT_TRUE(daily());
    db->runSync(
        [](Sql& sql) { sql.exec(QStringLiteral("UPDATE transactions SET remarks = 'later'")); });
    clock = FixedClock(QDateTime(QDate(2026, 12, 15), QTime(17, 0)));
    // Later the same day no copy is taken, though the books changed.
    EXPECT_FALSE(daily()) << "a second opening of the same day";

    clock = FixedClock(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    // The next day's first opening takes a copy named by that morning's time.
    EXPECT_EQ(daily(), QDir(folder).filePath("quenvale-20261216-0800-daily.db"));
    clock = FixedClock(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
    EXPECT_FALSE(daily()) << "the books are those of yesterday's copy";
    // Exactly the two daily copies exist.
    EXPECT_EQ(files(),
              (QStringList{"quenvale-20261215-0930-daily.db", "quenvale-20261216-0800-daily.db"}));
}

TEST_F(CopiesTest, ACloseAfterAChangeTakesACopyAndACloseWithoutOneDoesNot)
{
    db->close();
    // Opens the books on a fresh connection, does `work`, then asks for the closing copy.
    const auto run = [this](auto work) {
        auto opened = AppDatabase::file(dbPath);
        work(*opened);
        return opened->runSync(
            [this](Sql& sql) { return AutomaticCopies::closingCopy(sql, clock.now()); });
    };
    EXPECT_FALSE(run([](AppDatabase& d) { snapshot(d); })) << "only read";
    // Reading alone does not even create the copies folder.
    EXPECT_FALSE(QDir(folder).exists());
    const auto copy = run([](AppDatabase& d) {
        d.runSync([](Sql& sql) {
            sql.exec(QStringLiteral("DELETE FROM transactions WHERE voucher_no = 'V2b'"));
        });
    });
    ASSERT_TRUE(copy);
    // A close after a delete copies with the on-close reason, equal to the books on disk.
    EXPECT_EQ(QFileInfo(*copy).fileName(), "quenvale-20261215-0930-on-close.db");
    EXPECT_EQ(snapshot(*AppDatabase::file(*copy)), snapshot(*AppDatabase::file(dbPath)));
}

TEST_F(CopiesTest, CopiesThatCannotBeWrittenAreReportedOncePerRunAndWorkGoesOn)
{
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // One AutomaticCopies object, so both failures below belong to the same run.
    AutomaticCopies copies;
    QSignalSpy failures(&copies, &AutomaticCopies::copyFailed);
    await(copies.takeDaily(db));
    // A second failing attempt, on another database, must not be reported again.
    await(copies.takeDaily(AppDatabase::file(dir.filePath("other.db"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return failures.size() >= 1; }));
    // Pending events are processed so a second report would have arrived before the count.
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(
        failures[0][0].toString().startsWith("Automatic backup copies could not be written: "))
        << failures[0][0].toString().toStdString();
    // The books go on working, and no copy was deleted to make room.
    addVouchers(1);
    // The blocker is still there: nothing was removed to make room.
    EXPECT_TRUE(QFileInfo(folder).isFile());

    AutomaticCopies none;
    // An object that took no copy has a closing task that is already finished.
    EXPECT_TRUE(none.takeOnClose().isFinished());
    await(copies.takeDaily(testing_support::emptyDatabase())); // the Sample kind: nothing at all
}

// ---------------------------------------------------------------------------------------------
// Safety copies of the imports.

TEST_F(CopiesTest, RefusedImportsLeaveTheSafetyCopiesAlone)
{
    QDir().mkpath(folder);
    // Fills the safety copies up to the number kept, one per day of the month, numbered from 01.
    for (int i = 0; i < BackupCopies::kSafetyCopiesKept; ++i)
        QFile::copy(dbPath,
                    QDir(folder).filePath(QStringLiteral("quenvale-202612%1-0900-before-import.db")
                                              .arg(i + 1, 2, 10, QChar('0'))));
    // The books now differ from those copies, so an import would need a new safety copy.
    db->runSync(
        [](Sql& sql) { sql.exec(QStringLiteral("UPDATE transactions SET remarks = 'newer'")); });
    const QStringList good = files();
    const Snapshot books = snapshot(*db);
    // Ten refused imports of a damaged workbook, each throwing.
    for (int i = 0; i < 10; ++i) {
        EXPECT_THROW(blockingWait(ExcelService::importFile(db, ImportMode::Restore,
                                                           fixture("damaged_sheet.xlsx"))),
                     std::exception);
    }
    // No safety copy was added and none of the full set was deleted to make room.
    EXPECT_EQ(files(), good);
    EXPECT_EQ(snapshot(*db), books);
}

// The copy under the change's lock reads the books by their file name, which may hold any
// character a folder or file name can.
TEST_F(CopiesTest, TheBooksUnderAnyFileNameGetTheirSafetyCopy)
{
    // A folder and file name holding a space, #, ?, %, a non-ASCII letter and &.
    const QString odd = QDir(dir.filePath("Kasse #1 ?% Ü")).filePath("books & co.db");
    QDir().mkpath(QFileInfo(odd).path());
    auto books = AppDatabase::file(odd);
    books->transactionSync([](Sql& sql) { seedFixture(sql); });
    const Snapshot before = snapshot(*books);
    blockingWait(ExcelService::resetAllTables(books));
    const QDir copies(BackupCopies::folderFor(odd));
    const QStringList taken = copies.entryList(QDir::Files);
    // Exactly one copy, with the before-reset reason, holding the books as they were.
    ASSERT_EQ(taken, QStringList{"quenvale-20261215-0930-before-reset.db"});
    EXPECT_EQ(snapshot(*AppDatabase::file(copies.filePath(taken[0]))), before);
}

TEST_F(CopiesTest, AnImportOrResetOfBooksEqualToTheNewestCopyTakesNoNewOne)
{
    ASSERT_TRUE(take());
    // The books equal the daily copy, so the reset takes no safety copy, though it empties the
    // books.
    blockingWait(ExcelService::resetAllTables(db));
    EXPECT_EQ(files(), QStringList{"quenvale-20261215-0930-daily.db"});

    // Nothing written, nothing copied: a workbook whose rows are all passed over.
    const QString emptyBook = dir.filePath("empty.xlsx");
    // A workbook of an empty database: merging it writes nothing, so no copy is taken though the
    // books now differ from the daily copy.
    blockingWait(ExcelService::exportToFile(testing_support::emptyDatabase(), emptyBook));
    blockingWait(ExcelService::importFile(db, ImportMode::Merge, emptyBook));
    EXPECT_EQ(files(), QStringList{"quenvale-20261215-0930-daily.db"});

    // Books that differ from the newest copy are copied before the import writes.
    const QString fullBook = dir.filePath("full.xlsx");
    // A full workbook from the daily copy: merging it into the emptied books writes, so they are
    // copied first.
    blockingWait(
        ExcelService::exportToFile(AppDatabase::file(QDir(folder).filePath(files()[0])), fullBook));
    blockingWait(ExcelService::importFile(db, ImportMode::Merge, fullBook));
    EXPECT_EQ(files(), (QStringList{"quenvale-20261215-0930-before-import.db",
                                    "quenvale-20261215-0930-daily.db"}));
    // The before-import copy holds the empty books the reset left.
    EXPECT_EQ(snapshot(*AppDatabase::file(
                  QDir(folder).filePath("quenvale-20261215-0930-before-import.db"))),
              Snapshot{});
}

// ---------------------------------------------------------------------------------------------
// Headless.

TEST_F(CopiesTest, HeadlessListAndRestore)
{
    const QString copy = QFileInfo(*take()).fileName();
    const Snapshot original = snapshot(*db);
    // The books are emptied and closed before the program runs on them.
    db->runSync([](Sql& sql) { sql.exec(QStringLiteral("DELETE FROM transactions")); });
    db->close();
    // Runs the program with HOME and XDG_CONFIG_HOME inside the temporary folder, waits up to a
    // minute, and returns its exit code, output and errors.
    const auto cli = [this](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUENVALE_BINARY), args);
        p.waitForFinished(60000);
        return std::make_tuple(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                               QString::fromLocal8Bit(p.readAllStandardError()));
    };
    // One tab-separated line per copy: name, time, reason, size text and voucher count.
    auto [code, out, err] = cli({"backups", "--database", dbPath});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("%1\t15/12/2026 09:30\tdaily\t%2\t%3 vouchers\n")
                       .arg(copy, sizeText(QFileInfo(QDir(folder).filePath(copy)).size()))
                       .arg(original.transactions.size()));

    std::tie(code, out, err) = cli({"backups", "restore", copy, "--database", dbPath});
    EXPECT_EQ(code, 2) << "asks nothing: --yes is required";
    // A name in copy form that is not in the folder fails with code 1 and leaves the books empty.
    std::tie(code, out, err) = cli(
        {"backups", "restore", "quenvale-20261215-0930-nothing.db", "--yes", "--database", dbPath});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("There is no copy named")) << err.toStdString();
    EXPECT_TRUE(snapshot(*AppDatabase::file(dbPath)).transactions.empty());

    // With --yes the copy is restored and the books match the original again.
    std::tie(code, out, err) = cli({"backups", "restore", copy, "--yes", "--database", dbPath});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Restored %1 (15/12/2026 09:30, daily, ").arg(copy)))
        << out.toStdString();
    EXPECT_EQ(snapshot(*AppDatabase::file(dbPath)), original);
    // The backups command with --sample exits with code 1.
    EXPECT_EQ(std::get<0>(cli({"backups", "--sample"})), 1);
}

} // namespace
