// Inserts, updates, ordering and filters as callers use them, and how the worker runs jobs.
#include "ledger_fixture.h"
#include "support/test_support.h"

#include <SQLiteCpp/Database.h>

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace ledger_fixture;
using testing_support::await;

namespace {

// Collects the ids in the vector's own order, so a test can compare the order rows came back in as
// one list; an empty vector gives an empty list.
QStringList ids(const std::vector<Transaction>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.id;
    return out;
}

// Google Test builds a new fixture object for each test, so each test calls emptyDatabase() again
// through this initializer rather than sharing one database with the tests before it.
class QueryLayer : public ::testing::Test {
protected:
    std::shared_ptr<AppDatabase> db = testing_support::emptyDatabase();
};

// The insert leaves sequence out, so the row takes the column's DEFAULT 0. toString lists every
// field by name in column order.
TEST_F(QueryLayer, HeadInsertedWithoutSequenceReadsBackZero)
{
    // runSync hands the lambda's return value, here the optional from selectOne, back to the
    // calling thread, so the checks below run outside the worker.
    const auto head = db->runSync([](Sql& sql) {
        sql.insert(AccountHeadsCompanion::insert("h1", "Donation", "Income"));
        return sql.selectOne<AccountHead>("WHERE id = ?", {QString("h1")});
    });
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, (AccountHead{"h1", "Donation", "Income", 0}));
    EXPECT_EQ(head->toString(),
              "AccountHead(id: h1, headName: Donation, category: Income, sequence: 0)");
}

// Both rows share no values, so a change to the wrong row or to a second column would show in
// either expected row.
TEST_F(QueryLayer, UpdateWithOnlyHeadNameChangesOnlyThatColumnOfTheMatchingRow)
{
    const auto heads = db->runSync([](Sql& sql) {
        sql.insert(AccountHeadsCompanion::insert("h1", "Donation", "Income", 5));
        sql.insert(AccountHeadsCompanion::insert("h2", "Rent", "Expense", 106));
        // Only headName is set on this companion. The test expects the other columns to keep their
        // stored values, and update to return 1, the count of rows the WHERE matched.
        AccountHeadsCompanion c;
        c.headName = "Donations";
        EXPECT_EQ(sql.update(c, "id = ?", {QString("h1")}), 1);
        return sql.select<AccountHead>("ORDER BY rowid");
    });
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], (AccountHead{"h1", "Donations", "Income", 5}));
    EXPECT_EQ(heads[1], (AccountHead{"h2", "Rent", "Expense", 106}));
}

// h0, h1 and h2 go in that order, so h1 has rowid 2. An update in place keeps it at 2. Deleting
// and reinserting h1 would move it to rowid 4, after h2's 3, while the count would still be 3.
TEST_F(QueryLayer, InsertOrUpdateOnIdReplacesThePresentColumnsInPlace)
{
    db->runSync([](Sql& sql) {
        addHead(sql, "h0");
        sql.insert(AccountHeadsCompanion::insert("h1", "Donation", "Income", 5),
                   Sql::OnConflict::UpdateById);
        addHead(sql, "h2");
        sql.insert(AccountHeadsCompanion::insert("h1", "Gifts", "Income", 7),
                   Sql::OnConflict::UpdateById);
        EXPECT_EQ(count(sql, "account_heads"), 3);
        EXPECT_EQ(*sql.selectOne<AccountHead>("WHERE id = 'h1'"),
                  (AccountHead{"h1", "Gifts", "Income", 7}));
        // Updated where it stands: its insertion place (rowid) is kept.
        EXPECT_EQ(sql.scalarInt("SELECT rowid FROM account_heads WHERE id = 'h1'"), 2);
    });
}

// Three vouchers share 2026-04-15 (z, b, a). Only the rowid term orders them, giving z, b, a
// ascending and a, b, z descending. Sorting by id would give a, b, z in both.
TEST_F(QueryLayer, VouchersOfOneDateComeOutInInsertionOrderOrItsReverse)
{
    db->runSync([](Sql& sql) {
        addHead(sql, "h1");
        // Ids chosen against insertion order, so a sort by id would show.
        addVoucher(sql, "c", "h1", "2026-05-01");
        addVoucher(sql, "z", "h1", "2026-04-15");
        addVoucher(sql, "b", "h1", "2026-04-15");
        addVoucher(sql, "a", "h1", "2026-04-15");
        addVoucher(sql, "y", "h1", "2026-04-01");
    });
    const auto asc = db->runSync([](Sql& sql) {
        return sql.select<Transaction>("ORDER BY transaction_date ASC, rowid ASC");
    });
    const auto desc = db->runSync([](Sql& sql) {
        return sql.select<Transaction>("ORDER BY transaction_date DESC, rowid DESC");
    });
    EXPECT_EQ(ids(asc), QStringList({"y", "z", "b", "a", "c"}));
    EXPECT_EQ(ids(desc), QStringList({"c", "a", "b", "z", "y"}));
}

// Each voucher's id is its date, so the result reads as dates. 'YYYY-MM-DD' text compares
// character by character in calendar order. 2026-03-31 and 2026-07-01 fall outside; both bounds
// themselves are kept. Rowid order puts 06-15 last because it was inserted last.
TEST_F(QueryLayer, DateRangeComparesTextWithBothEndsIncluded)
{
    const auto inside = db->runSync([](Sql& sql) {
        addHead(sql, "h1");
        for (const char* date :
             {"2026-03-31", "2026-04-01", "2026-06-30", "2026-07-01", "2026-06-15"})
            addVoucher(sql, date, "h1", date);
        return sql.select<Transaction>(
            "WHERE transaction_date >= ? AND transaction_date <= ? ORDER BY rowid",
            {QString("2026-04-01"), QString("2026-06-30")});
    });
    EXPECT_EQ(ids(inside), QStringList({"2026-04-01", "2026-06-30", "2026-06-15"}));
}

// t1 and t2 differ only in id and preDigitizationRef. Equality, qHash and toString have to take
// every field into account for the two reads of t1 to match and t2 to differ.
TEST_F(QueryLayer, RowsReadTwiceAreEqualAndHashAlike)
{
    const auto [first, second, other] = db->runSync([](Sql& sql) {
        addHead(sql, "h1");
        // member_id references donors(id), and foreign keys are on for these connections, so the
        // donor must exist before the voucher names it.
        addDonor(sql, "d1", 1);
        TransactionsCompanion c =
            TransactionsCompanion::insert("t1", "h1", 1234.5, "2026-04-10", "1101");
        c.memberId = std::optional<QString>("d1");
        c.description = std::optional<QString>("Gift");
        c.remarks = std::optional<QString>("cash");
        c.preDigitizationRef = std::optional<qint64>(1101);
        sql.insert(c);
        // The same companion is reused, so t2 matches t1 in every column but id and
        // preDigitizationRef.
        c.id = "t2";
        c.preDigitizationRef = null<qint64>();
        sql.insert(c);
        return std::tuple{*sql.selectOne<Transaction>("WHERE id = 't1'"),
                          *sql.selectOne<Transaction>("WHERE id = 't1'"),
                          *sql.selectOne<Transaction>("WHERE id = 't2'")};
    });
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_NE(first, other);
    // QSet uses both qHash and ==. The two reads of t1 collapse into one element, leaving 2.
    QSet<Transaction> set{first, second, other};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(first.toString(),
              "Transaction(id: t1, headId: h1, amount: 1234.5, transactionDate: 2026-04-10, "
              "voucherNo: 1101, memberId: d1, description: Gift, remarks: cash, "
              "preDigitizationRef: 1101, paymentMode: null, referenceNo: null)");
}

// The templates pair a record's members with its table's columns by position: a member missing,
// left over or out of order would put values into the wrong columns.
TEST(RecordTypes, DeclareTheFieldsOfTheirTableInColumnOrder)
{
    // The row and companion are passed only for their types. The lambda checks that both point at
    // the same table object and that the row has one member per column. It also checks that each
    // column's field name matches the macro's list at the same position.
    const auto check = [](auto row, auto change, const std::vector<const char*>& names) {
        using Row = decltype(row);
        using Change = decltype(change);
        const tables::Table& table = Row::table;
        SCOPED_TRACE(table.name);
        EXPECT_EQ(&table, &Change::table);
        EXPECT_EQ(record_fields::memberCount<Row>, table.columns.size());
        EXPECT_EQ(record_fields::memberCount<Change>, table.columns.size() + 1); // and the rowid
        ASSERT_EQ(names.size(), table.columns.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_STREQ(names[i], table.columns[i].field);
    };
    check(AccountHead{}, AccountHeadsCompanion{},
          QUENVALE_FIELD_NAMES(QUENVALE_ACCOUNT_HEAD_FIELDS));
    check(Region{}, RegionsCompanion{}, QUENVALE_FIELD_NAMES(QUENVALE_REGION_FIELDS));
    check(Relationship{}, RelationshipsCompanion{},
          QUENVALE_FIELD_NAMES(QUENVALE_RELATIONSHIP_FIELDS));
    check(Donor{}, DonorsCompanion{}, QUENVALE_FIELD_NAMES(QUENVALE_DONOR_FIELDS));
    check(DonorFamily{}, DonorFamiliesCompanion{},
          QUENVALE_FIELD_NAMES(QUENVALE_DONOR_FAMILY_FIELDS));
    check(Transaction{}, TransactionsCompanion{},
          QUENVALE_FIELD_NAMES(QUENVALE_TRANSACTION_FIELDS));
}

// Twenty plain jobs and one transaction are issued from this thread. Each job records its index,
// or 1000 for the transaction, and its thread id. The recorded order must match issue order, and
// every id must be the same worker thread.
TEST(Worker, StatementsRunInIssueOrderOnOneBackgroundThreadAndWaitForATransaction)
{
    QTemporaryDir dir;
    auto db = AppDatabase::file(dir.filePath("ledger.db"));
    const auto uiThread = std::this_thread::get_id();
    // The vectors are held by shared_ptr, so each job's lambda copies a pointer to the same
    // storage. They are read only after every future has been awaited.
    auto order = std::make_shared<std::vector<int>>();
    auto threads = std::make_shared<std::vector<std::thread::id>>();
    std::vector<QFuture<void>> jobs;
    // Issued first, because every voucher written below references head h1.
    jobs.push_back(db->run([](Sql& sql) { addHead(sql, "h1"); }));
    for (int i = 0; i < 20; ++i) {
        // The transaction is pushed just before job 10. Job 10 therefore comes after it in issue
        // order and must see its 50 vouchers.
        if (i == 10) {
            // A slow transaction: the job issued after it must see all of it or none.
            jobs.push_back(db->transaction([order, threads](Sql& sql) {
                for (int n = 0; n < 50; ++n) {
                    addVoucher(sql, QString("tx%1").arg(n), "h1", "2026-04-01");
                    // The pause comes after 26 of the 50 inserts. If a job could run while the
                    // transaction is open, job 10 would find a count between 26 and 50 instead of
                    // 50.
                    if (n == 25)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                order->push_back(1000);
                threads->push_back(std::this_thread::get_id());
            }));
        }
        jobs.push_back(db->run([i, order, threads](Sql& sql) {
            if (i == 10) {
                // Counts only the transaction's tx-prefixed ids. The plain jobs write v-prefixed
                // ids, so their rows are never counted here.
                EXPECT_EQ(sql.scalarInt("SELECT COUNT(*) FROM transactions WHERE id LIKE 'tx%'"),
                          50);
            }
            addVoucher(sql, QString("v%1").arg(i), "h1", "2026-04-02");
            order->push_back(i);
            threads->push_back(std::this_thread::get_id());
        }));
    }
    // Every job must be finished before the shared vectors are read below.
    for (auto& f : jobs)
        await(f);

    // Builds 0 to 9, then 1000, then 10 to 19: 21 entries in the order the jobs were issued.
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        if (i == 10)
            expected.push_back(1000);
        expected.push_back(i);
    }
    EXPECT_EQ(*order, expected);
    // Each recorded id must differ from the test's own thread and equal the first recorded one, so
    // all 21 jobs ran on one thread.
    for (const auto& t : *threads) {
        EXPECT_NE(t, uiThread);
        EXPECT_EQ(t, threads->front());
    }
    // v0 to v19 must also lie in rowid order, matching the order the jobs were issued.
    const auto written = db->runSync(
        [](Sql& sql) { return sql.select<Transaction>("WHERE id LIKE 'v%' ORDER BY rowid"); });
    QStringList expectedIds;
    for (int i = 0; i < 20; ++i)
        expectedIds << QString("v%1").arg(i);
    EXPECT_EQ(ids(written), expectedIds);
}

// The lambda's own exception comes out as itself, a std::runtime_error. A duplicate primary key
// (h3 twice) comes out as DatabaseError. Neither transaction leaves a row behind, so the count is
// 0.
TEST_F(QueryLayer, FailingTransactionRollsBackEverythingItWrote)
{
    EXPECT_THROW(db->transactionSync([](Sql& sql) {
        addHead(sql, "h1");
        addHead(sql, "h2");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_THROW(db->transactionSync([](Sql& sql) {
        addHead(sql, "h3");
        addHead(sql, "h3");
    }),
                 DatabaseError);
    EXPECT_EQ(db->runSync([](Sql& sql) { return count(sql, "account_heads"); }), 0);
    // The connection is usable again afterwards.
    db->transactionSync([](Sql& sql) { addHead(sql, "h4"); });
    EXPECT_EQ(db->runSync([](Sql& sql) { return count(sql, "account_heads"); }), 1);
}

// Inside an outer transaction, a failing savepoint undoes only its own inserts ("inside" as well
// as the clashing "before"). The outer transaction then goes on and commits "kept" and "after"
// around them.
TEST_F(QueryLayer, SavepointRollsBackOnlyItsOwnPart)
{
    db->transactionSync([](Sql& sql) {
        addHead(sql, "before");
        EXPECT_THROW(sql.savepoint([&] {
            addHead(sql, "inside");
            addHead(sql, "before"); // clashes: the savepoint is undone
        }),
                     DatabaseError);
        sql.savepoint([&] { addHead(sql, "kept"); });
        addHead(sql, "after");
    });
    const auto heads =
        db->runSync([](Sql& sql) { return sql.select<AccountHead>("ORDER BY rowid"); });
    QStringList names;
    for (const auto& h : heads)
        names << h.id;
    EXPECT_EQ(names, QStringList({"before", "kept", "after"}));
}

} // namespace

namespace {

// A scalar read that finds a row but a NULL value must not leave its statement open: an open read
// keeps the file locked against every other connection (a backup copy, the command line).
TEST(Worker, ScalarReadOfNullReleasesTheFile)
{
    // A file is used because the check needs a second, independent connection to the same
    // database.
    QTemporaryDir dir;
    const QString path = dir.filePath("ledger.db");
    auto db = AppDatabase::file(path);
    db->runSync([](Sql& sql) {
        addHead(sql, "h1");
        // account_heads holds one row, so the SELECT returns a row whose value is NULL. Both
        // scalar readers map that NULL to an empty optional.
        EXPECT_FALSE(sql.scalarInt("SELECT NULL FROM account_heads").has_value());
        EXPECT_FALSE(sql.scalarReal("SELECT NULL FROM account_heads").has_value());
    });
    // A separate SQLiteCpp connection writes to the file directly. The insert succeeds only once
    // the worker's connection holds no read on it.
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    EXPECT_NO_THROW(other.exec(
        "INSERT INTO account_heads (id, head_name, category) VALUES ('h2', 'Rent', 'Expense')"));
    db->close();
}

} // namespace

namespace {

// A read that stops half-way (its caller throws) must let go of the file like a finished one, and
// a bulk operation's extra memory must end with it.
TEST(Worker, RowByRowReadStoppedEarlyReleasesTheFileAndBulkMemoryIsRestored)
{
    // A file is used so that a second connection can test whether the file is still held after the
    // interrupted read.
    QTemporaryDir dir;
    const QString path = dir.filePath("ledger.db");
    auto db = AppDatabase::file(path);
    db->runSync([](Sql& sql) {
        addHead(sql, "h1");
        addHead(sql, "h2");
        // The cache size is read before BulkMemory is created, so the restore can be checked
        // against it afterwards.
        const qint64 cacheBefore = *sql.scalarInt("PRAGMA cache_size");
        {
            // A negative cache_size is a size in KiB in SQLite. 32 * 1024 here becomes -32768,
            // that is 32 MiB, for as long as this object lives.
            const BulkMemory memory(sql, 32 * 1024);
            EXPECT_EQ(sql.scalarInt("PRAGMA cache_size"), -32 * 1024);
            // The callback throws on the first of the two rows, so the read is abandoned with a
            // row left unread. The exception leaves forEachRow unchanged as a std::runtime_error.
            EXPECT_THROW(sql.forEachRow("SELECT id FROM account_heads", {},
                                        [](const SqlRow& r) {
                                            throw std::runtime_error(r.text(0).toStdString());
                                        }),
                         std::runtime_error);
        }
        // The BulkMemory went out of scope at the closing brace above, which must bring the
        // earlier cache size back.
        EXPECT_EQ(sql.scalarInt("PRAGMA cache_size"), cacheBefore);
        // A statement SQLite cannot prepare throws DatabaseError, and its what() is SQLite's
        // message word for word.
        try {
            sql.forEachRow("SELECT no_such_column FROM account_heads", {}, [](const SqlRow&) {});
            ADD_FAILURE() << "a bad statement was run";
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "no such column: no_such_column");
        }
    });
    // As in the test above, the insert through a second connection can only succeed if the
    // abandoned read no longer holds the file.
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    EXPECT_NO_THROW(other.exec(
        "INSERT INTO account_heads (id, head_name, category) VALUES ('h3', 'Rent', 'Expense')"));
    db->close();
}

} // namespace
