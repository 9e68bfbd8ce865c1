// How every import mode reads what people bring: dates in the forms they type, columns found by
// their header, sheets by name in any capitals, and every row it leaves out said aloud.
#include "backup_fixture.h"
#include "legacy_workbook.h"
#include "platform/clock.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace backup_testing;
using testing_support::emptyDatabase;

namespace {

// Header rows in the column order a backup writes; the tests copy, reorder or cut them to build
// other layouts, and `voucher` fills its cells in kVouchers' order.
const QStringList kHeads = {"id", "head_name", "category", "sequence"};
const QStringList kRegions = {"id", "region_name", "region_code"};
const QStringList kRelations = {"id", "relation_code", "relation"};
const QStringList kDonors = {
    "id",    "donor_code", "donor_name",  "donor_family_name", "phone_number",
    "email", "address",    "region_code", "family_photo_path"};
const QStringList kVouchers = {
    "id",        "head_id",     "amount",  "transaction_date",    "voucher_no",
    "member_id", "description", "remarks", "pre_digitization_ref"};

// Every mode; a test that loops over these expects the same outcome from each unless it branches
// on the mode itself.
const ImportMode kModes[] = {ImportMode::Merge, ImportMode::Restore, ImportMode::Overwrite,
                             ImportMode::Append};

// Gives SCOPED_TRACE a readable label so a failure names the mode it ran in; the empty string
// after the switch is reached only for a value outside these four enumerators.
std::string modeName(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Merge:
        return "merge";
    case ImportMode::Restore:
        return "restore";
    case ImportMode::Overwrite:
        return "overwrite";
    case ImportMode::Append:
        return "append";
    }
    return {};
}

// A full-width voucher row as the earlier program wrote it: NULLs as empty texts.
QStringList voucher(const QString& id, const QString& date, const QString& no,
                    const QString& amount = "n:10")
{
    // Cells in kVouchers order: head h-1, the amount (a number cell unless the caller says
    // otherwise), date and voucher number, then four empty texts for member, description, remarks
    // and reference, written as shared strings and not as absent cells.
    return {id, "h-1", amount, date, no, "", "", "", ""};
}

// Pins the program clock for each test and offers helpers that write a workbook into a temporary
// folder, import it synchronously and read the stored vouchers back keyed by their number.
class ImportRulesTest : public ::testing::Test {
protected:
    // Anything the import stamps with the current time gets the same value in every run; TearDown
    // clears the pointer so no later test sees this fixture's clock after it is destroyed.
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }

    // The five sheets of a backup with one head and one donor; `vouchers` after the header row.
    std::vector<SheetRows> books(std::vector<QStringList> vouchers,
                                 const QStringList& header = kVouchers)
    {
        // The header goes first so callers pass data rows only; passing another header lets a test
        // rename, reorder or drop columns while the other four sheets stay the same.
        vouchers.insert(vouchers.begin(), header);
        // Sheet names and order as a backup writes them, without DonorFamilies; head h-1 and donor
        // d-1 give the vouchers something to point at.
        return {{"AccountHeads", {kHeads, {"h-1", "Donations", "Income", "n:1"}}},
                {"Regions", {kRegions}},
                {"Relationships", {kRelations}},
                {"Donors", {kDonors, {"d-1", "n:101", "Asha", "", "", "", "", "", ""}}},
                {"Transactions", vouchers}};
    }
    QString write(const std::vector<SheetRows>& sheets, const QString& name = "book.xlsx")
    {
        // Every call writes into the same folder, so a second workbook in one test needs its own
        // name or it replaces the first.
        return writeSheets(dir.filePath(name), sheets);
    }
    ImportResult import(const std::shared_ptr<AppDatabase>& db, ImportMode mode,
                        const QString& path)
    {
        // importFile runs asynchronously; blockingWait holds the test until the result is ready,
        // so the database can be inspected right after.
        return blockingWait(ExcelService::importFile(db, mode, path));
    }
    // The books an import runs over: Overwrite keeps the donors, so they must be there already.
    std::shared_ptr<AppDatabase> target(ImportMode mode)
    {
        auto db = emptyDatabase();
        // Overwrite takes no donors from the workbook, so donor d-1 with code 101 is inserted
        // beforehand; every other mode starts empty and imports d-1 from the Donors sheet.
        if (mode == ImportMode::Overwrite)
            db->runSync([](Sql& sql) { sql.insert(DonorsCompanion::insert("d-1", 101, "Asha")); });
        return db;
    }
    static QMap<QString, Transaction> vouchersOf(AppDatabase& db)
    {
        QMap<QString, Transaction> out;
        // Keyed by voucher number, so two stored vouchers with one number would leave only the
        // later in the map; every test gives each row its own number.
        for (const Transaction& t : snapshot(db).transactions)
            out.insert(t.voucherNo, t);
        return out;
    }

    // Removed with everything written into it when the fixture is destroyed.
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 12, 1), QTime(9, 0))};
};

// ---------------------------------------------------------------------------------------------
// Dates.

TEST_F(ImportRulesTest, EveryModeStoresRealCalendarDatesAndRefusesTheRestNamingTheText)
{
    // Rows 1 to 6 are forms people type or store: slashes, dots, single-digit month or day, day
    // first, and a number cell in date style 1. Rows 7 to 13 are refused: month first, a word, an
    // impossible month, serials outside the range the message names, and an error cell.
    const QString path = write(books({
        voucher("t-1", "2024/12/31", "V1"),
        voucher("t-2", "31.12.2024", "V2"),
        voucher("t-3", "2024-4-1", "V3"),
        voucher("t-4", "1-4-2024", "V4"),
        voucher("t-5", "5/3/2025", "V5"),
        voucher("t-6", "x: s=\"1\"><v>45721</v>", "V6"), // a date cell
        voucher("t-7", "12/31/2024", "V7"),
        voucher("t-8", "yesterday", "V8"),
        voucher("t-9", "2024-13-45", "V9"),
        voucher("t-10", "x: s=\"1\"><v>-1</v>", "V10"),
        voucher("t-11", "x: s=\"1\"><v>2958466</v>", "V11"),
        voucher("t-12", "x: s=\"1\"><v>1e10</v>", "V12"),
        voucher("t-13", "x: t=\"e\"><v>#N/A</v>", "V13"),
    }));
    // Only the six good rows are stored. 5/3/2025 is read day first, giving 2025-03-05, the day
    // the test also expects from row 6's date-styled number; read the same way, 12/31/2024 would
    // have month 31, so row 7 is refused.
    const QMap<QString, QString> stored = {{"V1", "2024-12-31"}, {"V2", "2024-12-31"},
                                           {"V3", "2024-04-01"}, {"V4", "2024-04-01"},
                                           {"V5", "2025-03-05"}, {"V6", "2025-03-05"}};
    // Text is quoted as written while number cells are shown as numbers, so 1e10 comes back as
    // 10000000000.0. Row numbers count data rows under the header: the seventh voucher is row 7
    // although it sits in the sheet's eighth row.
    const QStringList errors = {
        "Transactions row 7: transaction_date \"12/31/2024\" is not a date (yyyy-MM-dd).",
        "Transactions row 8: transaction_date \"yesterday\" is not a date (yyyy-MM-dd).",
        "Transactions row 9: transaction_date \"2024-13-45\" is not a date (yyyy-MM-dd).",
        "Transactions row 10: transaction_date -1 (a number in a date format) is not a date from "
        "the years 1900 to "
        "9999.",
        "Transactions row 11: transaction_date 2958466 (a number in a date format) is not a date "
        "from the years 1900 "
        "to 9999.",
        "Transactions row 12: transaction_date 10000000000.0 (a number in a date format) is not a "
        "date from the "
        "years 1900 to 9999.",
        "Transactions row 13: transaction_date \"#N/A\" is not a date (yyyy-MM-dd).",
    };
    for (const ImportMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        const auto db = target(mode);
        const ImportResult r = import(db, mode, path);
        // Every mode refuses the same rows with the same text, in sheet order, and still stores
        // the good rows instead of refusing the whole file.
        EXPECT_EQ(r.errors, errors);
        QMap<QString, QString> dates;
        for (const Transaction& t : vouchersOf(*db))
            dates.insert(t.voucherNo, t.transactionDate);
        EXPECT_EQ(dates, stored);
    }
}

// ---------------------------------------------------------------------------------------------
// Columns by header.

// The donor's tax id and a voucher's mode and reference, wherever their headers stand; a workbook
// written before them imports as before, and merging one leaves what the books hold of them.
TEST_F(ImportRulesTest, TaxIdModeAndReferenceAreReadByHeaderAndAnEarlierSheetLeavesThemAlone)
{
    QStringList donors = kDonors;
    // TAX_ID in capitals in the middle, reference_no inside the voucher columns and payment_mode
    // at the end, so only a lookup by header finds them.
    donors.insert(3, "TAX_ID");
    QStringList vouchers = kVouchers;
    vouchers.insert(5, "reference_no");
    vouchers << "payment_mode";
    // The tax id is written in lower case and expected back unchanged; t-2 leaves the new columns
    // as empty texts, which the test expects stored as no value (nullopt), not as an empty string.
    const QString path = write(
        {{"AccountHeads", {kHeads, {"h-1", "Donations", "Income", "n:1"}}},
         {"Regions", {kRegions}},
         {"Relationships", {kRelations}},
         {"Donors", {donors, {"d-1", "n:101", "Asha", "abcpr1234k", "", "", "", "", "", ""}}},
         {"Transactions",
          {vouchers,
           {"t-1", "h-1", "n:500", "2026-04-01", "R010", "UTR 55/1", "d-1", "", "", "", "UPI"},
           {"t-2", "h-1", "n:20", "2026-04-02", "R011", "", "", "", "", "", ""}}}});
    for (const ImportMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        const auto db = target(mode);
        const ImportResult r = import(db, mode, path);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
        const auto stored = vouchersOf(*db);
        EXPECT_EQ(stored.value("R010").paymentMode, "UPI");
        EXPECT_EQ(stored.value("R010").referenceNo, "UTR 55/1");
        EXPECT_EQ(stored.value("R011").paymentMode, std::nullopt);
        EXPECT_EQ(stored.value("R011").referenceNo, std::nullopt);
        // Overwrite reads no donors; the others keep the id as it was written.
        const auto donorsStored = snapshot(*db).donors;
        ASSERT_EQ(donorsStored.size(), 1u);
        // Overwrite keeps the donor that `target` inserted, which has no tax id, so it stays
        // nullopt in that mode only.
        EXPECT_EQ(donorsStored[0].taxId, mode == ImportMode::Overwrite
                                             ? std::nullopt
                                             : std::optional<QString>("abcpr1234k"));
    }

    // The same books in the earlier layout: every NULL an empty text cell, no new column.
    const QString earlier = write(books({voucher("t-1", "2026-04-01", "R010"),
                                         voucher("t-2", "2026-04-02", "R011")}),
                                  "earlier.xlsx");
    const auto merged = target(ImportMode::Merge);
    // Merge the new layout first, then the earlier one over it: the earlier file has no columns
    // for these fields, so merging it must keep what the books already hold instead of clearing
    // it.
    ASSERT_TRUE(import(merged, ImportMode::Merge, path).errors.isEmpty());
    const ImportResult again = import(merged, ImportMode::Merge, earlier);
    EXPECT_TRUE(again.errors.isEmpty()) << again.errors.join("\n").toStdString();
    EXPECT_EQ(vouchersOf(*merged).value("R010").paymentMode, "UPI");
    EXPECT_EQ(vouchersOf(*merged).value("R010").referenceNo, "UTR 55/1");
    EXPECT_EQ(snapshot(*merged).donors[0].taxId, "abcpr1234k");
    // From the earlier layout alone Restore and Append have nowhere to read these fields from, so
    // they stay empty.
    for (const ImportMode mode : {ImportMode::Restore, ImportMode::Append}) {
        SCOPED_TRACE(modeName(mode));
        const auto db = target(mode);
        EXPECT_TRUE(import(db, mode, earlier).errors.isEmpty());
        EXPECT_EQ(vouchersOf(*db).value("R010").paymentMode, std::nullopt);
        EXPECT_EQ(vouchersOf(*db).value("R010").referenceNo, std::nullopt);
        EXPECT_EQ(snapshot(*db).donors[0].taxId, std::nullopt);
    }
}

TEST_F(ImportRulesTest, ColumnsAreFoundByTheirHeaderInAnyOrderAndCase)
{
    // Description and remarks swapped, a column of notes inserted, the names in other capitals.
    const QStringList header = {
        "ID",         "Head_Id",   "notes",   "Amount",      "transaction_date",
        "voucher_no", "member_id", "remarks", "description", "pre_digitization_ref"};
    // Column 3 is a header the import does not know and is ignored. The description is an inline
    // string with the sheet's escape for a control character, which the import strips with a
    // warning; the amount and the reference are number cells.
    const QString path =
        write(books({{"t-1", "h-1", "ignored", "n:250.5", "2025-04-01", "V1", "d-1", "the remark",
                      "x: t=\"inlineStr\"><is><t>the description_x0007_</t></is>", "n:42"}},
                    header));
    for (const ImportMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        const auto db = target(mode);
        const ImportResult r = import(db, mode, path);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
        // Messages name the sheet's own column.
        EXPECT_EQ(
            r.warnings,
            QStringList{
                "Transactions row 1: control characters removed from column I (description)."});
        const Transaction t = vouchersOf(*db).value("V1");
        EXPECT_DOUBLE_EQ(t.amount, 250.5);
        EXPECT_EQ(t.memberId, "d-1");
        EXPECT_EQ(t.description, "the description");
        EXPECT_EQ(t.remarks, "the remark");
        EXPECT_EQ(t.preDigitizationRef, 42);
    }
}

TEST_F(ImportRulesTest, ASheetWithoutAColumnItNeedsIsRefusedBeforeAnythingChanges)
{
    QStringList header = kVouchers;
    header.removeAll("transaction_date");
    header.removeAll("id");
    // Seven columns remain, and the single row follows that shortened header.
    const QString path = write(books({{"h-1", "n:10", "V1", "", "", "", ""}}, header));
    for (const ImportMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        const auto db = emptyDatabase();
        // Seeded books and a snapshot let the test prove the refused import changed no table.
        db->transactionSync([](Sql& sql) { seedFixture(sql); });
        const Snapshot before = snapshot(*db);
        // Append makes its own ids; merge writing needs them.
        const QString missing =
            mode == ImportMode::Append ? "transaction_date" : "id, transaction_date";
        // The whole result is compared: the two leading fields zero and one error listing the
        // missing columns, comma separated in header order.
        EXPECT_EQ(
            import(db, mode, path),
            (ImportResult{
                0,
                0,
                {"Invalid backup file. Missing columns in the Transactions sheet: " + missing}}));
        EXPECT_EQ(snapshot(*db), before);
    }
}

TEST_F(ImportRulesTest, AHeaderOfOtherNamesOrNoHeaderAtAllIsReadByPosition)
{
    // Nine names, none of them a column of a backup, so the first row cannot be matched to a
    // header by name.
    const QStringList other = {"Kennung", "Konto", "Betrag", "Datum", "Beleg",
                               "Spender", "Text",  "Notiz",  "Ref"};
    struct Case {
        const char* what;
        std::vector<QStringList> rows;
        QStringList warnings;
    } const cases[] = {
        {"other names",
         {other, voucher("t-1", "2025-04-01", "V1")},
         {"The first row of the Transactions sheet names none of its columns, so it was taken for "
          "the header row and "
          "the columns were read in the order of a backup."}},
        // Row 1 left out: the data starts in row 2, as it always could.
        {"no header row", {{}, voucher("t-1", "2025-04-01", "V1")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SheetRows> sheets = books({});
        // Replaces the Transactions rows, header included, with the case's own: either the foreign
        // header and one voucher, or an empty first row, which writeSheets leaves out, and the
        // voucher in row 2.
        sheets.back().rows = c.rows;
        const auto db = emptyDatabase();
        const ImportResult r = import(db, ImportMode::Restore, write(sheets));
        // Three records: head, donor and the one voucher. The warning appears only when a first
        // row exists but names none of the columns.
        EXPECT_EQ(r, (ImportResult{3, 0, {}, {}, c.warnings}));
        // The id in the first cell reached the id field, which shows the row was read by position.
        EXPECT_EQ(vouchersOf(*db).value("V1").id, "t-1");
    }
}

// ---------------------------------------------------------------------------------------------
// Nothing left out in silence.

TEST_F(ImportRulesTest, MergeWritingWarnsOfEveryRowItPassesOver)
{
    std::vector<SheetRows> sheets = books({
        {"", "h-1", "n:5", "2025-04-01", "V1", "", "", "",
         ""},                                 // 1: no id (a merged range's lower cell)
        {"", "", "", "", "", "", "", "", ""}, // 2: empty cells: no row at all
        {"t-3", "h-1", "", "2025-04-01", "V3", "", "", "", ""}, // 3: stored, with amount 0
        {"t-4", "h-1", "n:5", "", "V4", "", "", "", ""},        // 4: no date
    });
    // A head row whose id cell is empty.
    sheets[0].rows.push_back({"", "No id", "Income", "n:3"});
    // Two Devanagari digits as donor_code: the expected warning refuses them as not a whole
    // number.
    sheets[3].rows.push_back(
        {"d-2", QString::fromUtf8("\u0967\u0968"), "Devanagari digits", "", "", "", "", "", ""});
    sheets[3].rows.push_back({"d-3", "n:0", "Zero code", "", "", "", "", "", ""});
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Restore, write(sheets));
    // Warnings come grouped by sheet in sheet order; the all-empty Transactions row 2 gives none,
    // and a row without an amount is stored as 0 with a warning instead of being passed over.
    EXPECT_EQ(r.warnings,
              (QStringList{
                  "AccountHeads row 2: passed over: no id.",
                  QString::fromUtf8(
                      "Donors row 2: passed over: donor_code \"\u0967\u0968\" is not a whole "
                      "number."),
                  "Donors row 3: passed over: donor_code is 0.",
                  "Transactions row 1: passed over: no id.",
                  "Transactions row 3: no amount; stored as 0.",
                  "Transactions row 4: passed over: no transaction_date.",
              }));
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    // Three records are h-1, d-1 and t-3; the six warnings are the headless head, the two refused
    // donors, the two skipped vouchers and the amount stored as 0.
    EXPECT_EQ(r.summary(), "3 records imported, 6 warnings");
    EXPECT_DOUBLE_EQ(vouchersOf(*db).value("V3").amount, 0);
}

TEST_F(ImportRulesTest, AppendWarnsOfRowsPassedOverAndOfDonorsItCannotFind)
{
    std::vector<SheetRows> sheets = books({
        {"", "h-1", "n:5", "2025-04-01", "V1", "nobody", "", "", ""}, // stored without a donor
        {"", "h-1", "n:6", "2025-04-01", "V2", "n:101", "", "", ""},  // the donor by code
        {"", "", "n:7", "2025-04-01", "V3", "", "", "", ""},          // no head
    });
    // A region without a region_code, which Append passes over.
    sheets[1].rows.push_back({"r-1", "North", ""});
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Append, write(sheets));
    EXPECT_EQ(r.warnings,
              (QStringList{
                  "Regions row 1: passed over: no region_code.",
                  "Transactions row 1: donor \"nobody\" not found; stored without a donor.",
                  "Transactions row 3: passed over: no head_id.",
              }));
    // Four: the head, the donor and vouchers V1 and V2; the region and the headless V3 are not
    // counted.
    EXPECT_EQ(r.imported, 4);
    const auto stored = vouchersOf(*db);
    EXPECT_EQ(stored.value("V1").memberId, std::nullopt);
    // The number cell 101 matches donor d-1 by its code, while the text "nobody" matches no donor
    // and V1 is stored without one.
    EXPECT_EQ(stored.value("V2").memberId, "d-1");
}

TEST_F(ImportRulesTest, SheetsAreFoundInOtherCapitalsAndASecondSheetOfTheNameIsNamed)
{
    std::vector<SheetRows> sheets = books({voucher("t-1", "2025-04-01", "V1")});
    // All five names in lower case, then two more Transactions sheets in other capitals; only the
    // first lower-case one is read, so V1 alone is stored and both extra sheets are named in
    // warnings.
    for (SheetRows& s : sheets)
        s.name = s.name.toLower();
    sheets.push_back({"transactions", {kVouchers, voucher("t-2", "2025-04-02", "V2")}});
    sheets.push_back({"TRANSACTIONS", {kVouchers, voucher("t-3", "2025-04-03", "V3")}});
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Restore, write(sheets));
    EXPECT_EQ(r.warnings,
              (QStringList{
                  "The workbook holds the sheets transactions and TRANSACTIONS; only "
                  "transactions was read.",
                  "The workbook holds two sheets named transactions; only the first was read."}));
    // Three: the head, the donor and V1.
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(vouchersOf(*db).keys(), QStringList{"V1"});
}

TEST_F(ImportRulesTest, BytesThatAreNotUtf8AreReplacedWithAWarning)
{
    std::vector<SheetRows> sheets = books({});
    // The donor's name cell becomes an inline string written byte for byte; the Latin-1 byte after
    // "Ren" is not valid UTF-8, so the import puts U+FFFD in its place and warns, naming column C.
    sheets[3].rows[1][2] = QString::fromLatin1("r: t=\"inlineStr\"><is><t>Ren\xe9</t></is>");
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Merge, write(sheets));
    EXPECT_EQ(r.warnings,
              QStringList{QString::fromUtf8(
                  "Donors row 1: bytes that are not UTF-8 text replaced by \"\uFFFD\" in column C "
                  "(donor_name).")});
    EXPECT_EQ(snapshot(*db).donors.at(0).donorName, QString::fromUtf8("Ren\uFFFD"));
}

TEST_F(ImportRulesTest, AWorkbookWithoutASheetOfABackupIsRefused)
{
    // One sheet called Sheet1 with voucher columns: the right layout, but no sheet named as a
    // backup names them, so every mode refuses and leaves the seeded books untouched.
    const QString path = write({{"Sheet1", {kVouchers, voucher("t-1", "2025-04-01", "V1")}}});
    for (const ImportMode mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        const auto db = emptyDatabase();
        db->transactionSync([](Sql& sql) { seedFixture(sql); });
        const Snapshot before = snapshot(*db);
        EXPECT_EQ(
            import(db, mode, path),
            (ImportResult{0,
                          0,
                          {"This file holds none of the sheets of a backup: AccountHeads, Regions, "
                           "Relationships, Donors, DonorFamilies, Transactions."}}));
        EXPECT_EQ(snapshot(*db), before);
    }
}

} // namespace
