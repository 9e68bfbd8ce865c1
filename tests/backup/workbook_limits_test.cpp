// What an import lets in and what an export writes: everything the books accept must come back
// from a backup unchanged, and everything they cannot keep is refused with the row and column.
#include "backup_fixture.h"
#include "database/field_limits.h"
#include "platform/clock.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/xlsx_reader.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace backup_testing;
using testing_support::emptyDatabase;

namespace {

// Fixture for every test in this file. It installs a fixed clock for the length of each test and
// gives each test its own temporary directory, which holds the exported workbooks and the
// file-backed restored databases.
class WorkbookLimitsTest : public ::testing::Test {
protected:
    // The clock is installed before any export runs, so every export in a test reads the same
    // moment from Clock. TearDown clears it again so that later tests do not inherit it.
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }

    // Writes the export into the test's temporary directory and blocks until it completes. It
    // returns the path so the caller can import the file back; by default every call uses the name
    // backup.xlsx.
    QString exportOf(const std::shared_ptr<AppDatabase>& db, const QString& name = "backup.xlsx")
    {
        const QString path = dir.filePath(name);
        blockingWait(ExcelService::exportToFile(db, path));
        return path;
    }
    // Runs an import to completion and returns its counts and messages. An exception thrown by the
    // import reaches the caller through blockingWait, which is how the whole-file refusal test
    // below catches XlsxError.
    ImportResult import(const std::shared_ptr<AppDatabase>& db, ImportMode mode,
                        const QString& path)
    {
        return blockingWait(ExcelService::importFile(db, mode, path));
    }

    QTemporaryDir dir;
    // The moment every export in these tests reads from Clock.
    FixedClock clock{QDateTime(QDate(2026, 12, 1), QTime(9, 0))};
};

// A text of exactly `length` workbook characters, mixing scripts, emoji (two UTF-16 units each),
// tabs and line breaks inside, and a literal escape-like sequence; no space at either end.
QString longestText(int length, const QString& lead)
{
    // The pattern puts characters of several scripts, an emoji family joined by zero-width
    // joiners, a tab, bare and CRLF line breaks, and a literal _x0041_ side by side. One copy
    // therefore exercises length counting, whitespace and escaping all at once.
    const QString pattern = QStringLiteral(
        " देवनागरी عربي 漢字 ελληνικά 😀👩‍👩‍👧 "
        "tab\there\nline\r\nend _x0041_");
    QString text = lead;
    // Whole copies of the pattern are added while one more still fits. Length is measured with
    // FieldLimits::workbookLength rather than QString::size, so emoji are counted the way the
    // workbook counts them. Whatever remains, always shorter than one pattern, is then padded with
    // 'z' until the text is exactly length long.
    while (FieldLimits::workbookLength(text) + FieldLimits::workbookLength(pattern) <= length)
        text += pattern;
    while (FieldLimits::workbookLength(text) < length)
        text += QLatin1Char('z');
    return text;
}

// Seeds one database with a row for each edge the books accept. This covers texts at their length
// limit, codes at plus and minus kMaxCode and at zero, amounts at plus and minus kMaxAmount and at
// a cent and zero, and optional columns left NULL or set to empty text. Every voucher is booked
// against h-long.
void seedEdgeValues(Sql& sql)
{
    const int max = FieldLimits::kMaxText;
    const qint64 code = FieldLimits::kMaxCode;
    sql.insert(AccountHeadsCompanion::insert("h-long", longestText(max, "H"), "Income", code));
    sql.insert(AccountHeadsCompanion::insert("h-neg", "Zahlungen ₹ €", "Expense", -code));
    // An empty category and a code of 0 must also come back as themselves rather than as NULL.
    sql.insert(AccountHeadsCompanion::insert("h-empty-category", "Ω", "", 0));
    sql.insert(RegionsCompanion::insert("r-emoji", longestText(max, "R"), "N😀"));
    // The region with an empty code; d-empty refers to it below.
    sql.insert(RegionsCompanion::insert("r-empty", "Empty code", ""));
    sql.insert(RelationshipsCompanion::insert("rel-1", "W", longestText(max, "L")));

    // d-max fills every optional column, with the long ones at the text limit. The photo path's
    // _x005F_ and the non-ASCII email must come back exactly as written, not unescaped.
    DonorsCompanion full = DonorsCompanion::insert("d-max", code, longestText(max, "D"));
    full.donorFamilyName = std::optional<QString>(longestText(max, "F"));
    full.phoneNumber = std::optional<QString>("+91 98765 43210");
    full.email = std::optional<QString>(QStringLiteral("ñandú@例え.jp"));
    full.address = std::optional<QString>(longestText(max, "A"));
    full.regionCode = std::optional<QString>("N😀");
    full.familyPhotoPath = std::optional<QString>(QStringLiteral("/fotos/_x005F_ünïcode.jpg"));
    sql.insert(full);
    // d-null sets no optional column, so they all stay NULL. This contrasts with d-empty, which
    // sets each of them to empty text.
    sql.insert(DonorsCompanion::insert("d-null", 1, "Every optional NULL"));
    DonorsCompanion empty = DonorsCompanion::insert("d-empty", -code, "Every optional empty");
    // Each optional text of d-empty is set to an empty string rather than left unset. The
    // round-trip test expects every one of these to come back as NULL.
    for (auto* slot : {&empty.donorFamilyName, &empty.phoneNumber, &empty.email, &empty.address,
                       &empty.familyPhotoPath})
        *slot = std::optional<QString>(QString());
    empty.regionCode = std::optional<QString>(QString()); // the region whose code is empty
    sql.insert(empty);

    // A family member's name is capped by kMaxName rather than kMaxText, so it is filled to that
    // limit instead.
    DonorFamiliesCompanion member = DonorFamiliesCompanion::insert(
        "f-max", "d-max", code, longestText(FieldLimits::kMaxName, "M"));
    member.dateOfBirth = std::optional<QString>("2000-02-29");
    member.phoneNumber = std::optional<QString>("+91 98765 43210");
    member.relationCode = std::optional<QString>("W");
    sql.insert(member);
    sql.insert(DonorFamiliesCompanion::insert("f-null", "d-null", 1, QStringLiteral("Ω")));

    // Builds a voucher dated 2026-04-01 against head h-long. Each nullable column gets a
    // NullableSlot built in place from the given optional, so passing std::nullopt and passing an
    // empty QString are stored as different values.
    auto voucher = [&](const char* id, double amount, const QString& no,
                       std::optional<QString> member, std::optional<QString> description,
                       std::optional<QString> remarks, std::optional<qint64> ref) {
        TransactionsCompanion c =
            TransactionsCompanion::insert(id, "h-long", amount, "2026-04-01", no);
        c.memberId = NullableSlot<QString>(std::in_place, member);
        c.description = NullableSlot<QString>(std::in_place, description);
        c.remarks = NullableSlot<QString>(std::in_place, remarks);
        c.preDigitizationRef = NullableSlot<qint64>(std::in_place, ref);
        sql.insert(c);
    };
    // t-max carries the largest amount with every text at its limit. t-min carries the negative
    // limit with an empty description and empty remarks, the two columns that keep empty text
    // apart from NULL.
    voucher("t-max", FieldLimits::kMaxAmount, longestText(max, "V"), QStringLiteral("d-max"),
            longestText(max, "S"), longestText(max, "R"), code);
    voucher("t-min", -FieldLimits::kMaxAmount, "V-", QStringLiteral("d-empty"), QString(),
            QString(), -code);
    // 9999999999999.99 has fifteen significant digits. The cents must survive the trip through a
    // workbook number cell unchanged.
    voucher("t-cents", 9999999999999.99, "", std::nullopt, std::nullopt, std::nullopt,
            std::nullopt);
    // Texts that look like the workbook's _xHHHH_ escapes must be restored literally, not decoded.
    voucher("t-small", 0.01, "V 0.01", QStringLiteral("d-null"),
            QStringLiteral("_x0041_ and _x005F_"), std::nullopt, 0);
    voucher("t-zero", 0, "V0", std::nullopt, QStringLiteral("தமிழ் 🙏🏽"),
            QStringLiteral("a\tb\nc"), 1);
}

TEST_F(WorkbookLimitsTest, EveryEdgeValueTheBooksAcceptComesBackFromABackupUnchanged)
{
    const auto source = emptyDatabase();
    source->transactionSync([](Sql& sql) { seedEdgeValues(sql); });
    const QString path = exportOf(source);

    // Restores into a new file-backed database in the temporary directory, not into the source.
    const auto restored = AppDatabase::file(dir.filePath("restored.db"));
    const ImportResult r = import(restored, ImportMode::Restore, path);
    // The messages are joined into the failure text so that a failing run shows each refusal.
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join("\n").toStdString();

    Snapshot expected = snapshot(*source);
    // Only a voucher's description and remarks keep an empty text apart from NULL; in every other
    // nullable column an empty text cell is NULL, as the layout writes every NULL.
    for (Donor& d : expected.donors) {
        if (d.id == "d-empty") {
            for (auto* slot : {&d.donorFamilyName, &d.phoneNumber, &d.email, &d.address,
                               &d.regionCode, &d.familyPhotoPath})
                *slot = std::nullopt;
        }
    }
    const Snapshot got = snapshot(*restored);
    // The counts are asserted first so that the index loops below never read past the end of got.
    ASSERT_EQ(got.heads.size(), expected.heads.size());
    ASSERT_EQ(got.donors.size(), expected.donors.size());
    ASSERT_EQ(got.transactions.size(), expected.transactions.size());
    // Row by row first, so a difference names its row.
    for (size_t i = 0; i < expected.heads.size(); ++i)
        EXPECT_EQ(got.heads[i], expected.heads[i]) << i;
    for (size_t i = 0; i < expected.donors.size(); ++i)
        EXPECT_EQ(got.donors[i], expected.donors[i]) << i;
    // Two families were seeded, f-max and f-null.
    ASSERT_EQ(got.families.size(), 2u);
    for (size_t i = 0; i < expected.families.size(); ++i)
        EXPECT_EQ(got.families[i], expected.families[i]) << i;
    for (size_t i = 0; i < expected.transactions.size(); ++i)
        EXPECT_EQ(got.transactions[i], expected.transactions[i]) << i;
    // Compares the whole snapshot, which catches any difference the row-by-row loops above do not
    // cover.
    EXPECT_EQ(got, expected);
    restored->close();
}

TEST_F(WorkbookLimitsTest, WholeNumbersAreWrittenAsExactPlainDigits)
{
    // Codes an older version let in: beyond a double's exact range, and where a number would be
    // printed with an exponent.
    const auto db = emptyDatabase();
    db->runSync([](Sql& sql) {
        // 9007199254740993 is one more than 2^53, so a double cannot hold it exactly.
        // 10000000000000000 is a value a number format could print with an exponent.
        sql.insert(DonorsCompanion::insert("d-big", 9007199254740993LL, "Beyond a double"));
        sql.insert(DonorsCompanion::insert("d-exp", 10000000000000000LL, "Exponent"));
        sql.insert(DonorsCompanion::insert("d-max", FieldLimits::kMaxCode, "Largest"));
    });
    const auto rows = XlsxReader::open(exportOf(db))->readAll("Donors");
    // Four rows: the header row plus the three donors.
    ASSERT_EQ(rows.size(), 4u);
    // Column 1 holds the donor code. Its text must be the exact digits, neither rounded to the
    // nearest double nor written with an exponent.
    EXPECT_EQ(rows[1][1]->textForm(), "9007199254740993");
    EXPECT_EQ(rows[2][1]->textForm(), "10000000000000000");
    // kMaxCode still fits, so it is written as an ordinary whole-number cell.
    EXPECT_EQ(rows[3][1]->kind, XlsxCell::Kind::Whole);
    EXPECT_EQ(rows[3][1]->whole, FieldLimits::kMaxCode);

    // Read back, the long ones are refused by name rather than dropped or changed.
    const auto target = emptyDatabase();
    // Imports the file exportOf just wrote under the default name. Rows are counted from the first
    // data row after the header, so sheet row 2 is "row 1".
    const ImportResult r = import(target, ImportMode::Restore, dir.filePath("backup.xlsx"));
    EXPECT_EQ(r.errors,
              (QStringList{"Donors row 1: donor code 9007199254740993 has more than 15 digits.",
                           "Donors row 2: donor code 10000000000000000 has more than 15 digits."}));
    // Of the three donors, only d-max, whose code is within the limit, is imported.
    EXPECT_EQ(r.imported, 1);
}

// One refused export. name becomes the instantiation's test name, sql is an UPDATE with one bound
// text value, and message is the exact text the export must throw.
struct ExportCase {
    const char* name;
    const char* sql;
    const char* message;
};

class TooLongForAWorkbook : public WorkbookLimitsTest,
                            public ::testing::WithParamInterface<ExportCase> {};

TEST_P(TooLongForAWorkbook, ExportNamesTheRecordAndKeepsTheOldFile)
{
    const auto db = emptyDatabase();
    db->runSync([](Sql& sql) {
        sql.insert(AccountHeadsCompanion::insert("h-1", "Donations", "Income", 1));
        sql.insert(DonorsCompanion::insert("d-17", 17, "Asha"));
        sql.insert(TransactionsCompanion::insert("t-1", "h-1", 5, "2026-04-01", "V12"));
        // Binds 40,000 characters, more than the 32,767 a cell holds, to whichever column the
        // case's statement sets.
        sql.exec(QString::fromLatin1(GetParam().sql), {QString(40000, QLatin1Char('x'))});
    });
    const QString path = dir.filePath("backup.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last good backup");
    }
    // The export has to throw. Reaching ADD_FAILURE means it finished without complaint.
    try {
        blockingWait(ExcelService::exportToFile(db, path));
        ADD_FAILURE() << "exported";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(GetParam().message));
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the last good backup");
    // Hidden files are listed too, so any temporary or partial file left beside backup.xlsx would
    // make this fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.xlsx"});
}

// The lambda turns each case's name into the parameterised test's suffix, for example Description
// or Address.
INSTANTIATE_TEST_SUITE_P(
    OldDatabases, TooLongForAWorkbook,
    ::testing::Values(ExportCase{"Description", "UPDATE transactions SET description = ?",
                                 "The backup cannot be written: in the Transactions sheet, the "
                                 "description (column G) of the voucher "
                                 "\"V12\" of 2026-04-01 holds 40,000 characters, more than the "
                                 "32,767 a workbook cell can hold. "
                                 "Shorten it and export again."},
                      ExportCase{"Address", "UPDATE donors SET address = ?",
                                 "The backup cannot be written: in the Donors sheet, the address "
                                 "(column G) of the donor with code 17 "
                                 "holds 40,000 characters, more than the 32,767 a workbook cell "
                                 "can hold. Shorten it and export again."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Rows refused or cleaned at the door (fixture: limits_rows.xlsx; each row's case is commented
// in make_fixtures.py).

const char* const kTooLongAddress = "Donors row 8: column G (address) holds 40,000 characters, "
                                    "more than the 32,767 a workbook cell can hold.";
// The Merge and Append tests below expect exactly the same message for these rows, so the messages
// are shared.
const char* const kTooLongDescription =
    "Transactions row 10: column G (description) holds 40,000 characters, more "
    "than the 32,767 a workbook cell can hold.";
// Three forms of an over-long code, each refused by its digit count and shown in the text form the
// reader gives it.
const QStringList kCodeErrors = {
    "Donors row 2: donor code 9007199254740993 has more than 15 digits.",
    "Donors row 3: donor code 10000000000000000.0 has more than 15 digits.",
    "Donors row 4: donor code 12345678901234567890 has more than 15 digits.",
};
// A word, a boolean, an error value, a formula-like text, and a number beyond kMaxAmount are each
// refused as an amount.
const QStringList kAmountErrors = {
    "Transactions row 3: amount \"twelve\" is not a number.",
    "Transactions row 4: amount \"true\" is not a number.",
    "Transactions row 5: amount \"#DIV/0!\" is not a number.",
    "Transactions row 6: amount \"=B2*2\" is not a number.",
    "Transactions row 7: amount 1e+308 is larger than the books keep (at most 10,000,000,000,000).",
};

// Merges the fixture into an empty database. Errors are listed sheet by sheet and row by row, and
// every refused row stays out while the rest are stored.
TEST_F(WorkbookLimitsTest, MergeRefusesWhatTheBooksCannotKeepAndSaysWhichRowAndWhy)
{
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Merge, fixture("limits_rows.xlsx"));
    QStringList expected = kCodeErrors;
    // Under Merge, a code already held by another donor is an error. Append instead skips that row
    // and counts it.
    expected << "Donors row 6: donor code 1 belongs to another donor."
             << "Donors row 7: region code \"ZZ\" does not exist." << kTooLongAddress;
    expected << kAmountErrors;
    expected << "Transactions row 8: account head \"h-x\" does not exist."
             << "Transactions row 9: donor \"d-none\" does not exist." << kTooLongDescription
             << "Transactions row 11: reference 100000000000000001 has more than 15 digits."
             << "Transactions row 12: amount \"12,5\" is not a number."
             << "Transactions row 15: donor \"99999999999999999\" does not exist.";
    EXPECT_EQ(r.errors, expected);
    EXPECT_EQ(r.warnings,
              QStringList{"Donors row 5: control characters removed from column C (donor_name)."});

    const Snapshot s = snapshot(*db);
    QStringList donors;
    for (const Donor& d : s.donors)
        donors << d.id;
    // Only the rows without an error are stored, so these four donors are all that remain.
    EXPECT_EQ(donors, (QStringList{"d-1", "d-5", "d-9", "d-10"}));
    // Control characters are stripped from row 5's name, which produces the warning above.
    EXPECT_EQ(s.donors[1].donorName, "Ctlname");
    EXPECT_EQ(s.donors[1].address, "_x0041_ stays"); // the escaped underscore, undone once
    EXPECT_EQ(s.donors[2].donorCode, FieldLimits::kMaxCode);

    QMap<QString, Transaction> vouchers;
    for (const Transaction& t : s.transactions)
        vouchers.insert(t.id, t);
    // QMap sorts its keys as strings, so t-13 and t-14 come before t-2.
    EXPECT_EQ(vouchers.keys(), (QStringList{"t-1", "t-13", "t-14", "t-2"}));
    EXPECT_EQ(vouchers["t-1"].transactionDate, "2027-03-31");  // a date cell, as yyyy-MM-dd
    EXPECT_EQ(vouchers["t-13"].transactionDate, "2027-03-31"); // an ISO date-time text
    EXPECT_DOUBLE_EQ(vouchers["t-2"].amount, 1250);
    EXPECT_DOUBLE_EQ(vouchers["t-14"].amount, 1250000.5);
}

// Same fixture under Append. A duplicate code is skipped rather than refused, an unknown donor
// becomes a warning and the voucher is stored without one, and row 15's member code is refused for
// its digit count rather than looked up.
TEST_F(WorkbookLimitsTest, AppendRefusesTheSameRowsAndKeepsPhoneNumbersItCannotRound)
{
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Append, fixture("limits_rows.xlsx"));
    QStringList expected = kCodeErrors;
    expected << "Donors row 7: region code \"ZZ\" does not exist." << kTooLongAddress;
    expected << kAmountErrors;
    expected << "Transactions row 8: Account Head \"h-x\" not found." << kTooLongDescription
             << "Transactions row 11: reference 100000000000000001 has more than 15 digits."
             << "Transactions row 12: amount \"12,5\" is not a number."
             << "Transactions row 15: member code 99999999999999999 has more than 15 digits.";
    EXPECT_EQ(r.errors, expected);
    EXPECT_EQ(
        r.warnings,
        (QStringList{"Donors row 5: control characters removed from column C (donor_name).",
                     "Transactions row 9: donor \"d-none\" not found; stored without a donor."}));
    // skipped counts the duplicate-code row, which Merge reported as an error.
    EXPECT_EQ(r.skipped, 1); // d-6 has the code of d-1

    const Snapshot s = snapshot(*db);
    QMap<QString, Donor> donors;
    for (const Donor& d : s.donors)
        donors.insert(d.id, d);
    // Phone numbers written as numbers are kept as the text the reader gives them, not rounded or
    // turned into a code.
    EXPECT_EQ(donors["d-9"].phoneNumber, "1e300");
    EXPECT_EQ(donors["d-10"].phoneNumber, "100000000000000000000.0");
    QMap<QString, Transaction> vouchers;
    for (const Transaction& t : s.transactions)
        vouchers.insert(t.id, t);
    EXPECT_EQ(vouchers.keys(), (QStringList{"t-1", "t-13", "t-14", "t-2", "t-9"}));
    // t-9 is stored with no donor, as the warning says.
    EXPECT_EQ(vouchers["t-9"].memberId, std::nullopt);
}

// The other database exports region r-n with code Q. Merging that into a database where d-1 still
// refers to code N must leave N in place and report it.
TEST_F(WorkbookLimitsTest, ACodeOthersStillReferToIsNotChangedByAMerge)
{
    const auto other = emptyDatabase();
    other->runSync([](Sql& sql) { sql.insert(RegionsCompanion::insert("r-n", "North", "Q")); });
    const auto db = emptyDatabase();
    db->runSync([](Sql& sql) {
        sql.insert(RegionsCompanion::insert("r-n", "North", "N"));
        DonorsCompanion d = DonorsCompanion::insert("d-1", 1, "Asha");
        d.regionCode = std::optional<QString>("N");
        sql.insert(d);
    });
    const ImportResult r = import(db, ImportMode::Merge, exportOf(other));
    EXPECT_EQ(
        r.errors,
        QStringList{"Regions row 1: donors still refer to \"N\", so it cannot change to \"Q\"."});
}

// A number the reader cannot parse refuses the whole file before any row is written. The message
// names the cell as a spreadsheet shows it, a column letter followed by a 1-based row.
TEST_F(WorkbookLimitsTest, AWholeFileRefusalNamesTheCellAsTheSpreadsheetShowsIt)
{
    const auto db = emptyDatabase();
    db->runSync([](Sql& sql) { sql.insert(DonorsCompanion::insert("d-here", 5, "Here")); });
    const Snapshot before = snapshot(*db);
    try {
        import(db, ImportMode::Merge, fixture("refused_number.xlsx"));
        ADD_FAILURE() << "imported";
    } catch (const XlsxError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "The file is not a readable .xlsx workbook: cell B13 of the Donors sheet holds "
                  "\"1e999\", which is not a number.");
    }
    // The refusal must leave the database exactly as it was.
    EXPECT_EQ(snapshot(*db), before);
}

} // namespace
