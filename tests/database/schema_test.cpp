// The schema as SQLite stores it, and what opening does to new, older, newer and foreign files.
#include "database/edit_log.h"
#include "database/tables.h"
#include "ledger_fixture.h"
#include "support/test_support.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace ledger_fixture;
using testing_support::await;

namespace {

// The CREATE texts as SQLite keeps them in sqlite_master (it drops "IF NOT EXISTS" and the ';').
const std::vector<std::pair<QString, QString>> kLedgerSchema = {
    {"account_heads",
     R"(CREATE TABLE "account_heads" ("id" TEXT NOT NULL, "head_name" TEXT NOT NULL, "category" TEXT NOT NULL, )"
     R"("sequence" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("id")))"},
    {"regions",
     R"(CREATE TABLE "regions" ("id" TEXT NOT NULL, "region_name" TEXT NOT NULL, "region_code" TEXT NOT NULL UNIQUE, )"
     R"(PRIMARY KEY ("id")))"},
    {"relationships",
     R"(CREATE TABLE "relationships" ("id" TEXT NOT NULL, "relation_code" TEXT NOT NULL UNIQUE, )"
     R"("relation" TEXT NOT NULL, PRIMARY KEY ("id")))"},
    {"donors",
     R"(CREATE TABLE "donors" ("id" TEXT NOT NULL, "donor_code" INTEGER NOT NULL UNIQUE, "donor_name" TEXT NOT NULL, )"
     R"("donor_family_name" TEXT NULL, "phone_number" TEXT NULL, "email" TEXT NULL, "address" TEXT NULL, )"
     R"("region_code" TEXT NULL REFERENCES regions (region_code), "family_photo_path" TEXT NULL, "tax_id" TEXT NULL, PRIMARY KEY ("id")))"},
    {"donor_families",
     R"(CREATE TABLE "donor_families" ("id" TEXT NOT NULL, "donor_id" TEXT NOT NULL REFERENCES donors (id) ON DELETE )"
     R"(CASCADE, "family_member_code" INTEGER NOT NULL UNIQUE, "family_member_name" TEXT NOT NULL, )"
     R"("date_of_birth" TEXT NULL, "phone_number" TEXT NULL, "relation_code" TEXT NULL REFERENCES relationships )"
     R"((relation_code), PRIMARY KEY ("id")))"},
    {"transactions",
     R"(CREATE TABLE "transactions" ("id" TEXT NOT NULL, "head_id" TEXT NOT NULL REFERENCES account_heads (id), )"
     R"("amount" REAL NOT NULL, "transaction_date" TEXT NOT NULL, "voucher_no" TEXT NOT NULL, "member_id" TEXT NULL )"
     R"(REFERENCES donors (id), "description" TEXT NULL, "remarks" TEXT NULL, "pre_digitization_ref" INTEGER NULL, )"
     R"("payment_mode" TEXT NULL, "reference_no" TEXT NULL, PRIMARY KEY ("id")))"},
};

// The ledger as schema version 4 wrote it: today's, without the tax id, the payment mode and the
// reference (a text left in would make the upgrade add a column twice and fail).
const std::vector<std::pair<QString, QString>> kVersionFourLedger = [] {
    // kLedgerSchema is defined above this one in the same file, and namespace-scope objects in one
    // file are initialized in order, so this copy is taken from the filled vector.
    auto out = kLedgerSchema;
    // remove() deletes every occurrence of a text. Only the donors text contains the tax id and
    // only the transactions text the two newer columns, so the other tables come through
    // unchanged.
    for (auto& [name, sql] : out) {
        // The trailing ", " is removed along with the column, so the text left behind is valid
        // SQL, ending in PRIMARY KEY as before.
        sql.remove(QStringLiteral(R"("tax_id" TEXT NULL, )"));
        sql.remove(QStringLiteral(R"("payment_mode" TEXT NULL, "reference_no" TEXT NULL, )"));
    }
    return out;
}();

// The ledger, then the edit log (keyed by its running number since version 6) and the books' own
// settings (version 4).
const std::vector<std::pair<QString, QString>> kStoredSchema = [] {
    // This copy also relies on kLedgerSchema being built first. The two extra tables are appended
    // in the order a new file stores them.
    auto out = kLedgerSchema;
    out.push_back(
        {"edit_log",
         R"(CREATE TABLE "edit_log" ("id" TEXT NOT NULL UNIQUE, "seq" INTEGER NOT NULL, )"
         R"("changed_at" TEXT NOT NULL, "operation" TEXT NOT NULL, "record_kind" TEXT NULL, )"
         R"("record_id" TEXT NULL, "label" TEXT NULL, "changes" TEXT NULL, "source" TEXT NOT NULL, )"
         R"("hash" TEXT NOT NULL, PRIMARY KEY ("seq")))"});
    out.push_back({"book_settings", R"(CREATE TABLE "book_settings" ("id" TEXT NOT NULL, )"
                                    R"("value" TEXT NULL, PRIMARY KEY ("id")))"});
    return out;
}();

// The edit log as versions 4 and 5 stored it, keyed by the entry's id, with its guards.
const char* kVersionFiveEditLog =
    R"(CREATE TABLE "edit_log" ("id" TEXT NOT NULL, "seq" INTEGER NOT NULL UNIQUE, )"
    R"("changed_at" TEXT NOT NULL, "operation" TEXT NOT NULL, "record_kind" TEXT NULL, )"
    R"("record_id" TEXT NULL, "label" TEXT NULL, "changes" TEXT NULL, "source" TEXT NOT NULL, )"
    R"("hash" TEXT NOT NULL, PRIMARY KEY ("id")))";

// The version-1 vouchers table: today's without the manual ledger reference.
const char* kVersionOneTransactions =
    R"(CREATE TABLE "transactions" ("id" TEXT NOT NULL, "head_id" TEXT NOT NULL REFERENCES account_heads (id), )"
    R"("amount" REAL NOT NULL, "transaction_date" TEXT NOT NULL, "voucher_no" TEXT NOT NULL, "member_id" TEXT NULL )"
    R"(REFERENCES donors (id), "description" TEXT NULL, "remarks" TEXT NULL, PRIMARY KEY ("id")))";

// The exact text sqlite_master keeps for each index. The tests compare whole strings, so any
// change in quoting or spacing fails them.
const QString kDateIndex =
    QStringLiteral(R"(CREATE INDEX "transactions_by_date" ON "transactions" ("transaction_date"))");
const QString kVoucherNoIndex =
    QStringLiteral(R"(CREATE INDEX "transactions_by_voucher_no" ON "transactions" ("voucher_no"))");

// SQLite's automatic indexes for PRIMARY KEY and UNIQUE columns have a NULL sql. Filtering them
// out leaves only the explicitly created indexes, in rowid order of sqlite_master.
QStringList storedIndexes(Sql& sql)
{
    QStringList indexes;
    auto& st = sql.prepare(QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"));
    while (st.executeStep())
        indexes << QString::fromUtf8(st.getColumn(0).getText());
    return indexes;
}

// Every table with its stored CREATE text, in rowid order of sqlite_master. Tests that expect a
// rebuilt table sort this list before comparing it.
std::vector<std::pair<QString, QString>> storedTables(Sql& sql)
{
    std::vector<std::pair<QString, QString>> tables;
    auto& st = sql.prepare(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    while (st.executeStep())
        tables.emplace_back(QString::fromUtf8(st.getColumn(0).getText()),
                            QString::fromUtf8(st.getColumn(1).getText()));
    return tables;
}

QStringList columnNames(Sql& sql, const char* table)
{
    QStringList names;
    auto& st = sql.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                           {QString::fromLatin1(table)});
    while (st.executeStep())
        names << QString::fromUtf8(st.getColumn(0).getText());
    return names;
}

qint64 userVersion(Sql& sql)
{
    return sql.scalarInt(QStringLiteral("PRAGMA user_version")).value_or(-1);
}

// A file as the first release wrote it: version 1, with a few rows.
void writeVersionOneFile(const QString& path)
{
    // Written through SQLiteCpp directly, so no upgrade runs while the old file is built. Every
    // table but transactions comes from the version-4 texts. Transactions takes the eight-column
    // version-1 text, which is why each voucher insert below has eight values.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto& [name, sql] : kVersionFourLedger)
        db.exec(name == QLatin1String("transactions") ? std::string(kVersionOneTransactions)
                                                      : sql.toStdString());
    db.exec(R"(INSERT INTO account_heads VALUES ('h1', 'Donation', 'Income', 5))");
    db.exec(R"(INSERT INTO regions VALUES ('r1', 'North', 'N'))");
    db.exec(
        R"(INSERT INTO donors VALUES ('d1', 7, 'Jonas Ember', 'Ashgrove', NULL, NULL, NULL, 'N', NULL))");
    db.exec(
        R"(INSERT INTO transactions VALUES ('t1', 'h1', 500, '2026-04-10', '1101', 'd1', 'Gift', NULL))");
    db.exec(
        R"(INSERT INTO transactions VALUES ('t2', 'h1', 250.5, '2026-04-11', '1102', NULL, NULL, 'cash'))");
    db.exec(
        R"(INSERT INTO transactions VALUES ('t3', 'h1', 75, '2026-04-12', '1103', NULL, 'Plate', NULL))");
    // The version is stamped after the tables and rows are in place.
    db.exec("PRAGMA user_version = 1");
}

// path is declared after dir, so dir already exists when path is built from it. Each test gets its
// own temporary directory.
class SchemaFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("quenvale.db"));
};

// Checks a brand-new file: exact table texts, both indexes, version 7 and empty ledger tables. It
// also checks that rowids follow insertion order and that foreign keys, synchronous, mmap_size and
// the connection mutex have the expected values.
TEST_F(SchemaFile, NewFileGetsEmptyTablesTheDateIndexTheCurrentVersionAndTheExactCreateTexts)
{
    auto db = AppDatabase::file(path);
    db->runSync([](Sql& sql) {
        // The stored tables are compared as (name, text) pairs in creation order, so an extra
        // table, a reordering or any change in the text fails the check.
        EXPECT_EQ(storedTables(sql), kStoredSchema);
        EXPECT_TRUE(storedIndexes(sql).contains(kDateIndex));
        EXPECT_TRUE(storedIndexes(sql).contains(kVoucherNoIndex));
        EXPECT_EQ(userVersion(sql), 7);
        for (const auto& [name, createText] : kLedgerSchema)
            EXPECT_EQ(count(sql, name.toLatin1().constData()), 0) << name.toStdString();
        // The log starts with the books.
        EXPECT_EQ(count(sql, "edit_log"), 1);
        EXPECT_EQ(columnNames(sql, "transactions"),
                  QStringList({"id", "head_id", "amount", "transaction_date", "voucher_no",
                               "member_id", "description", "remarks", "pre_digitization_ref",
                               "payment_mode", "reference_no"}));
        // Ordinary rowid tables: rowid exists and grows with each insert.
        addHead(sql, QStringLiteral("b"));
        addHead(sql, QStringLiteral("a"));
        // "a" goes in after "b", so rowid 2 shows that rowid follows insertion order, not id
        // order.
        EXPECT_EQ(sql.scalarInt(QStringLiteral("SELECT rowid FROM account_heads WHERE id = 'a'")),
                  2);
        EXPECT_EQ(sql.scalarInt(QStringLiteral("PRAGMA foreign_keys")), 1);
        // A commit is on the disk when it returns, the journal's removal included; and the file
        // is read, never mapped (a file cut short under a mapping is a crash, not an error).
        EXPECT_EQ(sql.scalarInt(QStringLiteral("PRAGMA synchronous")), 3) << "EXTRA";
        EXPECT_EQ(sql.scalarInt(QStringLiteral("PRAGMA mmap_size")), 0);
        // The worker is the connection's only user: SQLite takes no lock of its own on it.
        EXPECT_EQ(sqlite3_db_mutex(sql.connection().getHandle()), nullptr);
    });
}

// The same schema checks as for a file, made on the database testing_support::emptyDatabase()
// returns.
TEST_F(SchemaFile, InMemoryDatabaseHasTheSameSchemaAndForeignKeysOn)
{
    auto db = testing_support::emptyDatabase();
    db->runSync([](Sql& sql) {
        EXPECT_EQ(storedTables(sql), kStoredSchema);
        EXPECT_TRUE(storedIndexes(sql).contains(kDateIndex));
        EXPECT_EQ(userVersion(sql), 7);
        EXPECT_EQ(sql.scalarInt(QStringLiteral("PRAGMA foreign_keys")), 1);
    });
}

// Opens a version-1 file twice. The first open must add the three newer voucher columns and keep
// every row. The second must leave the file byte for byte as the first one closed it.
TEST_F(SchemaFile, VersionOneFileIsUpgradedKeepingEveryRowAndASecondOpenChangesNothing)
{
    writeVersionOneFile(path);
    {
        auto db = AppDatabase::file(path);
        db->runSync([](Sql& sql) {
            EXPECT_EQ(userVersion(sql), 7);
            EXPECT_TRUE(storedIndexes(sql).contains(kDateIndex));
            // The first eight columns are the version-1 ones. mid(8) keeps the rest, which must be
            // the added columns in the order they were appended.
            EXPECT_EQ(columnNames(sql, "transactions").mid(8),
                      QStringList({"pre_digitization_ref", "payment_mode", "reference_no"}));
            const auto vouchers = sql.select<Transaction>(QStringLiteral("ORDER BY rowid"));
            ASSERT_EQ(vouchers.size(), 3u);
            // Rows written before the upgrade read back NULL, an empty optional, in every added
            // column.
            EXPECT_EQ(vouchers[0], (Transaction{"t1", "h1", 500, "2026-04-10", "1101",
                                                QString("d1"), QString("Gift"), std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt}));
            EXPECT_EQ(vouchers[1], (Transaction{"t2", "h1", 250.5, "2026-04-11", "1102",
                                                std::nullopt, std::nullopt, QString("cash"),
                                                std::nullopt, std::nullopt, std::nullopt}));
            EXPECT_FALSE(vouchers[2].preDigitizationRef.has_value());
            EXPECT_EQ(count(sql, "account_heads"), 1);
            EXPECT_EQ(count(sql, "donors"), 1);
            EXPECT_EQ(count(sql, "regions"), 1);
            // The upgraded file takes the new column like a new one.
            TransactionsCompanion c =
                TransactionsCompanion::insert("t4", "h1", 10, "2026-04-13", "1104");
            c.preDigitizationRef = std::optional<qint64>(44);
            sql.insert(c);
        });
        db->close();
    }
    // Taken after close(), so the first open's writes are all on disk before the bytes are
    // captured.
    const QByteArray afterUpgrade = fileBytes(path);
    {
        auto db = AppDatabase::file(path);
        db->runSync([](Sql& sql) {
            EXPECT_EQ(userVersion(sql), 7);
            EXPECT_EQ(
                columnNames(sql, "transactions").count(QStringLiteral("pre_digitization_ref")), 1);
            // Three rows from the version-1 file plus t4, inserted after the upgrade.
            EXPECT_EQ(count(sql, "transactions"), 4);
        });
        db->close();
    }
    // Equal bytes mean the second open wrote nothing, since the file was already at version 7.
    EXPECT_EQ(fileBytes(path), afterUpgrade);
}

// Files as versions 2 to 4 wrote them: each is brought up to date, keeps its rows, and takes what
// came after it (the date index from 3, the edit log and the books' settings from 4, the tax id,
// the payment mode and the reference from 5, the index of voucher numbers from 7).
TEST_F(SchemaFile, OlderFilesGetEveryLaterTableIndexAndColumnKeepingTheirRows)
{
    // Each version builds its file from scratch. The versions differ only in which later tables
    // and indexes exist before the version is stamped.
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        // Clears the previous iteration's file. On the first pass no file exists yet.
        QFile::remove(path);
        {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // All three versions start from the version-4 ledger tables, so the transactions table
            // already has pre_digitization_ref.
            for (const auto& [name, sql] : kVersionFourLedger)
                db.exec(sql.toStdString());
            if (version >= 3)
                db.exec(kDateIndex.toStdString());
            if (version >= 4)
                db.exec(kVersionFiveEditLog);
            // Takes only the book_settings text from kStoredSchema. The log uses the version-5
            // text, keyed by id, instead of the current one.
            for (const auto& [name, sql] : kStoredSchema) {
                if (version >= 4 && name == QLatin1String("book_settings"))
                    db.exec(sql.toStdString());
            }
            db.exec(R"(INSERT INTO account_heads VALUES ('h1', 'Donation', 'Income', 5))");
            db.exec(R"(INSERT INTO donors VALUES ('d1', 7, 'Jonas Ember', NULL, NULL, NULL, )"
                    R"(NULL, NULL, NULL))");
            // Nine values fit the version-4 vouchers table. The last one, 12, goes into
            // pre_digitization_ref.
            db.exec(R"(INSERT INTO transactions VALUES ('t1', 'h1', 500, '2026-04-10', 'R010', )"
                    R"('d1', NULL, NULL, 12))");
            db.exec("PRAGMA user_version = " + std::to_string(version));
        }
        auto db = AppDatabase::file(path);
        db->runSync([](Sql& sql) {
            EXPECT_EQ(userVersion(sql), 7);
            QStringList tables, expected;
            for (const auto& [name, text] : storedTables(sql))
                tables << name;
            for (const auto& [name, text] : kStoredSchema)
                expected << name;
            // A rebuilt table is stored after the others.
            tables.sort();
            expected.sort();
            EXPECT_EQ(tables, expected);
            EXPECT_EQ(storedIndexes(sql).count(kDateIndex), 1);
            EXPECT_EQ(storedIndexes(sql).count(kVoucherNoIndex), 1);
            // INDEXED BY fails to prepare if the named index is missing or cannot be used. A count
            // of 1 therefore shows the index exists and covers the existing voucher, whose date is
            // greater than ''.
            EXPECT_EQ(
                sql.scalarInt(QStringLiteral("SELECT count(*) FROM transactions INDEXED BY "
                                             "transactions_by_date WHERE transaction_date > ''")),
                1);
            EXPECT_EQ(sql.scalarInt(QStringLiteral("SELECT count(*) FROM transactions INDEXED BY "
                                                   "transactions_by_voucher_no WHERE voucher_no = "
                                                   "'R010'")),
                      1);
            // A column added to an existing table goes after all the others, so tax_id must be the
            // last column.
            EXPECT_EQ(columnNames(sql, "donors").last(), QStringLiteral("tax_id"));
            // An empty clause reads every donor; the file holds exactly one.
            const auto donors = sql.select<Donor>(QString());
            ASSERT_EQ(donors.size(), 1u);
            EXPECT_EQ(donors[0].donorName, QStringLiteral("Jonas Ember"));
            EXPECT_EQ(donors[0].taxId, std::nullopt);
            const auto vouchers = sql.select<Transaction>(QString());
            ASSERT_EQ(vouchers.size(), 1u);
            EXPECT_EQ(vouchers[0].preDigitizationRef, 12);
            EXPECT_EQ(vouchers[0].paymentMode, std::nullopt);
            EXPECT_EQ(vouchers[0].referenceNo, std::nullopt);

            // Only taxId is set on this companion, so the update changes only the new column on
            // d1.
            DonorsCompanion d;
            d.taxId = slotOf<QString>(QStringLiteral("ABCDE1234F"));
            sql.update(d, QStringLiteral("id = ?"), {QStringLiteral("d1")});
            TransactionsCompanion t;
            t.paymentMode = slotOf<QString>(QStringLiteral("Cheque"));
            t.referenceNo = slotOf<QString>(QStringLiteral("004512"));
            sql.update(t, QStringLiteral("id = ?"), {QStringLiteral("t1")});
            // Values written to the added columns read back like those of a new file.
            EXPECT_EQ(sql.select<Donor>(QString())[0].taxId, QStringLiteral("ABCDE1234F"));
            const Transaction paid = sql.select<Transaction>(QString())[0];
            EXPECT_EQ(paid.paymentMode, QStringLiteral("Cheque"));
            EXPECT_EQ(paid.referenceNo, QStringLiteral("004512"));
        });
        db->close();
    }
}

// A version-5 file's log is built anew keyed by its running number: every entry keeps its number,
// id and seal, the chain still verifies, and the guards, the record index and the uniqueness of
// ids hold on the new table.
TEST_F(SchemaFile, VersionFiveLogIsRebuiltKeyedByItsNumberKeepingEveryEntryAndItsGuards)
{
    // Builds a version-5 file with three log entries written through edit_log::append. The entries
    // are kept to compare with the log once it has been rebuilt.
    std::vector<edit_log::Entry> before;
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Every current table, except that the log uses the version-5 text keyed by id.
        for (const auto& [name, text] : kStoredSchema) {
            db.exec(name == QLatin1String("edit_log") ? std::string(kVersionFiveEditLog)
                                                      : text.toStdString());
        }
        db.exec(kDateIndex.toStdString());
        // The guards from tables::editLogGuards() are installed before any entry is written, as a
        // version-5 file would have them.
        for (const QString& guard : tables::editLogGuards())
            db.exec(guard.toStdString());
        // Wraps the raw SQLiteCpp connection so edit_log::append can write without going through
        // AppDatabase.
        Sql sql(db);
        for (const char* label : {"1101 of 2026-04-10", "Jonas Ember", "Donation"}) {
            edit_log::Entry e;
            e.operation = QStringLiteral("Voucher added");
            e.recordKind = QStringLiteral("voucher");
            e.recordId = QStringLiteral("t-") + QLatin1String(label).left(4);
            e.label = QString::fromLatin1(label);
            e.source = QStringLiteral("the entry form");
            // append returns the entry as stored, including its number, id and hash, which are
            // compared after the rebuild.
            before.push_back(edit_log::append(sql, e));
        }
        // Stamped last, so the file claims version 5 only once its log holds the three entries.
        db.exec("PRAGMA user_version = 5");
    }
    auto db = AppDatabase::file(path);
    db->runSync([&](Sql& sql) {
        EXPECT_EQ(userVersion(sql), 7);
        // The same texts as a new file's, the rebuilt log stored last.
        auto tables = storedTables(sql);
        auto expected = kStoredSchema;
        // Both lists are sorted because the rebuilt log is stored after the other tables.
        std::sort(tables.begin(), tables.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tables, expected);
        // Exactly one stored index mentions edit_log_record, so the rebuild neither drops it nor
        // creates it twice.
        EXPECT_EQ(storedIndexes(sql).filter(QStringLiteral("edit_log_record")).size(), 1);
        std::vector<edit_log::Entry> after;
        edit_log::forEach(sql, [&](const edit_log::Entry& e) { after.push_back(e); });
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // Each entry must keep its number, id and hash from before the rebuild.
            EXPECT_EQ(after[i].number, before[i].number);
            EXPECT_EQ(after[i].id, before[i].id);
            EXPECT_EQ(after[i].hash, before[i].hash);
        }
        EXPECT_EQ(edit_log::verify(sql).entries, 3);
        EXPECT_TRUE(edit_log::verify(sql).ok());
        // The running number is the row's own number.
        EXPECT_EQ(sql.scalarInt(QStringLiteral("SELECT count(*) FROM edit_log WHERE rowid = seq")),
                  3);
        // Changing or deleting an existing entry must be refused on the rebuilt table.
        EXPECT_ANY_THROW(sql.exec(QStringLiteral("UPDATE edit_log SET label = 'x' WHERE seq = 1")));
        EXPECT_ANY_THROW(sql.exec(QStringLiteral("DELETE FROM edit_log WHERE seq = 1")));
        // This insert uses seq 9, which no entry has, together with an id that is already in the
        // log. It must be refused.
        EXPECT_ANY_THROW(sql.exec(QStringLiteral("INSERT INTO edit_log (id, seq, changed_at, "
                                                 "operation, source, hash) VALUES (?, 9, 'now', "
                                                 "'x', 'y', 'z')"),
                                  {before[0].id}));
        // New entries go on from the last number.
        edit_log::Entry e;
        e.operation = QStringLiteral("Voucher deleted");
        e.source = QStringLiteral("the transactions browser");
        // Three entries exist, so the next number is 4.
        EXPECT_EQ(edit_log::append(sql, e).number, 4);
        EXPECT_TRUE(edit_log::verify(sql).ok());
    });
    db->close();
}

// A version-6 file gets the index of voucher numbers over the vouchers it holds, and its log
// goes on as it was.
TEST_F(SchemaFile, VersionSixFileGetsTheVoucherNumberIndexKeepingItsVouchersAndLog)
{
    {
        // Builds a current file, then drops the voucher-number index and stamps version 6 to match
        // what a version-6 file held. The three vouchers share one date, and two of them use
        // voucher number 1101.
        auto db = AppDatabase::file(path);
        db->runSync([](Sql& sql) {
            addHead(sql, QStringLiteral("h1"));
            // Each id is the voucher number plus the current row count: t11010, t11021, t11012.
            // The ids stay unique even though 1101 appears twice.
            for (const char* no : {"1101", "1102", "1101"})
                sql.insert(
                    TransactionsCompanion::insert(QStringLiteral("t") + QLatin1String(no) +
                                                      QString::number(count(sql, "transactions")),
                                                  "h1", 10, "2026-04-10", QString::fromLatin1(no)));
            sql.exec(QStringLiteral("DROP INDEX transactions_by_voucher_no"));
            sql.exec(QStringLiteral("PRAGMA user_version = 6"));
        });
        db->close();
    }
    auto db = AppDatabase::file(path);
    db->runSync([](Sql& sql) {
        EXPECT_EQ(userVersion(sql), 7);
        EXPECT_EQ(storedIndexes(sql).count(kVoucherNoIndex), 1);
        // The index is built over the vouchers already stored, so both 1101 vouchers are found
        // through it.
        EXPECT_EQ(sql.scalarInt(QStringLiteral("SELECT count(*) FROM transactions INDEXED BY "
                                               "transactions_by_voucher_no WHERE voucher_no = "
                                               "'1101'")),
                  2);
        EXPECT_EQ(count(sql, "transactions"), 3);
        // The log this file got at creation must still verify after the upgrade.
        EXPECT_TRUE(edit_log::verify(sql).ok());
    });
    db->close();
}

// The version-4 tables already have pre_digitization_ref, but the file is stamped version 1.
// Upgrading it means adding that column again, which fails.
TEST_F(SchemaFile, FailedUpgradeStepLeavesTheStoredVersionAndEveryLaterStatementFails)
{
    // Claims version 1 but already has the column, so the upgrade step itself fails.
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const auto& [name, sql] : kVersionFourLedger)
            db.exec(sql.toStdString());
        db.exec("PRAGMA user_version = 1");
    }
    auto db = AppDatabase::file(path);
    // AppDatabase::file returns without an error here. The upgrade failure surfaces as
    // DatabaseError from the first job.
    EXPECT_THROW(db->runSync([](Sql&) {}), DatabaseError);
    try {
        // A second job must fail as well, with a message naming the column, and never run against
        // a half-upgraded file.
        db->runSync([](Sql& sql) { return count(sql, "transactions"); });
        ADD_FAILURE() << "a statement ran on a connection whose upgrade failed";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("pre_digitization_ref")))
            << e.what();
    }
    db->close();
    // Read through a separate connection after close(). The stored version is still 1, because the
    // failed step did not record a new one.
    SQLite::Database check(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 1);
}

// One version above AppDatabase::schemaVersion, with a table of its own and a row in it. The file
// must be refused without being changed.
TEST_F(SchemaFile, NewerVersionIsRefusedWithAClearErrorAndTheFileIsUntouched)
{
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE future_things (id TEXT PRIMARY KEY, what TEXT)");
        db.exec("INSERT INTO future_things VALUES ('x', 'kept')");
        db.exec("PRAGMA user_version = " + std::to_string(AppDatabase::schemaVersion + 1));
    }
    // Captured before the file is opened, so any write during the refused open would show in the
    // final comparison.
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());

    auto db = AppDatabase::file(path);
    QString reportedPath, reportedReason;
    // The handler records the path and reason it is given, which are checked after close().
    db->setOpenFailureHandler([&](const QString& p, const QString& reason) {
        reportedPath = p;
        reportedReason = reason;
    });
    // Both attempts must be refused with the same message, so a second job does not get past the
    // version check either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db->runSync([](Sql& sql) { return count(sql, "future_things"); });
            ADD_FAILURE() << "a newer database was opened";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("newer version")))
                << e.what();
        }
    }
    db->close();
    EXPECT_EQ(reportedPath, path);
    EXPECT_TRUE(reportedReason.contains(QLatin1String("newer version")));
    // The file's bytes must be unchanged after the refused opens and close().
    EXPECT_EQ(fileBytes(path), before);
}

// The file holds 40 copies of two text lines of 20 and 22 bytes, 1680 bytes in all. SQLite would
// take an empty file as a new database. This one has content but lacks SQLite's header, so opening
// it must fail and must write nothing.
TEST_F(SchemaFile, FileThatIsNotADatabaseFailsToOpenAndIsNotModified)
{
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text;
        for (int i = 0; i < 40; ++i)
            text += "Voucher,Date,Amount\n1101,2026-04-10,50000\n";
        f.write(text);
    }
    const QByteArray before = fileBytes(path);
    auto db = AppDatabase::file(path);
    // The failure surfaces as DatabaseError from the first job, as a failed upgrade does.
    EXPECT_THROW(db->runSync([](Sql& sql) { return count(sql, "transactions"); }), DatabaseError);
    db->close();
    // The text file must come through byte for byte unchanged.
    EXPECT_EQ(fileBytes(path), before);
}

} // namespace
