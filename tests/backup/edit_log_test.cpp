// The edit log: every operation of the books writes its entries in its own transaction, nothing
// of the program can change or remove one, the chain of seals (and the heads the copies keep)
// finds an entry changed or removed by another tool; closed periods refuse alike on every path.

#include "backup_fixture.h"
#include "books/closing.h"
#include "books/donors.h"
#include "books/events.h"
#include "books/ids.h"
#include "books/log_texts.h"
#include "books/masters.h"
#include "books/organisation.h"
#include "books/vouchers.h"
#include "books/whole_books.h"
#include "database/edit_log.h"
#include "providers/global_settings.h"
#include "services/backup_copies.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/log_check.h"
#include "support/test_support.h"

#include <SQLiteCpp/Database.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using namespace books;
using backup_testing::runQuenvale;
using testing_support::await;

// gtest looks for a PrintTo overload beside the printed type, so a failed comparison of two
// QStrings shows their text in quotes rather than their raw bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each test gets its own temporary folder, books file and Books over it. Members are built in
// declaration order: dir must come before path, and path before db, or the file name would be
// taken from a folder not yet made.
struct EditLog : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("quenvale.db"));
    // By the first call of entries() the log already holds one entry, "Edit log started", which
    // the first step of EveryOperationWritesItsEntries checks with an action that does nothing.
    std::shared_ptr<AppDatabase> db = AppDatabase::file(path);
    // The helpers below pass this to the books operations; db is kept alongside for direct reads
    // of the log and the tables.
    Books books{db};

    // Oldest first.
    std::vector<edit_log::Entry> entries()
    {
        // Collects through forEach on the database's own connection and returns the vector, so
        // callers can index it; every call reads the log afresh, after whatever the last step
        // wrote.
        return db->runSync([](Sql& sql) {
            std::vector<edit_log::Entry> out;
            edit_log::forEach(sql, [&](const edit_log::Entry& e) { out.push_back(e); });
            return out;
        });
    }
    // Gives -1 when the query yields no value, so a missing count never passes for zero. The table
    // name is pasted into the SQL, and only literals of these tests reach it.
    qint64 count(const char* table)
    {
        return db->runSync([table](Sql& sql) {
            return sql
                .scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
                .value_or(-1);
        });
    }
    // Blocks on the add and returns the new head's id. The source given here is what the log
    // command later prints as "the account heads".
    QString addHead(const QString& name = QStringLiteral("Donation"))
    {
        return await(heads::add(books, name, QStringLiteral("Income"), 0, Source::accountHeads()))
            .id;
    }
    // The amount 1500.5 is the "before" value that the correction step expects to see as "amount:
    // 1500.5 → 99".
    Outcome addVoucher(const QString& head, const QString& date,
                       const QString& no = QStringLiteral("R001"))
    {
        return await(
            vouchers::add(books, {.date = date, .voucherNo = no, .headId = head, .amount = 1500.5},
                          Source::entryForm()));
    }
    // Closes the books this test's own way, so the refusals below name a date as the
    // organisation writes it.
    void closeUntil(const QString& date)
    {
        // The closed-period refusal names the date in this format, which is why kClosedText reads
        // 31/03/2026 while the date passed in is ISO.
        books.setDateFormat(QStringLiteral("dd/MM/yyyy"));
        // A fatal assertion inside a helper leaves only the helper; the test itself goes on to its
        // next line.
        ASSERT_TRUE(await(closing::closeUntil(books, QDate::fromString(date, Qt::ISODate),
                                              Source::command()))
                        .ok());
    }
    // Runs `sql` on the file with another connection, as another tool would, without our guards.
    void tamper(const char* sql)
    {
        // Our connection is closed first, so the raw connection below is the only one writing the
        // file.
        db->close();
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        // These two triggers are what make the log refuse UPDATE and DELETE, as
        // TheDatabaseRefusesToChangeOrRemoveAnEntry shows; without dropping them the tampering
        // statement would be refused the same way.
        raw.exec("DROP TRIGGER edit_log_no_update; DROP TRIGGER edit_log_no_delete;");
        raw.exec(sql);
    }
    // Runs the command-line program's log verify on the file as a separate process; the tests
    // expect status 0 when the log is intact and 1 when it is not, with the reason on standard
    // output.
    backup_testing::CommandRun verify()
    {
        return runQuenvale(
            {QStringLiteral("log"), QStringLiteral("verify"), QStringLiteral("--database"), path},
            dir.path());
    }
};

bool hasRecordIndex(Sql& sql)
{
    // True only when exactly one index named edit_log_record exists on edit_log; the import tests
    // use it to see that an import left that index in place.
    return sql.scalarInt(
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                 "name = 'edit_log_record' AND tbl_name = 'edit_log'"))
               .value_or(0) == 1;
}

// Compared whole against refusals, so both the wording and the dd/MM/yyyy date set by closeUntil
// must match exactly.
const QString kClosedText = QStringLiteral(
    "The books are closed up to 31/03/2026. Vouchers dated on or before it cannot be added, "
    "changed or deleted.");

// One entry a step must add: operation and kind are compared exactly, while the label only has to
// begin with the given text, since some labels carry more after it.
struct Expected {
    QString operation;
    QString kind;  // empty for an event
    QString label; // the label begins so
};

} // namespace

// A table of operations against the entries each must add, in order.
TEST_F(EditLog, EveryOperationWritesItsEntries)
{
    // Filled in by the steps and captured by reference, so each step sees the ids made by the
    // steps before it; the order of the steps array therefore matters.
    QString head, region, relation, donor, voucher;
    // Exported by the reset step before it erases everything, then read back by the merge step.
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    const QString v = QStringLiteral("voucher");
    // A step's name for failure messages, its action, and the entries it must append, in order.
    const struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<Expected> expected;
    } steps[] = {
        {"first opening", [] {}, {{"Edit log started", "", "account_heads 0"}}},
        {"head added",
         [&] { head = addHead(); },
         {{"Account head added", "account head", "Donation"}}},
        {"region added",
         [&] {
             region = await(codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                                       QStringLiteral("North"), Source::regions()))
                          .id;
         },
         {{"Region added", "region", "R1 North"}}},
        {"relationship added",
         [&] {
             relation = await(codes::add(books, CodeList::Relationships, QStringLiteral("SON"),
                                         QStringLiteral("Son"), Source::relationships()))
                            .id;
         },
         {{"Relationship added", "relationship", "SON Son"}}},
        {"donor with a member",
         [&] {
             // The donor's id is made here so the new member can name it as its donor; the save
             // then logs two entries, the donor first and then its member.
             donor = newId();
             donors::MemberChanges members;
             // The 7 and the SON code reappear in the member's label and in the relationship the
             // previous step added.
             members.added.push_back({newId(), donor, 7, QStringLiteral("Anu"), std::nullopt,
                                      std::nullopt, QStringLiteral("SON")});
             ASSERT_TRUE(await(donors::save(books, std::nullopt, donor,
                                            {.code = 5, .name = QStringLiteral("Mathew")}, members,
                                            Source::donorRegister()))
                             .ok());
         },
         {{"Donor added", "donor", "Donor 5 Mathew"},
          {"Donor added", "family member", "Member 7 Anu"}}},
        {"voucher added",
         [&] { voucher = addVoucher(head, QStringLiteral("2026-06-25")).id; },
         {{"Voucher added", v, "Voucher R001 of 2026-06-25"}}},
        {"voucher corrected",
         [&] {
             // Only the amount is set, so the entry's changes name that one field.
             TransactionsCompanion c;
             c.amount = 99.0;
             // Corrects the voucher the previous step added, whose id was captured in voucher.
             ASSERT_TRUE(await(vouchers::correct(books, voucher, c, Source::browser())).ok());
         },
         {{"Voucher corrected", v, "Voucher R001 of 2026-06-25"}}},
        {"voucher deleted",
         [&] { ASSERT_TRUE(await(vouchers::remove(books, voucher, Source::browser())).ok()); },
         {{"Voucher deleted", v, "Voucher R001 of 2026-06-25"}}},
        {"books closed",
         [&] { closeUntil(QStringLiteral("2025-03-31")); },
         {{"Books closed", "book setting", "closed_until"}}},
        {"books reopened",
         [&] { ASSERT_TRUE(await(closing::reopen(books, Source::command())).ok()); },
         {{"Books reopened", "book setting", "closed_until"}}},
        {"reset",
         [&] {
             // The export has to happen before the reset, because the reset erases every record
             // while the log keeps its entries.
             blockingWait(ExcelService::exportToFile(db, workbook));
             blockingWait(ExcelService::resetAllTables(books, Source::settings()));
         },
         {{"Reset All Data", "", "Every record erased"}}},
        {"merge import",
         [&] {
             // The voucher was deleted before the export, so the merge brings back the head, the
             // region, the relationship, the donor and the member, one entry each, then one
             // summary entry with no kind whose label begins with the workbook's name.
             EXPECT_FALSE(blockingWait(ExcelService::importFile(books, ImportMode::Merge, workbook))
                              .hasErrors());
         },
         {{"Import (Merge)", "account head", "Donation"},
          {"Import (Merge)", "region", "R1 North"},
          {"Import (Merge)", "relationship", "SON Son"},
          {"Import (Merge)", "donor", "Donor 5 Mathew"},
          {"Import (Merge)", "family member", "Member 7 Anu"},
          {"Import (Merge)", "", "Backup.xlsx: "}}},
        {"donor deleted",
         [&] { ASSERT_TRUE(await(donors::remove(books, donor, Source::donorRegister())).ok()); },
         {{"Donor deleted", "family member", "Member 7 Anu"},
          {"Donor deleted", "donor", "Donor 5 Mathew"}}},
        {"head renamed",
         [&] {
             // Succeeds only because the merge brought the head back under the id it had before
             // the reset.
             ASSERT_TRUE(await(heads::edit(books, head, QStringLiteral("Gifts"),
                                           QStringLiteral("Income"), 0, Source::accountHeads()))
                             .ok());
         },
         {{"Account head changed", "account head", "Gifts"}}},
        {"an event that changes no record",
         [&] {
             // An event writes an entry of its own with an empty record kind, without touching any
             // record.
             await(logEvent(books, QStringLiteral("Receipt issued"), QStringLiteral("Receipt 1"),
                            Source::command()));
         },
         {{"Receipt issued", "", "Receipt 1"}}},
        {"head deleted",
         [&] { ASSERT_TRUE(await(heads::remove(books, head, Source::accountHeads())).ok()); },
         {{"Account head deleted", "account head", "Gifts"}}},
    };
    // Counts the entries already checked; each step must append exactly its expected entries after
    // them.
    size_t seen = 0;
    for (const Step& step : steps) {
        step.run();
        const auto all = entries();
        // After the first two steps seen is 2, so the region step must leave 3 entries, and the
        // entry at index 2 must carry number 3.
        ASSERT_EQ(all.size(), seen + step.expected.size()) << step.what;
        for (size_t i = 0; i < step.expected.size(); ++i) {
            const edit_log::Entry& e = all[seen + i];
            const Expected& x = step.expected[i];
            // Entry numbers start at 1 and have no gaps across all the steps.
            EXPECT_EQ(e.number, qint64(seen + i + 1)) << step.what;
            EXPECT_EQ(e.operation, x.operation) << step.what;
            EXPECT_EQ(e.recordKind, x.kind) << step.what;
            EXPECT_TRUE(e.label.startsWith(x.label)) << step.what << ": " << e.label.toStdString();
            // Every entry records where the change came from.
            EXPECT_FALSE(e.source.isEmpty()) << step.what;
        }
        // Taken from the log itself, so the next step is measured from the true count.
        seen = all.size();
    }
    const auto all = entries();
    // Returns the first entry with that operation; each operation looked up this way appears once
    // in the table above.
    const auto find = [&](const QString& operation) {
        return *std::find_if(all.begin(), all.end(),
                             [&](const edit_log::Entry& e) { return e.operation == operation; });
    };
    // What changed, before and after; the whole record for a delete; counts and copies for bulk.
    EXPECT_EQ(changesText(find(QStringLiteral("Voucher corrected")).changes),
              QStringLiteral("amount: 1500.5 → 99"));
    // A delete keeps the whole record it removed, so one of its fields is enough to check.
    EXPECT_TRUE(changesText(find(QStringLiteral("Voucher deleted")).changes)
                    .contains(QStringLiteral("voucher_no: R001")));
    // The source is stored as readable text, not as a code.
    EXPECT_EQ(find(QStringLiteral("Voucher added")).source, QStringLiteral("the entry form"));
    // The reset's changes hold a seal of its safety copy and a count per table; account_heads is 1
    // because one head existed when the reset ran.
    const QString reset = find(QStringLiteral("Reset All Data")).changes;
    EXPECT_TRUE(reset.contains(QStringLiteral("\"safetyCopySha256\""))) << reset.toStdString();
    EXPECT_TRUE(reset.contains(QStringLiteral("\"account_heads\":1"))) << reset.toStdString();
    // The merge's summary is the one Import (Merge) entry with no record kind, which sets it apart
    // from the five per-record entries.
    const auto merged = *std::find_if(all.begin(), all.end(), [](const edit_log::Entry& e) {
        return e.operation == QLatin1String("Import (Merge)") && e.recordKind.isEmpty();
    });
    EXPECT_TRUE(merged.changes.contains(QStringLiteral("\"workbookSha256\"")))
        << merged.changes.toStdString();
    EXPECT_TRUE(merged.changes.contains(QStringLiteral("\"mode\":\"Merge\"")))
        << merged.changes.toStdString();
    // The summary's source names the workbook by its file name.
    EXPECT_EQ(merged.source, QStringLiteral("an import of the workbook Backup.xlsx"));
    // Reset All Data erased the ledger and kept every entry before it.
    EXPECT_EQ(all.front().operation, QStringLiteral("Edit log started"));
    // After every kind of operation the whole chain of seals still checks out.
    EXPECT_TRUE(db->runSync([](Sql& sql) { return edit_log::verify(sql); }).ok());
}

// The log is protected by the database itself, so even plain SQL through the program's own
// connection is refused.
TEST_F(EditLog, TheDatabaseRefusesToChangeOrRemoveAnEntry)
{
    // Leaves two entries: the log's start and the head.
    addHead();
    // The last statement tries to blank a single seal, which is refused like any other change.
    for (const char* sql : {"UPDATE edit_log SET label = 'other'", "DELETE FROM edit_log",
                            "UPDATE edit_log SET hash = '' WHERE seq = 1"}) {
        EXPECT_THROW(db->runSync([sql](Sql& s) { s.exec(QString::fromLatin1(sql)); }),
                     DatabaseError)
            << sql;
    }
    // Still two entries with their old label, so no refused statement changed anything in part.
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[1].label, QStringLiteral("Donation"));
}

// Books and copies already out there carry seals made so; a faster way of sealing must not
// change a single one.
TEST_F(EditLog, EachSealIsSha256OverTheFieldsJoinedByUnitSeparatorsAndThePreviousSeal)
{
    // Letters outside ASCII and a long dash make the UTF-8 encoding of the joined fields matter to
    // the seal.
    const QString head = addHead(QStringLiteral("Dāna — Pūjā"));
    ASSERT_TRUE(addVoucher(head, QStringLiteral("2026-05-01")).ok());
    // The last entry is the voucher just added, so its record id is that voucher's; the log then
    // holds four entries.
    ASSERT_TRUE(
        await(vouchers::remove(books, entries().back().recordId, Source::entryForm())).ok());
    // Empty for the first entry, which has no seal before it.
    QString previous;
    for (const edit_log::Entry& e : entries()) {
        // The fields in this fixed order, joined by U+001F, with the previous seal last; the entry
        // number is written in decimal.
        const QString content = QStringList{QString::number(e.number),
                                            e.id,
                                            e.changedAt,
                                            e.operation,
                                            e.recordKind,
                                            e.recordId,
                                            e.label,
                                            e.changes,
                                            e.source,
                                            previous}
                                    .join(QChar(0x1f));
        // QByteArray::toHex gives lowercase hex, so the stored seal must be lowercase too.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(e.hash, expected) << "entry " << e.number;
        // The program's own hashOf must reach the same value from the same entry and previous
        // seal.
        EXPECT_EQ(edit_log::hashOf(e, previous), expected) << "entry " << e.number;
        // Each seal takes part in the next, which is what ties every entry to all the ones before
        // it.
        previous = e.hash;
    }
    EXPECT_EQ(entries().size(), 4u);
}

// An entry's id is a UUID that sorts in the order the entries were made, so the log's index of
// ids grows at its end; the ids of a bulk import, made within a millisecond, stay apart.
TEST_F(EditLog, EntryIdsAreTimeOrderedUuids)
{
    const QString head = addHead();
    // With the log's start and the head, this gives five entries to compare.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            addVoucher(head, QStringLiteral("2026-05-01"), QStringLiteral("R%1").arg(i)).ok());
    QString last;
    for (const edit_log::Entry& e : entries()) {
        // QUuid gives a null id for text it cannot parse, which the next line catches.
        const QUuid id(e.id);
        ASSERT_FALSE(id.isNull()) << e.id.toStdString();
        // Parsing and printing back must give the same text, so ids are stored lowercase and
        // without braces.
        EXPECT_EQ(id.toString(QUuid::WithoutBraces), e.id);
        // In the 8-4-4-4-12 form the character at index 14 is the version digit, and version 7
        // UUIDs begin with a timestamp.
        EXPECT_EQ(e.id.at(14), QLatin1Char('7')) << "version: " << e.id.toStdString();
        // DCE is the variant of standard UUIDs.
        EXPECT_EQ(int(id.variant()), int(QUuid::DCE)) << e.id.toStdString();
        // Each id must sort strictly after the one before it, including those made in quick
        // succession.
        EXPECT_GT(e.id, last);
        last = e.id;
    }
}

TEST_F(EditLog, VerifyFindsAChangedOrRemovedEntryEvenWhenTheChainWasSealedAgain)
{
    // Together with the log's start these leave four entries, the number the verify message
    // reports.
    const QString head = addHead();
    addVoucher(head, QStringLiteral("2026-06-25"));
    addVoucher(head, QStringLiteral("2026-06-26"), QStringLiteral("R002"));
    auto run = verify();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("The edit log is intact: 4 entries."));

    // A daily copy keeps the head of the log as it was.
    db->runSync([&](Sql& sql) {
        // Taken before the file is saved as pristine, so each case below starts from books that
        // already have this copy.
        BackupCopies::take(sql, path, CopyReason::Daily, QDateTime::currentDateTime());
    });
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    // No connection of ours then holds the file while it is copied now and replaced for each case.
    db->close();
    ASSERT_TRUE(QFile::copy(path, pristine));

    const struct {
        const char* what;
        const char* sql;
        // Without a reseal the chain itself breaks and names the entry; with one, only the head
        // kept in the copy can show the change.
        bool reseal; // the other tool also recomputed every seal after its change
        const char* names;
    } cases[] = {
        {"changed", "UPDATE edit_log SET label = 'Voucher R009' WHERE seq = 3", false,
         "Entry 3 does not match its seal."},
        {"removed", "DELETE FROM edit_log WHERE seq = 2", false, "Entry 2 is missing."},
        {"changed, sealed again", "UPDATE edit_log SET label = 'Voucher R009' WHERE seq = 3", true,
         "differ from those kept in the copy"},
        {"last removed, sealed again", "DELETE FROM edit_log WHERE seq = 4", true,
         "were kept in the copy"},
    };
    // Each case starts from the pristine file, so one case's tampering never carries into the
    // next.
    for (const auto& c : cases) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristine, path));
        tamper(c.sql);
        // Recomputes every seal after the tampering, as another tool could, so the chain is
        // consistent again.
        if (c.reseal) {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            Sql sql(raw);
            QString previous;
            // Each entry is sealed from its fields as they now stand and the seal just recomputed
            // before it.
            edit_log::forEach(sql, [&](const edit_log::Entry& e) {
                previous = edit_log::hashOf(e, previous);
                raw.exec(QStringLiteral("UPDATE edit_log SET hash = '%1' WHERE seq = %2")
                             .arg(previous)
                             .arg(e.number)
                             .toStdString());
            });
        }
        // Runs in a separate process after our connection is closed, so it reads the file exactly
        // as tampered.
        run = verify();
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(run.out.contains(QLatin1String(c.names)))
            << c.what << ": " << run.out.toStdString();
    }
}

TEST_F(EditLog, LogCommandPrintsEntriesOneALineAndAsCsv)
{
    // The comma in the name tests the CSV quoting further down.
    addHead(QStringLiteral("Rent, hall"));
    // Closed so the command, a separate process, is the only one using the file.
    db->close();
    auto run = runQuenvale({QStringLiteral("log"), QStringLiteral("--database"), path}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Two lines: the log's start and the head, one entry a line, with no header.
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines[1].split(QLatin1Char('\t'));
    // Six tab-separated fields, in the same order as the CSV header checked below.
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0], QStringLiteral("2"));
    EXPECT_EQ(fields[2], QStringLiteral("Account head added"));
    EXPECT_TRUE(fields[3].startsWith(QStringLiteral("Rent, hall")));
    EXPECT_EQ(fields[5], QStringLiteral("the account heads"));

    // --from alone bounds the log on one side.
    run = runQuenvale({QStringLiteral("log"), QStringLiteral("--csv"), QStringLiteral("--from"),
                       QDate::currentDate().toString(Qt::ISODate), QStringLiteral("--database"),
                       path},
                      dir.path());
    // Every entry was made today, so a --from of today keeps them all.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.startsWith(QStringLiteral("Number,Time,Operation,Record,Changes,Source\n")));
    // A field holding a comma is quoted in the CSV.
    EXPECT_TRUE(run.out.contains(QStringLiteral(",Account head added,\"Rent, hall\",")));
    // A --to before any entry leaves nothing, and without --csv not even a header is printed.
    run = runQuenvale({QStringLiteral("log"), QStringLiteral("--to"), QStringLiteral("2000-01-01"),
                       QStringLiteral("--database"), path},
                      dir.path());
    EXPECT_EQ(run.out, QString());
}

// One row per write path: each refuses a voucher of the closed period with the same words.
TEST_F(EditLog, ClosedPeriodsAreRefusedOnEveryWritePath)
{
    const QString head = addHead();
    // Dated inside the period that is closed below.
    const QString old = addVoucher(head, QStringLiteral("2026-03-10")).id;
    // Dated after the closing date, so it stays open to changes.
    const QString open = addVoucher(head, QStringLiteral("2026-04-10"), QStringLiteral("R002")).id;
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    // Exported while both vouchers can still be written, so the workbook holds the closed one too.
    blockingWait(ExcelService::exportToFile(db, workbook));
    closeUntil(QStringLiteral("2026-03-31"));
    // Taken after the closing, so any change made by the refused paths below would show against
    // it.
    const auto snapshotBefore = backup_testing::snapshot(*db);
    const qint64 logBefore = count("edit_log");

    // Changes only the date of the voucher with the given id.
    const auto correctTo = [&](const QString& id, const QString& date) {
        TransactionsCompanion c;
        c.transactionDate = date;
        return await(vouchers::correct(books, id, c, Source::browser()));
    };
    // Adding on the closing day itself is refused, since closed means on or before it; a voucher
    // is refused when either its current date or its new date is closed.
    const struct {
        const char* what;
        std::function<Outcome()> run;
    } refused[] = {
        {"add", [&] { return addVoucher(head, QStringLiteral("2026-03-31")); }},
        {"correct the old date", [&] { return correctTo(old, QStringLiteral("2026-04-02")); }},
        {"correct to a closed date", [&] { return correctTo(open, QStringLiteral("2025-12-01")); }},
        {"delete", [&] { return await(vouchers::remove(books, old, Source::browser())); }},
    };
    // Each path must fail with exactly the same text.
    for (const auto& r : refused) {
        const Outcome o = r.run();
        EXPECT_FALSE(o.ok()) << r.what;
        EXPECT_EQ(o.message, kClosedText) << r.what;
    }
    // The same books again change nothing closed: Append skips, Merge writes the same values.
    // Overwrite would erase the closed vouchers and refuses as a whole.
    EXPECT_FALSE(
        blockingWait(ExcelService::importFile(books, ImportMode::Append, workbook)).hasErrors());
    EXPECT_FALSE(
        blockingWait(ExcelService::importFile(books, ImportMode::Merge, workbook)).hasErrors());
    const ImportResult overwrite =
        blockingWait(ExcelService::importFile(books, ImportMode::Overwrite, workbook));
    // Overwrite fails as a single error instead of one per row.
    ASSERT_EQ(overwrite.errors.size(), 1);
    EXPECT_TRUE(overwrite.errors[0].startsWith(kClosedText)) << overwrite.errors[0].toStdString();
    // None of the three imports changed a single record.
    EXPECT_EQ(backup_testing::snapshot(*db), snapshotBefore);
    // Only the two imports that went through (with no change) logged themselves.
    EXPECT_EQ(count("edit_log"), logBefore + 2);

    // Reset & Restore replaces the closed years, and says so in the log.
    EXPECT_FALSE(
        blockingWait(ExcelService::importFile(books, ImportMode::Restore, workbook)).hasErrors());
    // Restore replaces the closed period too and leaves the workbook's two vouchers.
    EXPECT_EQ(count("transactions"), 2);
}

TEST_F(EditLog, ImportsMakeAClosedVoucherARowErrorNamingTheDate)
{
    const QString head = addHead();
    // Exported and then removed before the closing, so the workbook holds a closed voucher the
    // books no longer have.
    const QString gone = addVoucher(head, QStringLiteral("2026-03-10")).id;
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    blockingWait(ExcelService::exportToFile(db, workbook));
    ASSERT_TRUE(await(vouchers::remove(books, gone, Source::browser())).ok());
    closeUntil(QStringLiteral("2026-03-31"));
    // Both modes would add that voucher, and each must refuse it as a single row error.
    for (ImportMode mode : {ImportMode::Append, ImportMode::Merge}) {
        const ImportResult result = blockingWait(ExcelService::importFile(books, mode, workbook));
        ASSERT_EQ(result.errors.size(), 1) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(result.errors[0].contains(kClosedText)) << result.errors[0].toStdString();
        // The refused row is not added in either mode.
        EXPECT_EQ(count("transactions"), 0);
    }
}

TEST_F(EditLog, LockCommandClosesReopensAndSaysSo)
{
    db->close();
    const auto lock = [&](QStringList args) {
        return runQuenvale(QStringList{QStringLiteral("lock")} + args +
                               QStringList{QStringLiteral("--database"), path},
                           dir.path());
    };
    // Without arguments the command only reports the state.
    EXPECT_EQ(lock({}).out.trimmed(), QStringLiteral("The books are open."));
    // Closing without --yes is refused with status 2.
    EXPECT_EQ(lock({QStringLiteral("--until"), QStringLiteral("2026-03-31")}).status, 2);
    auto run =
        lock({QStringLiteral("--until"), QStringLiteral("2026-03-31"), QStringLiteral("--yes")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The books here keep the default date format, so the expected text formats the date through
    // the default settings.
    const QString shown =
        GlobalSettings::defaultSettings().formatDate(QStringLiteral("2026-03-31"));
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("The books are closed up to %1.").arg(shown));
    EXPECT_EQ(lock({}).out.trimmed(), QStringLiteral("The books are closed up to %1.").arg(shown));
    run = lock({QStringLiteral("--reopen"), QStringLiteral("--yes")});
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("The books are open."));
    // The tabs around the operation make each match a whole field of a log line.
    run = runQuenvale({QStringLiteral("log"), QStringLiteral("--database"), path}, dir.path());
    EXPECT_TRUE(run.out.contains(QStringLiteral("\tBooks closed\t")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("\tBooks reopened\t")));
}

// Every particular set from the command line prints back as it was set, line breaks and
// backslashes included; an unknown key is a usage error naming the keys.
TEST_F(EditLog, SettingsCommandRoundTripsEveryKey)
{
    db->close();
    const auto settings = [&](QStringList args) {
        return runQuenvale(QStringList{QStringLiteral("settings")} + args +
                               QStringList{QStringLiteral("--database"), path},
                           dir.path());
    };
    // The default currency symbol is ₹: its names until they are set.
    auto run = settings({});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The keys come out in a fixed order, and the currency names already show the symbol's
    // defaults.
    EXPECT_EQ(run.out,
              "org.address=\norg.registration=\norg.tax_id=\norg.phone=\norg.email=\n"
              "receipt.signatory=\nreceipt.designation=\nreceipt.note=\ncurrency.major=Rupees\n"
              "currency.minor=Paise\n");

    const std::vector<std::pair<QString, QString>> values = {
        {"org.address", "12 Church Road\\nKottayam 686001\\nKerala"},
        {"org.registration", "Reg. 123/2001\\n80G: AAATQ1234FE20214 (to 31/03/2027)"},
        {"org.tax_id", "AAATQ1234F"},
        {"org.phone", "+91 481 2560000"},
        {"org.email", "office@quenvale.example"},
        {"receipt.signatory", "Thomas Mathew"},
        {"receipt.designation", "Treasurer"},
        {"receipt.note", "Exempt under 80G; keep C:\\\\Receipts safe, \"please\" = thanks"},
        {"currency.major", "Rupees"},
        {"currency.minor", "Paisa"},
    };
    QString expected;
    for (const auto& [key, value] : values) {
        run = settings({QStringLiteral("set"), key, value});
        EXPECT_EQ(run.status, 0) << key.toStdString() << run.err.toStdString();
        // Each set prints the key back with its value in the same escaped form as given.
        EXPECT_EQ(run.out, key + QLatin1Char('=') + value + QLatin1Char('\n'));
        expected += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    // Listing them all prints the same lines in the same order as they were set.
    EXPECT_EQ(settings({}).out, expected);
    // The stored texts are the ones meant: real line breaks, one backslash.
    auto books = AppDatabase::file(path);
    // The currency symbol is passed so that names not set fall back to that symbol's names.
    const auto stored = books->runSync(
        [](Sql& sql) { return books::organisation::read(sql, QStringLiteral("₹")); });
    books->close();
    EXPECT_EQ(stored.address, QStringLiteral("12 Church Road\nKottayam 686001\nKerala"));
    EXPECT_EQ(stored.note,
              QStringLiteral("Exempt under 80G; keep C:\\Receipts safe, \"please\" = thanks"));

    // An unknown key is a usage error with status 2 and changes nothing.
    run = settings({QStringLiteral("set"), QStringLiteral("org.pan"), QStringLiteral("X")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral(
        "Unknown setting \"org.pan\". The settings are: org.address, org.registration, "
        "org.tax_id, org.phone, org.email, receipt.signatory, receipt.designation, receipt.note, "
        "currency.major, currency.minor.")))
        << run.err.toStdString();
    // Four lines where three are allowed; this is status 1, a refused value rather than a usage
    // error.
    run = settings({QStringLiteral("set"), QStringLiteral("org.registration"),
                    QStringLiteral("a\\nb\\nc\\nd")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed(), QStringLiteral("Registration has more than 3 lines."));
    // Clearing a currency name returns it to the symbol's.
    run = settings({QStringLiteral("set"), QStringLiteral("currency.minor"), QString()});
    EXPECT_EQ(run.out, QStringLiteral("currency.minor=Paise\n"));
    run = runQuenvale({QStringLiteral("log"), QStringLiteral("--database"), path}, dir.path());
    // Ten sets plus the clear make eleven; setting currency.major to its default value still
    // counts, and the two refused calls add none.
    EXPECT_EQ(run.out.count(QStringLiteral("\tOrganisation particulars changed\t")), 11);
}

// A kill at any moment of an import leaves its records and their entries together, or neither.
TEST_F(EditLog, AKilledImportLeavesChangesAndEntriesTogether)
{
    const QString head = addHead();
    db->runSync([&](Sql& sql) {
        // All 20000 in one transaction, so the workbook is large enough that the import is still
        // running when a kill comes.
        sql.writeTransaction([&] {
            for (int i = 0; i < 20000; ++i)
                sql.insert(TransactionsCompanion::insert(
                    newId(), head, 10, QStringLiteral("2026-05-01"), QStringLiteral("V%1").arg(i)));
        });
    });
    const QString workbook = dir.filePath(QStringLiteral("Big.xlsx"));
    blockingWait(ExcelService::exportToFile(db, workbook));
    db->close();
    // The kills fall at different moments of the import's run.
    for (int delayMs : {100, 400, 900, 1600}) {
        // Each kill gets a new file, so every import starts on fresh books.
        const QString target = dir.filePath(QStringLiteral("killed-%1.db").arg(delayMs));
        QProcess p;
        p.setProcessEnvironment(backup_testing::commandEnvironment(dir.path()));
        p.start(QStringLiteral(QUENVALE_BINARY), {QStringLiteral("import"), QStringLiteral("merge"),
                                                  workbook, QStringLiteral("--database"), target});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(delayMs);
        // The process is killed outright, with no chance to tidy up.
        p.kill();
        p.waitForFinished();
        auto killed = AppDatabase::file(target);
        killed->runSync([&](Sql& sql) {
            const qint64 vouchers =
                sql.scalarInt(QStringLiteral("SELECT count(*) FROM transactions")).value_or(-1);
            const qint64 logged =
                sql.scalarInt(QStringLiteral("SELECT count(*) FROM edit_log WHERE record_kind = "
                                             "'voucher'"))
                    .value_or(-1);
            // Records and their voucher entries are committed together: equal counts, and either
            // none or all of them.
            EXPECT_EQ(vouchers, logged) << delayMs;
            EXPECT_TRUE(vouchers == 0 || vouchers == 20000) << delayMs;
            // Whatever the kill left, the chain of seals must still check out.
            EXPECT_TRUE(edit_log::verify(sql).ok()) << delayMs;
            // An import into new books sets the index of record ids aside while it runs; a kill
            // at any moment leaves it there.
            EXPECT_TRUE(hasRecordIndex(sql)) << delayMs;
        });
        killed->close();
    }
}

// The books moved to a new computer through a workbook keep their history and their closed date;
// entries already present are not brought twice.
TEST_F(EditLog, TheLogAndTheClosedDateTravelWithTheWorkbook)
{
    const QString head = addHead();
    addVoucher(head, QStringLiteral("2026-06-25"));
    closeUntil(QStringLiteral("2026-03-31"));
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    blockingWait(ExcelService::exportToFile(db, workbook));
    // The log's start, the head, the voucher and the closing, with the ids they were given.
    const auto original = entries();

    // A separate file stands for the new computer's books.
    const QString otherPath = dir.filePath(QStringLiteral("new-computer.db"));
    auto other = AppDatabase::file(otherPath);
    Books otherBooks(other);
    const auto ids = [&] {
        return other->runSync([](Sql& sql) {
            QStringList out;
            edit_log::forEach(sql, [&](const edit_log::Entry& e) { out << e.id; });
            return out;
        });
    };
    EXPECT_FALSE(blockingWait(ExcelService::importFile(otherBooks, ImportMode::Restore, workbook))
                     .hasErrors());
    // Every original entry must arrive with its own id, not as a new entry.
    QStringList afterRestore = ids();
    for (const edit_log::Entry& e : original)
        EXPECT_TRUE(afterRestore.contains(e.id)) << e.operation.toStdString();
    // The closed date arrives along with the records.
    EXPECT_EQ(other->runSync([](Sql& sql) { return closing::closedUntil(sql); }),
              QDate(2026, 3, 31));
    EXPECT_FALSE(blockingWait(ExcelService::importFile(otherBooks, ImportMode::Merge, workbook))
                     .hasErrors());
    // Only the Merge's own entry is new: the rows are as they were, the entries there already.
    EXPECT_EQ(ids().size(), afterRestore.size() + 1);
    EXPECT_TRUE(other->runSync([](Sql& sql) { return edit_log::verify(sql); }).ok());
    // Both imports outnumbered the log they came into, and left its index of record ids as it was.
    other->runSync([&](Sql& sql) {
        // After both imports the index must still exist.
        EXPECT_TRUE(hasRecordIndex(sql));
        edit_log::Filter byRecord;
        const auto voucher = std::find_if(original.begin(), original.end(), [](const auto& e) {
            return e.recordKind == QLatin1String("voucher");
        });
        ASSERT_NE(voucher, original.end());
        // Looks up the imported log by the voucher's record id, a search that uses that index.
        byRecord.recordId = voucher->recordId;
        EXPECT_FALSE(edit_log::read(sql, byRecord).empty());
    });
    other->close();
}

// Restoring a copy keeps the entries written since the copy and logs itself.
TEST_F(EditLog, RestoringACopyKeepsTheEntriesWrittenSince)
{
    const QString head = addHead();
    // Taken when the log holds only the start and the head, with no voucher.
    const auto copy = db->runSync([&](Sql& sql) {
        return BackupCopies::take(sql, path, CopyReason::Daily, QDateTime::currentDateTime());
    });
    ASSERT_TRUE(copy);
    // Added after the copy, so this voucher's entry is one of those written since.
    addVoucher(head, QStringLiteral("2026-06-25"));
    const auto before = entries();
    const QString name = QFileInfo(*copy).fileName();
    // Restores through the callback given, which puts the copy's file back in place.
    await(whole::restoreCopy(books, name, [&](Sql& sql) {
        return BackupCopies::restore(sql, path, name, QDateTime::currentDateTime());
    }));
    const auto after = entries();
    // The copy had no voucher.
    EXPECT_EQ(count("transactions"), 0);
    // The entries written since the copy are kept, and one more is added for the restore.
    ASSERT_EQ(after.size(), before.size() + 1);
    // Every earlier seal is unchanged, so the chain continues from them.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].hash, before[i].hash) << i;
    EXPECT_EQ(after.back().operation, QStringLiteral("Copy restored"));
    EXPECT_TRUE(after.back().changes.contains(QStringLiteral("safetyCopySha256")));
    db->close();
    // Verified by the command line after our connection is closed.
    EXPECT_EQ(verify().status, 0) << verify().out.toStdString();
}
