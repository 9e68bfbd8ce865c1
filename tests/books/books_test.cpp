// The books layer: every named operation changes the books in one transaction and announces
// what it changed; a refusal changes nothing and says why in the operation's words.

#include "books/donors.h"
#include "books/ids.h"
#include "books/masters.h"
#include "books/organisation.h"
#include "books/reads.h"
#include "books/vouchers.h"
#include "books/whole_books.h"
#include "database/rows.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace books;
using testing_support::await;

// Texts in failure messages as texts (found by argument-dependent lookup, so not in the unnamed
// namespace).
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every test gets its own empty database and a Books over it; members are initialised in
// declaration order, so db exists before books is built on it.
struct BooksTest : ::testing::Test {
    std::shared_ptr<AppDatabase> db = testing_support::emptyDatabase();
    Books books{db};

    // A head and a donor with a family member, written through the operations themselves.
    void seed()
    {
        // Adds an Income head, region R1, relationship SON, and donor code 5 with one family
        // member in relationship SON and region R1. Later tests rely on that donor code, on one
        // donor and one family row, and on the region and relationship being in use.
        head = await(heads::add(books, QStringLiteral("Donation"), QStringLiteral("Income"), 0,
                                Source::accountHeads()))
                   .id;
        region = await(codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                                  QStringLiteral("North"), Source::regions()))
                     .id;
        relation = await(codes::add(books, CodeList::Relationships, QStringLiteral("SON"),
                                    QStringLiteral("Son"), Source::relationships()))
                       .id;
        // The id is made before the save because the member row refers to it, so the donor and its
        // member are written by one save.
        donorId = newId();
        donors::MemberChanges members;
        members.added.push_back({newId(), donorId, 7, QStringLiteral("Anu"), std::nullopt,
                                 std::nullopt, QStringLiteral("SON")});
        const Outcome saved = await(donors::save(
            books, std::nullopt, donorId,
            {.code = 5, .name = QStringLiteral("Mathew"), .regionCode = QStringLiteral("R1")},
            members, Source::donorRegister()));
        // A fatal assertion here returns only from seed; the calling test goes on afterwards.
        ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    }

    // The table name is pasted into the SQL, so it is only ever given fixed names from these
    // tests; -1 stands for no value.
    qint64 count(const char* table)
    {
        return await(db->run([table](Sql& sql) {
            return sql
                .scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
                .value_or(-1);
        }));
    }

    // Filled by seed; they stay empty in tests that do not call it.
    QString head, region, relation, donorId;
};

// A voucher of amount 1500.5 under the given head, numbered R001 unless another number is given.
vouchers::VoucherInput voucher(const QString& head, const QString& no = QStringLiteral("R001"))
{
    return {
        .date = QStringLiteral("2026-06-25"), .voucherNo = no, .headId = head, .amount = 1500.5};
}

} // namespace

// One row per operation: what it is called and which records it announces (table, kind).
TEST_F(BooksTest, EveryOperationAnnouncesItselfAndTheRecordsItChanged)
{
    seed();
    // The spy is attached after seed, so only the ten operations below are recorded, one
    // announcement each, in the order of the expected table.
    QSignalSpy announced(&books, &Books::changed);
    const QString voucherId = await(vouchers::add(books, voucher(head), Source::entryForm())).id;
    TransactionsCompanion correction;
    correction.voucherNo = QStringLiteral("R002");
    await(vouchers::correct(books, voucherId, correction, Source::browser()));
    await(vouchers::remove(books, voucherId, Source::browser()));
    const QString other = await(heads::add(books, QStringLiteral("Rent"), QStringLiteral("Expense"),
                                           2, Source::accountHeads()))
                              .id;
    await(heads::edit(books, other, QStringLiteral("Office Rent"), QStringLiteral("Expense"), 1,
                      Source::accountHeads()));
    await(heads::remove(books, other, Source::accountHeads()));
    await(codes::rename(books, CodeList::Regions, region, QStringLiteral("North Zone"),
                        Source::regions()));
    // Unlike R1, no donor belongs to this region, so removing it succeeds.
    const QString south = await(codes::add(books, CodeList::Regions, QStringLiteral("R2"),
                                           QStringLiteral("South"), Source::regions()))
                              .id;
    await(codes::remove(books, CodeList::Regions, south, Source::regions()));
    // Announces two records: the family rows first, then the donor, and that order is checked.
    await(donors::remove(books, donorId, Source::donorRegister()));

    using K = RecordChange::Kind;
    struct Expected {
        const char* operation;
        const char* source;
        std::vector<std::pair<const tables::Table*, K>> records;
    };
    const std::vector<Expected> expected = {
        {"Voucher added", "the entry form", {{&tables::transactions, K::Created}}},
        {"Voucher corrected", "the transactions browser", {{&tables::transactions, K::Changed}}},
        {"Voucher deleted", "the transactions browser", {{&tables::transactions, K::Deleted}}},
        {"Account head added", "the account heads", {{&tables::accountHeads, K::Created}}},
        {"Account head changed", "the account heads", {{&tables::accountHeads, K::Changed}}},
        {"Account head deleted", "the account heads", {{&tables::accountHeads, K::Deleted}}},
        {"Region renamed", "the regions", {{&tables::regions, K::Changed}}},
        {"Region added", "the regions", {{&tables::regions, K::Created}}},
        {"Region deleted", "the regions", {{&tables::regions, K::Deleted}}},
        {"Donor deleted",
         "the donor register",
         {{&tables::donorFamilies, K::Deleted}, {&tables::donors, K::Deleted}}},
    };
    // Waits until the spy holds one entry per expected row; if that count is never reached, the
    // assertion stops the test before the indexing below.
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return announced.size() == int(expected.size()); }));
    for (size_t i = 0; i < expected.size(); ++i) {
        // The first argument of each Books::changed emission is the ChangeSet.
        const auto changes = announced[int(i)][0].value<ChangeSet>();
        SCOPED_TRACE(expected[i].operation);
        EXPECT_EQ(changes.operation, QLatin1String(expected[i].operation));
        EXPECT_EQ(changes.source.text, QLatin1String(expected[i].source));
        // Fatal, so the loop below never indexes past the shorter of the two record lists.
        ASSERT_EQ(changes.records.size(), expected[i].records.size());
        for (size_t r = 0; r < changes.records.size(); ++r) {
            EXPECT_EQ(changes.records[r].table, expected[i].records[r].first);
            EXPECT_EQ(changes.records[r].kind, expected[i].records[r].second);
        }
    }
    // The correction's values before and after, in column order.
    const auto corrected = announced[1][0].value<ChangeSet>().records.front();
    const int voucherNo = tables::transactions.indexOf(u"voucher_no");
    EXPECT_EQ(corrected.before[size_t(voucherNo)], SqlValue(QStringLiteral("R001")));
    EXPECT_EQ(corrected.after[size_t(voucherNo)], SqlValue(QStringLiteral("R002")));
    // The amount was not corrected but still appears in after, so after carries the whole row and
    // not only the changed columns.
    EXPECT_EQ(corrected.after[size_t(tables::transactions.indexOf(u"amount"))], SqlValue(1500.5));
}

// The imports of a backup workbook, Reset All Data and the demo data are operations of the books,
// announced as a whole once they committed; a workbook refused before any change announces nothing.
TEST_F(BooksTest, WholeBooksOperationsAnnounceThemselvesAsAWhole)
{
    seed();
    await(vouchers::add(books, voucher(head), Source::entryForm()));
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    // The workbook is exported after a voucher exists, so it holds one transaction for the imports
    // below to bring back.
    blockingWait(ExcelService::exportToFile(db, workbook));
    const QString notAWorkbook = dir.filePath(QStringLiteral("notes.xlsx"));
    {
        QFile f(notAWorkbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    QSignalSpy announced(&books, &Books::changed);
    // The refused workbook must add no announcement; the later count of exactly six relies on
    // that.
    EXPECT_THROW(blockingWait(ExcelService::importFile(books, ImportMode::Merge, notAWorkbook)),
                 std::exception);
    const struct {
        ImportMode mode;
        const char* operation;
    } imports[] = {{ImportMode::Merge, "Import (Merge)"},
                   {ImportMode::Append, "Import (Append)"},
                   {ImportMode::Overwrite, "Import (Overwrite)"},
                   {ImportMode::Restore, "Reset & Restore"}};
    // All four modes read the same workbook one after another, and each must finish without
    // errors.
    for (const auto& i : imports)
        EXPECT_FALSE(blockingWait(ExcelService::importFile(books, i.mode, workbook)).hasErrors());
    // After Reset & Restore, the last import, the books again hold the single exported
    // transaction.
    EXPECT_EQ(count("transactions"), 1);
    blockingWait(ExcelService::resetAllTables(books, Source::settings()));
    EXPECT_EQ(count("transactions") + count("donors") + count("account_heads"), 0);
    // Demo seeding writes through the given callback, which inserts one head; the final
    // account_heads count of 1 shows that only this row was written.
    await(whole::seedDemoData(books, [](BookWriter& w) {
        w.insert(AccountHeadsCompanion::insert(newId(), QStringLiteral("Rent"),
                                               QStringLiteral("Expense")));
    }));

    // Six entries: the four imports, the reset and the demo data; the refused workbook adds none.
    ASSERT_TRUE(testing_support::waitUntil([&] { return announced.size() == 6; }));
    const QString fromWorkbook = QStringLiteral("an import of the workbook Backup.xlsx");
    for (int n = 0; n < 6; ++n) {
        const auto changes = announced[n][0].value<ChangeSet>();
        EXPECT_TRUE(changes.everything) << n;
        // The first four entries come in the order of imports, so the table is indexed by the same
        // position.
        if (n < 4) {
            EXPECT_EQ(changes.operation, QLatin1String(imports[n].operation));
            EXPECT_EQ(changes.source.text, fromWorkbook);
        }
    }
    EXPECT_EQ(announced[4][0].value<ChangeSet>().operation, QStringLiteral("Reset All Data"));
    EXPECT_EQ(announced[4][0].value<ChangeSet>().source.text, QStringLiteral("the settings"));
    EXPECT_EQ(announced[5][0].value<ChangeSet>().operation, QStringLiteral("Demo data seeded"));
    EXPECT_EQ(count("account_heads"), 1);
}

// Each refusal in the operation's own words; nothing is written and nothing announced.
TEST_F(BooksTest, RefusalsChangeNothingAndSayWhy)
{
    seed();
    // The spy is cleared after the setup voucher, so only refusals could show up in it; none may.
    QSignalSpy announced(&books, &Books::changed);
    const QString usedHead = head;
    await(vouchers::add(books, voucher(usedHead), Source::entryForm()));
    announced.clear();

    struct Case {
        const char* what;
        std::function<QFuture<Outcome>()> run;
        Outcome::Status status;
        QString message;
    };
    // A copy of the standard voucher with only the amount replaced.
    auto withAmount = [&](double amount) {
        auto v = voucher(usedHead);
        v.amount = amount;
        return v;
    };
    const std::vector<Case> cases = {
        {"empty voucher number",
         [&] {
             return vouchers::add(books, voucher(usedHead, QStringLiteral("  ")),
                                  Source::entryForm());
         },
         Outcome::Status::Invalid, QStringLiteral("Please enter a Voucher / Receipt No.")},
        {"amount beyond the books",
         [&] { return vouchers::add(books, withAmount(1e14), Source::entryForm()); },
         Outcome::Status::Invalid, QStringLiteral("The amount is larger than the books keep.")},
        {"amount that is no number",
         [&] {
             return vouchers::add(books, withAmount(std::numeric_limits<double>::quiet_NaN()),
                                  Source::entryForm());
         },
         Outcome::Status::Invalid, QStringLiteral("Please enter the amount as a number.")},
        {"donor code of nobody",
         [&] {
             auto v = voucher(usedHead);
             // No donor has code 99; seed gave out only code 5.
             v.donorCode = 99;
             return vouchers::add(books, v, Source::entryForm());
         },
         Outcome::Status::Missing, QStringLiteral("Donor code not found.")},
        {"donor code of another donor than the one chosen",
         [&] {
             auto v = voucher(usedHead);
             // Code 5 belongs to seed's donor, so naming another member together with it is a
             // contradiction and not a lookup miss.
             v.memberId = QStringLiteral("someone-else");
             v.donorCode = 5;
             return vouchers::add(books, v, Source::entryForm());
         },
         Outcome::Status::Invalid,
         QStringLiteral("The donor code names another donor than the one chosen. Clear the code "
                        "or choose the donor again.")},
        {"head named as another, in other letters and blanks",
         [&] {
             // Leading and trailing blanks and letter case are ignored when names are compared,
             // and the message quotes the stored name, not the typed one.
             return heads::add(books, QStringLiteral(" donation "), QStringLiteral("Expense"), 0,
                               Source::accountHeads());
         },
         Outcome::Status::Duplicate,
         QStringLiteral("A head named \"Donation\" already exists. Add another?")},
        {"head gone",
         [&] {
             return vouchers::add(books, voucher(QStringLiteral("no-such-head")),
                                  Source::entryForm());
         },
         Outcome::Status::Missing,
         QStringLiteral("The account head no longer exists. Choose another.")},
        {"head in use", [&] { return heads::remove(books, usedHead, Source::accountHeads()); },
         Outcome::Status::InUse,
         QStringLiteral("Cannot delete — transactions exist for this head.")},
        {"region code taken",
         [&] {
             return codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                               QStringLiteral("Again"), Source::regions());
         },
         Outcome::Status::Duplicate, QStringLiteral("Region code R1 already exists.")},
        {"region in use",
         [&] { return codes::remove(books, CodeList::Regions, region, Source::regions()); },
         Outcome::Status::InUse,
         QStringLiteral("Cannot delete — donors still belong to this region.")},
        {"relationship in use",
         [&] {
             return codes::remove(books, CodeList::Relationships, relation,
                                  Source::relationships());
         },
         Outcome::Status::InUse,
         QStringLiteral("Cannot delete — family members still have this relationship.")},
        {"donor code taken",
         [&] {
             // A new donor, with no earlier version, asking for seed's code 5.
             return donors::save(books, std::nullopt, newId(),
                                 {.code = 5, .name = QStringLiteral("Other")}, {},
                                 Source::donorRegister());
         },
         Outcome::Status::Duplicate, QStringLiteral("Donor Code 5 already exists.")},
        {"head name too long",
         [&] {
             // 201 characters, one more than the limit of 200 named in the message.
             return heads::add(books, QString(201, QLatin1Char('x')), QStringLiteral("Income"), 0,
                               Source::accountHeads());
         },
         Outcome::Status::Invalid, QStringLiteral("head name is longer than 200 characters.")},
    };
    // Counts taken after the setup voucher; the loop below must leave them unchanged.
    const qint64 vouchersBefore = count("transactions"), headsBefore = count("account_heads");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = await(c.run());
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.message, c.message);
    }
    EXPECT_EQ(count("transactions"), vouchersBefore);
    EXPECT_EQ(count("account_heads"), headsBefore);
    // One region shows the duplicate R1 was not inserted next to seed's.
    EXPECT_EQ(count("regions"), 1);
    // Pending events are handled first, so an announcement delivered through the event loop would
    // still reach the spy before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.size(), 0);
}

// A typed donor code links the voucher to its donor; a head may share a name once the user chose
// to keep both, and a head keeps its own name (in other letters) without being asked.
TEST_F(BooksTest, DonorCodesAndHeadNamesAsTheUserMeantThem)
{
    seed();
    auto v = voucher(head);
    // Only the code is given, with no member chosen; the stored voucher must link to the donor
    // that owns code 5.
    v.donorCode = 5;
    const Outcome saved = await(vouchers::add(books, v, Source::entryForm()));
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    const auto stored = await(db->run([](Sql& sql) { return sql.select<Transaction>(); }));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].memberId, std::optional<QString>(donorId));

    // SameName::Allow lets "DONATION" stand beside "Donation" instead of being refused as
    // Duplicate.
    const Outcome both = await(heads::add(books, QStringLiteral("DONATION"), QStringLiteral("Income"),
                                          0, Source::accountHeads(), heads::SameName::Allow));
    EXPECT_TRUE(both.ok());
    const QString rent = await(heads::add(books, QStringLiteral("Rent"), QStringLiteral("Expense"),
                                          0, Source::accountHeads()))
                             .id;
    // Renaming a head to its own name in other letters is not a clash with itself.
    EXPECT_TRUE(await(heads::edit(books, rent, QStringLiteral("RENT"), QStringLiteral("Expense"), 1,
                                  Source::accountHeads()))
                    .ok());
    // Renaming to the name of another head is refused without Allow, and the message quotes
    // "Donation" rather than the typed "donation".
    const Outcome renamed = await(heads::edit(books, rent, QStringLiteral("donation"),
                                              QStringLiteral("Expense"), 1, Source::accountHeads()));
    EXPECT_EQ(renamed.status, Outcome::Status::Duplicate);
    EXPECT_EQ(renamed.message,
              QStringLiteral("A head named \"Donation\" already exists. Add another?"));
    // Donation, DONATION and Rent.
    EXPECT_EQ(count("account_heads"), 3);
}

// A donor saved with a member the books refuse is not stored either: the whole save goes back.
TEST_F(BooksTest, ARefusalPartWayThroughAnOperationKeepsNothingOfIt)
{
    seed();
    const QString newDonor = newId();
    donors::MemberChanges members;
    // No relationship "GONE" exists, so the member row is refused after the donor row was already
    // attempted.
    members.added.push_back({newId(), newDonor, 8, QStringLiteral("Biju"), std::nullopt,
                             std::nullopt, QStringLiteral("GONE")});
    const Outcome o = await(donors::save(books, std::nullopt, newDonor,
                                         {.code = 6, .name = QStringLiteral("Thomas")}, members,
                                         Source::donorRegister()));
    // The missing relation is reported as Missing, and the donor row goes back with it.
    EXPECT_EQ(o.status, Outcome::Status::Missing);
    EXPECT_EQ(
        o.message,
        QStringLiteral("Cannot save — the chosen region or a member's relation no longer exists."));
    // Still only seed's donor and its one family row.
    EXPECT_EQ(count("donors"), 1);
    EXPECT_EQ(count("donor_families"), 1);
}

// A refusal no rule of the books explains (here a trigger of the database) names what was
// refused and the database's reason, and keeps the status its kind stands for.
TEST_F(BooksTest, RefusalsNoRuleExplainsSayWhatWasRefusedAndWhy)
{
    seed();
    const QString voucherId = await(vouchers::add(books, voucher(head), Source::entryForm())).id;
    // No voucher uses this head, so its delete passes the in-use rule and reaches the trigger.
    const QString spare = await(heads::add(books, QStringLiteral("Rent"), QStringLiteral("Expense"),
                                           1, Source::accountHeads()))
                              .id;
    // The triggers abort every update and delete on these four tables with the reason 'on hold';
    // inserts still work, and they are made after the voucher and spare head exist.
    await(db->run([](Sql& sql) {
        for (const char* table : {"transactions", "account_heads", "regions", "donors"}) {
            for (const char* when : {"UPDATE", "DELETE"})
                sql.exec(QStringLiteral("CREATE TRIGGER hold_%1_%2 BEFORE %2 ON %1 BEGIN "
                                        "SELECT RAISE(ABORT, 'on hold'); END")
                             .arg(QLatin1String(table), QLatin1String(when)));
        }
    }));
    TransactionsCompanion correction;
    correction.voucherNo = QStringLiteral("R009");
    struct Case {
        const char* what;
        std::function<QFuture<Outcome>()> run;
        QString message;
    };
    // Each message is the operation's own phrase, then ": " and the database's reason.
    const std::vector<Case> cases = {
        {"voucher corrected",
         [&] { return vouchers::correct(books, voucherId, correction, Source::browser()); },
         QStringLiteral("Could not update the transaction: on hold")},
        {"voucher deleted", [&] { return vouchers::remove(books, voucherId, Source::browser()); },
         QStringLiteral("Could not delete the transaction: on hold")},
        {"head changed",
         [&] {
             return heads::edit(books, spare, QStringLiteral("Rent"), QStringLiteral("Expense"), 2,
                                Source::accountHeads());
         },
         QStringLiteral("The account head could not be saved: on hold")},
        {"head deleted", [&] { return heads::remove(books, spare, Source::accountHeads()); },
         QStringLiteral("Cannot delete the account head: on hold")},
        {"region renamed",
         [&] {
             return codes::rename(books, CodeList::Regions, region, QStringLiteral("N"),
                                  Source::regions());
         },
         QStringLiteral("The region could not be saved: on hold")},
        {"region deleted",
         [&] { return codes::remove(books, CodeList::Regions, region, Source::regions()); },
         QStringLiteral("The region could not be deleted: on hold")},
        {"donor deleted", [&] { return donors::remove(books, donorId, Source::donorRegister()); },
         QStringLiteral("Could not delete the donor: on hold")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = await(c.run());
        // A database refusal is reported with the Invalid status.
        EXPECT_EQ(o.status, Outcome::Status::Invalid);
        EXPECT_EQ(o.message, c.message);
    }
    // The voucher, both heads and the family row all survive the refused operations.
    EXPECT_EQ(count("transactions"), 1);
    EXPECT_EQ(count("account_heads"), 2);
    EXPECT_EQ(count("donor_families"), 1);
}

// A change of a record deleted meanwhile writes nothing and says the record is gone.
TEST_F(BooksTest, ChangesOfARecordThatIsGoneWriteNothing)
{
    seed();
    // A fresh id that was never stored stands for a record deleted meanwhile.
    const QString gone = newId();
    TransactionsCompanion correction;
    correction.voucherNo = QStringLiteral("R009");
    // Passed to save as the earlier version, so the save is an update of a donor the books no
    // longer hold.
    const Donor stored{gone, 9, QStringLiteral("Gone")};
    // All four futures start as the vector is built and are only awaited in the loop below.
    const std::vector<std::pair<QFuture<Outcome>, QString>> cases = {
        {vouchers::correct(books, gone, correction, Source::browser()),
         QStringLiteral("Nothing was updated: this transaction no longer exists.")},
        {heads::edit(books, gone, QStringLiteral("X"), QStringLiteral("Income"), 0,
                     Source::accountHeads()),
         QStringLiteral("Nothing was updated: this account head no longer exists.")},
        {codes::rename(books, CodeList::Relationships, gone, QStringLiteral("X"),
                       Source::relationships()),
         QStringLiteral("Nothing was updated: this relationship no longer exists.")},
        {donors::save(books, stored, gone, {.code = 9, .name = QStringLiteral("Gone")}, {},
                      Source::donorRegister()),
         QStringLiteral("Nothing was updated: this donor no longer exists.")},
    };
    for (const auto& [future, message] : cases) {
        const Outcome o = await(future);
        // Gone, not Missing, marks a record that disappeared under the change.
        EXPECT_EQ(o.status, Outcome::Status::Gone) << message.toStdString();
        EXPECT_EQ(o.message, message);
    }
    // No transaction appears, and the donor count is still seed's one, so the update of a missing
    // donor did not insert it.
    EXPECT_EQ(count("transactions"), 0);
    EXPECT_EQ(count("donors"), 1);
}

// An import may have stored a date in another form; correcting the voucher's other fields keeps
// it, while a new date must still be one.
TEST_F(BooksTest, ACorrectionKeepsADateStoredInAnotherForm)
{
    seed();
    // Written directly through SQL, bypassing the voucher rules, so the date is stored in a form
    // the books would not accept from a correction.
    await(db->run([this](Sql& sql) {
        sql.insert(TransactionsCompanion::insert(
            QStringLiteral("t1"), head, 10, QStringLiteral("25/06/2026"), QStringLiteral("R1")));
    }));
    TransactionsCompanion correction;
    // Passing the stored date back unchanged is accepted even though it is not yyyy-MM-dd.
    correction.transactionDate = QStringLiteral("25/06/2026");
    correction.voucherNo = QStringLiteral("R2");
    EXPECT_TRUE(
        await(vouchers::correct(books, QStringLiteral("t1"), correction, Source::browser())).ok());
    // A different date has to be yyyy-MM-dd, so this one is refused.
    correction.transactionDate = QStringLiteral("26/06/2026");
    const Outcome o =
        await(vouchers::correct(books, QStringLiteral("t1"), correction, Source::browser()));
    EXPECT_EQ(o.status, Outcome::Status::Invalid);
    EXPECT_EQ(o.message,
              QStringLiteral("The date \"26/06/2026\" is not a date written yyyy-MM-dd."));
    // The first correction changed the number and kept the date; the refused second one wrote
    // nothing.
    const auto stored = await(db->run(
        [](Sql& sql) { return sql.selectOne<Transaction>(QStringLiteral("WHERE id = 't1'")); }));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->transactionDate, QStringLiteral("25/06/2026"));
    EXPECT_EQ(stored->voucherNo, QStringLiteral("R2"));
}

// The books of a database nobody used go without opening it: no file is made for them.
// The organisation's particulars live in the books: saved, read back, each change logged, the
// currency's names defaulting from the symbol until they are set.
TEST_F(BooksTest, OrganisationParticularsRoundTripAndCurrencyNamesFollowTheSymbol)
{
    // Fresh books hold no particulars, so the currency names come from the symbol's defaults and
    // the other fields are empty.
    const OrganisationParticulars none = await(organisation::readFrom(books, QStringLiteral("₹")));
    EXPECT_EQ(none.currencyMajor, QStringLiteral("Rupees"));
    EXPECT_EQ(none.currencyMinor, QStringLiteral("Paise"));
    EXPECT_TRUE(none.address.isEmpty());
    // CHF has no default names, so both come back empty.
    for (const auto& [symbol, major, minor] :
         std::vector<std::tuple<QString, QString, QString>>{{"$", "Dollars", "Cents"},
                                                            {"€", "Euros", "Cents"},
                                                            {"£", "Pounds", "Pence"},
                                                            {"CHF", "", ""}}) {
        const auto read = await(organisation::readFrom(books, symbol));
        EXPECT_EQ(read.currencyMajor, major) << symbol.toStdString();
        EXPECT_EQ(read.currencyMinor, minor) << symbol.toStdString();
    }

    const OrganisationParticulars saved{
        .address = QStringLiteral("12 Church Road\nKottayam 686001\nKerala"),
        .registration = QStringLiteral("Reg. No 123/2001\n80G approval AAATQ1234FE20214\nValid "
                                       "to 31/03/2027"),
        .taxId = QStringLiteral("AAATQ1234F"),
        .phone = QStringLiteral("+91 481 2560000"),
        .email = QStringLiteral("office@quenvale.example"),
        .signatory = QStringLiteral("Thomas Mathew"),
        .designation = QStringLiteral("Treasurer"),
        .note = QStringLiteral("Donations are exempt under section 80G."),
        .currencyMajor = QStringLiteral("Rupees"),
        .currencyMinor = QStringLiteral("Paise")};
    const Outcome outcome = await(organisation::save(books, saved, Source::settings()));
    ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
    // Read with "$", yet the saved Rupees and Paise come back: stored names take precedence over
    // the symbol's defaults.
    EXPECT_EQ(await(organisation::readFrom(books, QStringLiteral("$"))), saved);

    // One key at a time; an empty value removes it and the default returns.
    ASSERT_TRUE(await(organisation::set(books, QStringLiteral("currency.minor"), QString(),
                                        Source::command()))
                    .ok());
    // Outer blanks are trimmed while inner runs are kept, so "  0481 22  " is stored as "0481 22".
    ASSERT_TRUE(await(organisation::set(books, QStringLiteral("org.phone"),
                                        QStringLiteral("  0481 22  "), Source::command()))
                    .ok());
    const auto changed = await(organisation::readFrom(books, QStringLiteral("$")));
    // The emptied minor name falls back to the default for "$".
    EXPECT_EQ(changed.currencyMinor, QStringLiteral("Cents"));
    EXPECT_EQ(changed.phone, QStringLiteral("0481 22"));

    // Up to 100 log entries, starting at the first.
    const auto entries = await(reads::logEntries(books, {}, 100, 0));
    const auto logged = std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.operation == QLatin1String("Organisation particulars changed");
    });
    EXPECT_EQ(logged, 12); // ten saved, then two set
}

TEST_F(BooksTest, OrganisationParticularsRefuseWhatAReceiptCannotCarry)
{
    // A stored value, so the before and after comparisons show that refused changes leave existing
    // settings alone.
    ASSERT_TRUE(await(organisation::set(books, QStringLiteral("org.tax_id"),
                                        QStringLiteral("AAATQ1234F"), Source::command()))
                    .ok());
    const auto settings = [&] {
        return await(db->run([](Sql& sql) {
            QStringList rows;
            // Each row read as "id=value", ordered by id, so two reads compare as lists.
            sql.forEachRow(QStringLiteral("SELECT id || '=' || value FROM book_settings ORDER BY id"),
                           {}, [&](const SqlRow& r) { rows << r.text(0); });
            return rows;
        }));
    };
    const QStringList before = settings();
    const qint64 logged = count("edit_log");
    struct Case {
        const char* key;
        QString value;
        QString message;
    };
    // An unknown key is refused with the full list of keys; each known key has its own length,
    // line and control-character rules.
    const std::vector<Case> cases = {
        {"org.pan", "X",
         "Unknown setting \"org.pan\". The settings are: org.address, org.registration, "
         "org.tax_id, org.phone, org.email, receipt.signatory, receipt.designation, "
         "receipt.note, currency.major, currency.minor."},
        {"org.tax_id", QString(21, u'A'), "Tax ID (PAN) is longer than 20 characters."},
        {"org.phone", "0481\n2560000", "Phone must be one line."},
        {"receipt.signatory", QStringLiteral("Thomas\tMathew"),
         "Signatory contains a control character (code 9)."},
        {"org.address", QStringLiteral("Church Road\x01"),
         "Address contains a control character (code 1)."},
        {"org.registration", "one\ntwo\nthree\nfour", "Registration has more than 3 lines."},
        {"receipt.note", QString(1001, u'n'), "Receipt note is longer than 1000 characters."},
    };
    for (const Case& c : cases) {
        const Outcome o =
            await(organisation::set(books, QLatin1String(c.key), c.value, Source::command()));
        EXPECT_EQ(o.status, Outcome::Status::Invalid) << c.key;
        EXPECT_EQ(o.message, c.message) << c.key;
    }
    OrganisationParticulars bad;
    // "\r\n", "\r" and "\n" each end a line, so this is four lines; with the e-mail break, both
    // refusals are joined in one message, registration first.
    bad.registration = QStringLiteral("a\r\nb\rc\nd");
    bad.email = QStringLiteral("x\ny");
    EXPECT_EQ(await(organisation::save(books, bad, Source::settings())).message,
              QStringLiteral("Registration has more than 3 lines. E-mail must be one line."));
    // Neither the refused sets nor the refused save changed a setting or wrote a log entry.
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(count("edit_log"), logged);
    // Line breaks of any system are kept as one kind.
    ASSERT_TRUE(await(organisation::set(books, QStringLiteral("org.registration"),
                                        QStringLiteral("a\r\nb\rc"), Source::command()))
                    .ok());
    // "\r\n" and "\r" are stored as "\n".
    EXPECT_EQ(await(organisation::readFrom(books, QStringLiteral("₹"))).registration,
              QStringLiteral("a\nb\nc"));
}

// The trailing run of digits is incremented at its width, growing on carry (R999 becomes R1000); a
// number not ending in digits gives an empty result, and a 20-digit run still increments beyond
// what a 64-bit integer holds.
TEST(VoucherNumbers, TheNextOfASeriesKeepsItsPrefixAndZeroPadding)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R010", "R011"},   {"1001", "1002"}, {"R099", "R100"},     {"R999", "R1000"},
        {"0009", "0010"},   {"9", "10"},      {"2026/15", "2026/16"}, {"A-9", "A-10"},
        {"R12A", ""},       {"", ""},         {"Cash", ""},
        {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [last, next] : cases)
        EXPECT_EQ(vouchers::nextNumber(QString::fromUtf8(last)), QString::fromUtf8(next)) << last;
}

// The entry form's look-ups: the series of the last voucher of a kind, and a number taken.
TEST_F(BooksTest, TheLastNumberOfAKindAndANumberTakenAreFoundPerKind)
{
    // Vouchers are looked up by the kind of their head; an empty kind means any.
    seed();
    const QString expense =
        await(heads::add(books, QStringLiteral("Rent"), QStringLiteral("Expense"), 0,
                         Source::accountHeads()))
            .id;
    // No vouchers yet, so there is no last number.
    EXPECT_EQ(await(reads::lastVoucherNo(books, QString())), std::nullopt);
    const Outcome first = await(vouchers::add(books, voucher(head, "R010"), Source::entryForm()));
    await(vouchers::add(books, voucher(expense, "P7"), Source::entryForm()));
    await(vouchers::add(books, voucher(head, "R009"), Source::entryForm()));
    // The one entered last, not the largest.
    EXPECT_EQ(await(reads::lastVoucherNo(books, "Income")), "R009");
    EXPECT_EQ(await(reads::lastVoucherNo(books, "Expense")), "P7");
    EXPECT_EQ(await(reads::lastVoucherNo(books, QString())), "R009");

    // Within the kind, a taken number yields the date of the voucher holding it; excluding that
    // voucher's own id yields nothing, as does a number in another kind or in other letters.
    EXPECT_EQ(await(reads::voucherNoTaken(books, "R010", "Income", QString())), "2026-06-25");
    EXPECT_EQ(await(reads::voucherNoTaken(books, "R010", "Income", first.id)), std::nullopt);
    EXPECT_EQ(await(reads::voucherNoTaken(books, "R010", "Expense", QString())), std::nullopt);
    EXPECT_EQ(await(reads::voucherNoTaken(books, "r010", "Income", QString())), std::nullopt);
}

// A Books built and destroyed without any operation, then the database closed, must not have
// created the file at path.
TEST(BooksLifetime, BooksNobodyUsedLeaveTheFileUnmade)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("books.db"));
    auto db = AppDatabase::file(path);
    {
        Books unused(db);
    }
    db->close();
    EXPECT_FALSE(QFile::exists(path));
}
