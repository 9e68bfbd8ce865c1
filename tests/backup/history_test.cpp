// The history of the books: a deleted record brought back from the entry of its deletion, and the
// History page reading the log a page at a time.

#include "books/closing.h"
#include "books/donors.h"
#include "books/ids.h"
#include "books/masters.h"
#include "books/restore_record.h"
#include "books/vouchers.h"
#include "database/edit_log.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "screens/history_screen.h"
#include "support/test_support.h"
#include "widgets/page_navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace books;
using testing_support::await;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each test gets a fresh temporary directory with a file database in it and a Books over that
// database. Members are built in declaration order, so `dir` exists before `db` takes a path
// inside it, and `db` exists before `books` is built on it.
struct History : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db =
        AppDatabase::file(dir.filePath(QStringLiteral("quenvale.db")));
    Books books{db};

    // Reads the log with an empty filter and a limit of 1. The tests take that one entry as the
    // newest, and use its number to tell whether anything was logged since.
    edit_log::Entry newest()
    {
        return db->runSync([](Sql& sql) { return edit_log::read(sql, {}, 1).front(); });
    }
    // The entry that deleted the record `id`.
    edit_log::Entry deletion(const QString& id)
    {
        // Goes through every entry for the record and returns the first whose operation ends in "
        // deleted", such as "Voucher deleted".
        return db->runSync([id](Sql& sql) {
            for (const edit_log::Entry& e : edit_log::read(sql, {.recordId = id}))
                if (e.operation.endsWith(QLatin1String(" deleted")))
                    return e;
            // No deletion found gives a default Entry, which restore::fromEntry is then handed as
            // it is.
            return edit_log::Entry{};
        });
    }
    // Every value of the record, in column order, or nothing.
    std::optional<std::vector<SqlValue>> stored(const tables::Table& table, const QString& id)
    {
        // Selects table.columnList() for the id and copies as many values as `table.columns`
        // holds, so two snapshots compare value by value in the same order.
        return db->runSync([&table, id](Sql& sql) {
            std::optional<std::vector<SqlValue>> out;
            sql.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                               .arg(table.columnList(), QLatin1String(table.name)),
                           {id}, [&](const SqlRow& r) {
                               std::vector<SqlValue> v;
                               for (int i = 0; i < int(table.columns.size()); ++i)
                                   v.push_back(r.value(i));
                               // The optional stays empty when no row has that id, which is how
                               // the tests check that a record is gone.
                               out = v;
                           });
            return out;
        });
    }
    QString head(const QString& name = QStringLiteral("Donation"))
    {
        // Adds an Income head under the given name; only the new id is kept.
        return await(heads::add(books, name, QStringLiteral("Income"), 0, Source::accountHeads()))
            .id;
    }
    QString voucher(const QString& headId, const QString& date)
    {
        // Every voucher gets the same number, amount, description and reference, so vouchers made
        // here differ only by date and head.
        return await(vouchers::add(books,
                                   {.date = date,
                                    .voucherNo = QStringLiteral("R7"),
                                    .headId = headId,
                                    .amount = 1500.25,
                                    .description = QStringLiteral("Annual gift"),
                                    .preDigitizationRef = 42},
                                   Source::entryForm()))
            .id;
    }
};

// The History page over the books of a scope in the actual mode.
struct HistoryPage : History {
    // The History page needs a scope, and the scope's books must be in the actual mode before the
    // page reads them.
    testing_support::TestScope ts;
    AppScope& scope = *ts.scope;
    // The comma expression switches the scope to DbMode::actual first and only then binds `real`
    // to its books, so every record these tests add lands in the mode the page shows.
    Books& real = (scope.setMode(DbMode::actual), scope.books());
    QStackedWidget stack;
    // `stack` is declared before `navigator`, so the stack already exists when the navigator is
    // given its address.
    PageNavigator navigator{&stack};
    // Made anew by each open(), since the spy can only attach once the page exists.
    std::unique_ptr<QSignalSpy> loaded;

    QString realHead()
    {
        return await(heads::add(real, QStringLiteral("Donation"), QStringLiteral("Income"), 0,
                                Source::accountHeads()))
            .id;
    }
    // Opens the page (for one record when `recordId` is given) and waits for its first read.
    HistoryScreen* open(const QString& recordId = {}, const QString& label = {})
    {
        // An empty `recordId` opens the whole log; otherwise the page is limited to that record
        // and shows `label`.
        auto* page = recordId.isEmpty() ? new HistoryScreen({scope, navigator})
                                        : new HistoryScreen({scope, navigator}, recordId, label);
        // The spy is attached before the page is pushed and shown, so a read that completes during
        // push or show is still counted.
        loaded = std::make_unique<QSignalSpy>(page, &HistoryScreen::loaded);
        navigator.push(page);
        stack.resize(1024, 680);
        stack.show();
        // Passes when a load was already counted; otherwise it waits up to 5000 ms for the first
        // one.
        EXPECT_TRUE(loaded->count() > 0 || loaded->wait(5000));
        return page;
    }
};

// Runs `action`, then waits for the page to have read again (the read may finish within it).
bool readAgain(QSignalSpy& loaded, const std::function<void()>& action)
{
    // The count is taken before `action`, so a read finishing inside `action` itself still makes
    // the count rise by one.
    const qsizetype before = loaded.count();
    action();
    return testing_support::waitUntil([&] { return loaded.count() > before; });
}

} // namespace

// Each kind of record comes back with its id and every value, as an operation of its own.
TEST_F(History, RestoreThisRecordBringsEachKindBack)
{
    // One Donation head is shared; the voucher case books against it, so deleting that voucher
    // leaves its head in place.
    const QString donation = head();
    struct Case {
        const char* operation;
        const tables::Table* table;
        std::function<QString()> create;
        std::function<Outcome(const QString&)> remove;
    } cases[] = {
        {"Voucher restored from entry ", &tables::transactions,
         [&] { return voucher(donation, QStringLiteral("2026-04-02")); },
         [&](const QString& id) { return await(vouchers::remove(books, id, Source::browser())); }},
        {"Account head restored from entry ", &tables::accountHeads,
         [&] { return head(QStringLiteral("Rent")); },
         [&](const QString& id) {
             return await(heads::remove(books, id, Source::accountHeads()));
         }},
        {"Region restored from entry ", &tables::regions,
         [&] {
             return await(codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                                     QStringLiteral("North"), Source::regions()))
                 .id;
         },
         [&](const QString& id) {
             return await(codes::remove(books, CodeList::Regions, id, Source::regions()));
         }},
        {"Relationship restored from entry ", &tables::relationships,
         [&] {
             return await(codes::add(books, CodeList::Relationships, QStringLiteral("SON"),
                                     QStringLiteral("Son"), Source::relationships()))
                 .id;
         },
         [&](const QString& id) {
             return await(
                 codes::remove(books, CodeList::Relationships, id, Source::relationships()));
         }},
    };
    // Each case creates a record, snapshots every value, deletes it, and restores it from its
    // deletion entry. The restored row must equal the snapshot, keeping the same id.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const QString id = c.create();
        const auto before = stored(*c.table, id);
        ASSERT_TRUE(before);
        ASSERT_TRUE(c.remove(id).ok());
        const edit_log::Entry gone = deletion(id);
        // canRestore is checked on the entry's operation, kind and changes before the restore is
        // even tried.
        ASSERT_TRUE(restore::canRestore(gone.operation, gone.recordKind, gone.changes));

        const Outcome back = await(restore::fromEntry(books, gone, Source::history()));
        ASSERT_TRUE(back.ok()) << back.message.toStdString();
        EXPECT_EQ(stored(*c.table, id), before);
        const edit_log::Entry entry = newest();
        // The new entry names the deletion it came from. For example, a deletion logged as entry
        // 12 gives "Voucher restored from entry 12".
        EXPECT_EQ(entry.operation, QLatin1String(c.operation) + QString::number(gone.number));
        EXPECT_EQ(entry.recordId, id);
        EXPECT_EQ(entry.source, QStringLiteral("the history"));

        // Once back, the same entry restores nothing more.
        const Outcome again = await(restore::fromEntry(books, gone, Source::history()));
        // The record is back under the same id, so a second restore from the same entry gives
        // Duplicate rather than a second copy.
        EXPECT_EQ(again.status, Outcome::Status::Duplicate);
    }
}

TEST_F(History, ADonorComesBackWithItsFamilyMembers)
{
    const QString donor = newId();
    // Two members, codes 7 and 8, are added in the same save as the donor and carry the donor's
    // id.
    donors::MemberChanges members;
    for (const auto& [code, name] : {std::pair{7, "Anu"}, std::pair{8, "Biju"}})
        members.added.push_back({newId(), donor, code, QString::fromUtf8(name), std::nullopt,
                                 std::nullopt, std::nullopt});
    ASSERT_TRUE(await(donors::save(books, std::nullopt, donor,
                                   {.code = 5,
                                    .name = QStringLiteral("Mathew"),
                                    .phone = QStringLiteral("+91 98470 12345")},
                                   members, Source::donorRegister()))
                    .ok());
    const auto donorBefore = stored(tables::donors, donor);
    const auto firstBefore = stored(tables::donorFamilies, members.added[0].id);
    ASSERT_TRUE(await(donors::remove(books, donor, Source::donorRegister())).ok());
    // Removing the donor also removes its family rows, so the restore below must bring them back
    // as well.
    ASSERT_FALSE(stored(tables::donorFamilies, members.added[1].id));

    // Only the donor's deletion entry is restored. Both members return with it: the first with
    // every value as before, the second present again.
    const Outcome back = await(restore::fromEntry(books, deletion(donor), Source::history()));
    ASSERT_TRUE(back.ok()) << back.message.toStdString();
    EXPECT_EQ(stored(tables::donors, donor), donorBefore);
    EXPECT_EQ(stored(tables::donorFamilies, members.added[0].id), firstBefore);
    EXPECT_TRUE(stored(tables::donorFamilies, members.added[1].id));
}

// When the record cannot come back it says why and the books stay as they are.
TEST_F(History, RestoreThisRecordRefusesWhatCannotComeBack)
{
    // Builds three refusals. A voucher dated 2026-03-10 falls inside the closing up to 2026-03-31.
    // A voucher dated 2026-05-10 is after the closing, but its head Rent is removed. Region R1 is
    // removed and the code R1 is taken again by "Northern", so the old region would clash.
    const QString rent = head(QStringLiteral("Rent"));
    const QString region = await(codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                                            QStringLiteral("North"), Source::regions()))
                               .id;
    const QString inClosedYear = voucher(rent, QStringLiteral("2026-03-10"));
    const QString ofGoneHead = voucher(rent, QStringLiteral("2026-05-10"));
    // Both vouchers are deleted while Rent still exists, so each has a deletion entry to restore
    // from.
    ASSERT_TRUE(await(vouchers::remove(books, inClosedYear, Source::browser())).ok());
    ASSERT_TRUE(await(vouchers::remove(books, ofGoneHead, Source::browser())).ok());
    ASSERT_TRUE(await(heads::remove(books, rent, Source::accountHeads())).ok());
    ASSERT_TRUE(await(codes::remove(books, CodeList::Regions, region, Source::regions())).ok());
    ASSERT_TRUE(await(codes::add(books, CodeList::Regions, QStringLiteral("R1"),
                                 QStringLiteral("Northern"), Source::regions()))
                    .ok());
    // The date format is set before closing, so the refusal shows the closing date as 31/03/2026.
    books.setDateFormat(QStringLiteral("dd/MM/yyyy"));
    ASSERT_TRUE(await(closing::closeUntil(books, QDate(2026, 3, 31), Source::command())).ok());

    const struct {
        const char* what;
        QString id;
        const char* says;
    } cases[] = {
        {"its date is in the closed period", inClosedYear,
         "The books are closed up to 31/03/2026."},
        {"its head is gone", ofGoneHead, "account head"},
        {"its code is taken", region, "R1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused restore must log nothing, so the newest number must match this snapshot
        // afterwards.
        const qint64 entries = newest().number;
        const Outcome refused = await(restore::fromEntry(books, deletion(c.id), Source::history()));
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.message.contains(QLatin1String(c.says)))
            << refused.message.toStdString();
        EXPECT_EQ(newest().number, entries);
    }
    // An entry that deleted nothing restores nothing.
    EXPECT_FALSE(await(restore::fromEntry(books, newest(), Source::history())).ok());
}

// The page shows the newest entries first, a page at a time, and each entry's fields side by side.
TEST_F(HistoryPage, HistoryPageReadsTheLogAPageAtATime)
{
    // One head, 150 vouchers and the deletion of the last one, plus the entry that starts the log,
    // make 153 entries.
    const QString h = realHead();
    QString last;
    for (int i = 0; i < 150; ++i)
        last = await(vouchers::add(real,
                                   {.date = QStringLiteral("2026-04-02"),
                                    .voucherNo = QStringLiteral("V%1").arg(i),
                                    .headId = h,
                                    .amount = 10},
                                   Source::entryForm()))
                   .id;
    ASSERT_TRUE(await(vouchers::remove(real, last, Source::browser())).ok());

    // The first page holds kPageSize entries, newest first. The older page then holds the other
    // 53, so kPageSize is 153 − 53 = 100.
    HistoryScreen* page = open();
    // "Edit log started", the head, 150 vouchers, the deletion: 153 entries.
    ASSERT_EQ(page->entries().size(), size_t(HistoryScreen::kPageSize));
    EXPECT_EQ(page->entries().front().number, 153);
    EXPECT_EQ(page->entries().front().operation, QStringLiteral("Voucher deleted"));

    // The deletion's detail: its whole record before, and the way back.
    auto* detail = page->findChild<QTableWidget*>(QStringLiteral("historyDetail"));
    // The detail and button shown here belong to the front entry, the deletion: the detail lists
    // the deleted voucher's columns, such as voucher_no and amount.
    auto* restoreButton = page->findChild<QPushButton*>(QStringLiteral("restoreRecordButton"));
    EXPECT_TRUE(restoreButton->isVisible());
    QStringList fields;
    for (int r = 0; r < detail->rowCount(); ++r)
        fields << detail->item(r, 0)->text();
    EXPECT_TRUE(fields.contains(QStringLiteral("voucher_no")));
    EXPECT_TRUE(fields.contains(QStringLiteral("amount")));

    // The older page reaches entry 1, so there is nothing older and its button is disabled.
    ASSERT_TRUE(readAgain(*loaded, [&] { testing_support::clickButton(page, "historyOlder"); }));
    EXPECT_EQ(page->entries().size(), size_t(53));
    EXPECT_EQ(page->entries().back().number, 1);
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("historyOlder"))->isEnabled());

    // Back on the newest page the deletion is in front again, so the restore button acts on entry
    // 153.
    ASSERT_TRUE(readAgain(*loaded, [&] { testing_support::clickButton(page, "historyNewer"); }));
    ASSERT_EQ(page->entries().front().number, 153);
    restoreButton->click();
    // The restore appends entry 154, and the page returns to offset 0 to show it, so the wait
    // checks both.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return page->offset() == 0 && !page->entries().empty() &&
               page->entries().front().number == 154;
    }));
    EXPECT_EQ(page->entries().front().operation, QStringLiteral("Voucher restored from entry 153"));

    // A changed field is shown before and after, marked.
    ASSERT_TRUE(await(vouchers::correct(real, last, {.amount = 12.5}, Source::browser())).ok());
    // The correction logs one changed field. The detail row gives the name, the value before (10)
    // and the value after (12.5), with the new value in bold.
    ASSERT_TRUE(readAgain(*loaded, [&] { page->reload(); }));
    ASSERT_EQ(detail->rowCount(), 1);
    EXPECT_EQ(detail->item(0, 0)->text(), QStringLiteral("amount"));
    EXPECT_EQ(detail->item(0, 1)->text(), QStringLiteral("10"));
    EXPECT_EQ(detail->item(0, 2)->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(detail->item(0, 2)->font().bold());

    // The banner shows what the check after the day's copy found.
    auto* banner = page->findChild<QLabel*>(QStringLiteral("logCheckBanner"));
    // The banner stays hidden until the scope reports a log problem. It must show at once, with no
    // read to wait for.
    EXPECT_FALSE(banner->isVisible());
    scope.setLogProblem(QStringLiteral("Entry 3 does not match its seal."));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains(QStringLiteral("Entry 3 does not match its seal.")));
}

// Opened for one record, the page lists that record's entries only.
TEST_F(HistoryPage, HistoryOfOneRecord)
{
    // realHead() runs inside the initializer, so this voucher has a head of its own.
    const QString v = await(vouchers::add(real,
                                          {.date = QStringLiteral("2026-04-02"),
                                           .voucherNo = QStringLiteral("V1"),
                                           .headId = realHead(),
                                           .amount = 10},
                                          Source::entryForm()))
                          .id;
    ASSERT_TRUE(await(vouchers::correct(real, v, {.amount = 11.0}, Source::browser())).ok());
    // Only the voucher's two entries are listed, the correction first since newest comes first.
    HistoryScreen* page = open(v, QStringLiteral("voucher V1"));
    ASSERT_EQ(page->entries().size(), size_t(2));
    EXPECT_EQ(page->entries()[0].operation, QStringLiteral("Voucher corrected"));
    EXPECT_EQ(page->entries()[1].operation, QStringLiteral("Voucher added"));
}

// A record an import created is logged by its id and label only; its detail says where its
// values are instead of showing an empty table.
TEST_F(HistoryPage, ARecordCreatedInBulkSaysWhereItsValuesAre)
{
    // A head is exported to a workbook, then all tables are reset and the workbook merged back in,
    // so the head comes back through the import.
    realHead();
    const QString workbook = dir.filePath(QStringLiteral("Backup.xlsx"));
    blockingWait(ExcelService::exportToFile(real.database(), workbook));
    blockingWait(ExcelService::resetAllTables(real, Source::settings()));
    ASSERT_FALSE(
        blockingWait(ExcelService::importFile(real, ImportMode::Merge, workbook)).hasErrors());

    HistoryScreen* page = open();
    const auto& entries = page->entries();
    // The imported head is the entry logged as "Import (Merge)" with kind "account head".
    const auto created = std::find_if(entries.begin(), entries.end(), [](const edit_log::Entry& e) {
        return e.operation == QLatin1String("Import (Merge)") &&
               e.recordKind == QLatin1String("account head");
    });
    ASSERT_NE(created, entries.end());
    // The table row is found by the entry's position in entries(), so table rows follow the same
    // order.
    page->findChild<QTableWidget*>(QStringLiteral("historyTable"))
        ->selectRow(int(created - entries.begin()));
    EXPECT_EQ(page->findChild<QTableWidget*>(QStringLiteral("historyDetail"))->rowCount(), 0);
    EXPECT_TRUE(
        page->findChild<QLabel*>(QStringLiteral("historyDetailTitle"))
            ->text()
            .endsWith(QStringLiteral("Created in bulk: its values are in the record itself.")));
}
