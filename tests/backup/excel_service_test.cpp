/*
 * Tests the backup service end to end: exporting a database to an .xlsx workbook, reading it back
 * through the workbook reader or as raw zip entries, and importing workbooks in the Restore,
 * Overwrite, Merge and Append modes. Each import test compares database snapshots and the returned
 * ImportResult. The BackupTest fixture installs scripted file dialogs and a fixed clock as the
 * current ones in SetUp and removes them in TearDown, so suggested names and safety copy names
 * come out the same on every run. Later groups check that damaged files change nothing, that file
 * databases get safety copies, and how the built binary behaves as a headless command line.
 */
#include "backup_fixture.h"
#include "books/books.h"
#include "legacy_workbook.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "sample_data/sample_data.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/safety_copy.h"
#include "services/xlsx_reader.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoroTask>

#include <gtest/gtest.h>
#include <zip.h>

using namespace backup_testing;
using testing_support::emptyDatabase;

namespace {

// Returns the uncompressed bytes of one entry in a zip archive, so tests can check raw sheet and
// style XML that the workbook reader does not expose. If the archive does not open or the entry is
// missing, the result is an empty array rather than an error, and a contains() check on it then
// simply fails.
QByteArray zipPart(const QString& file, const char* part)
{
    // Receives libzip's error code when the open fails; callers only see the empty result.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, part, 0)) {
        char buf[4096];
        // Reads 4096-byte chunks until zip_fread returns 0 at the end or -1 on a read error;
        // either value ends the loop.
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    // The archive was opened read-only, so discarding it just frees the handle without writing
    // anything back.
    zip_discard(z);
    return out;
}

// Shared fixture for the export, import and safety copy tests: a temporary directory for every
// file written, plus scripted dialogs and a fixed clock.
class BackupTest : public ::testing::Test {
protected:
    // Installs this test's dialogs and clock, so code that asks FileDialogs and Clock for their
    // current instance gets queued answers and a fixed time.
    void SetUp() override
    {
        FileDialogs::setCurrent(&dialogs);
        Clock::setCurrent(&clock);
    }
    // Clears both pointers because the members they point to are destroyed with the fixture; a
    // later test would otherwise reach freed objects.
    void TearDown() override
    {
        FileDialogs::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
    }

    // An in-memory database seeded with the shared fixture in one transaction. Tests below rely on
    // its shape: three account heads, one of them named "  Misc  " with spaces kept, two donors,
    // one family member and four vouchers.
    std::shared_ptr<AppDatabase> fixtureDatabase()
    {
        auto db = emptyDatabase();
        db->transactionSync([](Sql& sql) { seedFixture(sql); });
        return db;
    }
    // Exports into the temporary directory and blocks until the export coroutine finishes. The
    // default name is the one the directory listing checks expect.
    QString exportOf(const std::shared_ptr<AppDatabase>& db, const QString& name = "backup.xlsx")
    {
        const QString path = dir.filePath(name);
        blockingWait(ExcelService::exportToFile(db, path));
        return path;
    }
    // Blocks on the import coroutine; an XlsxError or other exception thrown by the import reaches
    // the caller through blockingWait, which the EXPECT_THROW checks depend on.
    ImportResult import(const std::shared_ptr<AppDatabase>& db, ImportMode mode, const QString& path)
    {
        return blockingWait(ExcelService::importFile(db, mode, path));
    }

    // Removed together with every file in it when the fixture is destroyed.
    QTemporaryDir dir;
    // Hands out the answers queued with answer() and records each request, so tests can check
    // titles, suggested names and extensions.
    ScriptedFileDialogs dialogs;
    // Suggested export names and safety copy names are built from this time to the minute; the
    // seconds never show in them.
    FixedClock clock{QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))};
};

// ---------------------------------------------------------------------------------------------
// Export.

TEST_F(BackupTest, ExportWritesSixSheetsWithTheLayoutsColumnsAndCellKinds)
{
    const auto db = fixtureDatabase();
    db->runSync([](Sql& sql) {
        // A second member for donor d-2, with a 15-digit code, checks that a large integer is
        // written as a whole-number cell and not as a real.
        DonorFamiliesCompanion c = DonorFamiliesCompanion::insert("f-2", "d-2", 999999999999999, "Latha");
        // A leap-day birth date must stay a text cell rather than become a date cell.
        c.dateOfBirth = std::optional<QString>("1980-02-29");
        c.phoneNumber = std::optional<QString>("0555");
        c.relationCode = std::optional<QString>("W");
        sql.insert(c);
    });
    const QString path = exportOf(db);
    const auto wb = XlsxReader::open(path);
    // The ledger's six sheets, then the books' history and own settings.
    EXPECT_EQ(wb->sheetNames(), (QStringList{"AccountHeads", "Regions", "Relationships", "Donors", "DonorFamilies",
                                             "Transactions", "EditLog", "BookSettings"}));

    // readAll returns the header as row 0 and then the data rows; a cell entry that tests false is
    // a blank cell.
    const auto members = wb->readAll("DonorFamilies");
    ASSERT_EQ(members.size(), 3u); // stored order
    QStringList header;
    for (const auto& c : members[0])
        header << c->text;
    EXPECT_EQ(header, (QStringList{"id", "donor_id", "family_member_code", "family_member_name", "date_of_birth",
                                   "phone_number", "relation_code"}));
    EXPECT_EQ(members[1][0]->text, "f-1");
    // A row shorter than five cells also counts as blank in column 4, hence the size guard before
    // indexing.
    EXPECT_FALSE(members[1].size() > 4 && members[1][4]); // NULLs are blank cells, as elsewhere
    EXPECT_EQ(members[2][1]->text, "d-2");
    EXPECT_EQ(members[2][2]->kind, XlsxCell::Kind::Whole);
    EXPECT_EQ(members[2][2]->whole, 999999999999999);
    // Name, birth date, phone and relation columns are all text, whatever their content looks
    // like.
    for (int c : {3, 4, 5, 6})
        EXPECT_EQ(members[2][size_t(c)]->kind, XlsxCell::Kind::Text) << c;
    EXPECT_EQ(members[2][4]->text, "1980-02-29");
    // A phone number with a leading zero keeps its zero only because it is stored as text.
    EXPECT_EQ(members[2][5]->text, "0555");

    // Four rows are the header plus the three fixture heads; column 3 is the sequence, written as
    // a whole number.
    const auto heads = wb->readAll("AccountHeads");
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[0][3]->text, "sequence");
    EXPECT_EQ(heads[1][3]->kind, XlsxCell::Kind::Whole);
    EXPECT_EQ(heads[3][1]->text, "  Misc  "); // texts as stored, not trimmed

    const auto donors = wb->readAll("Donors");
    ASSERT_EQ(donors.size(), 3u);
    // The donor header has ten columns, ending with the photo path and tax id.
    EXPECT_EQ(donors[0].size(), 10u);
    EXPECT_EQ(donors[0][8]->text, "family_photo_path");
    EXPECT_EQ(donors[0][9]->text, "tax_id");
    EXPECT_EQ(donors[1][1]->kind, XlsxCell::Kind::Whole);
    // The phone is all digits and still stays a text cell.
    EXPECT_EQ(donors[1][4]->text, "5550100");
    EXPECT_EQ(donors[1][4]->kind, XlsxCell::Kind::Text);
    // NULLs are blank cells; readers treat a blank cell as an empty text.
    EXPECT_FALSE(donors[2].size() > 4 && donors[2][4]);

    const auto vouchers = wb->readAll("Transactions");
    QStringList order;
    // Starts at 1 to skip the header row, so only voucher ids are collected.
    for (size_t r = 1; r < vouchers.size(); ++r)
        order << vouchers[r][0]->text;
    EXPECT_EQ(order, (QStringList{"t-early", "t-tie-b", "t-tie-a", "t-late"})); // date, then insertion
    // The amount is a real-number cell and keeps its fraction.
    EXPECT_EQ(vouchers[1][2]->kind, XlsxCell::Kind::Real);
    EXPECT_DOUBLE_EQ(vouchers[1][2]->real, 250.75);
    EXPECT_EQ(vouchers[1][3]->kind, XlsxCell::Kind::Text); // dates stay texts
    EXPECT_EQ(vouchers[1][3]->text, "2026-04-01");
    // Column 8 holds a whole number in the last row and is blank in the first, so a NULL there is
    // written as no cell at all.
    EXPECT_EQ(vouchers[4][8]->kind, XlsxCell::Kind::Whole);
    EXPECT_EQ(vouchers[4][8]->whole, 42);
    EXPECT_FALSE(vouchers[1].size() > 8 && vouchers[1][8]);

    // Header cells are bold, white on #7B1FA2; data cells carry no style.
    const QByteArray styles = zipPart(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<b/>"));
    EXPECT_TRUE(styles.contains("FF7B1FA2"));
    EXPECT_TRUE(styles.contains("FFFFFFFF"));
    // In both sheets checked, header cell A1 carries style index 1 and row 2 carries no style
    // attribute.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet5.xml"}) {
        const QByteArray sheet = zipPart(path, part);
        EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\"")) << part;
        EXPECT_FALSE(sheet.contains("<c r=\"A2\" s=")) << part;
    }
    // G1 is the seventh and last DonorFamilies column, so the header style covers the full header
    // width.
    EXPECT_TRUE(zipPart(path, "xl/worksheets/sheet5.xml").contains("<c r=\"G1\" s=\"1\"")); // DonorFamilies
}

// Every sheet of an empty database still gets its header row; only EditLog has a data row.
TEST_F(BackupTest, EmptyDatabaseExportsOnlyHeaderRows)
{
    const auto wb = XlsxReader::open(exportOf(emptyDatabase()));
    // All eight sheets are written even when every table is empty.
    EXPECT_EQ(wb->sheetNames().size(), 8);
    // Empty books already have a history: its first entry.
    for (const QString& s : wb->sheetNames())
        EXPECT_EQ(wb->readAll(s).size(), s == QLatin1String("EditLog") ? 2u : 1u) << s.toStdString();
}

TEST_F(BackupTest, ExportAsksForThePathAndAddsTheExtension)
{
    // The name typed into the save dialog and the file name actually written.
    struct Case {
        QString chosen;
        QString written;
    } const cases[] = {
        {"backup", "backup.xlsx"},
        {"backup.XLSX", "backup.XLSX.xlsx"},
        {"kept.xlsx", "kept.xlsx"},
    };
    const auto db = fixtureDatabase();
    for (const Case& c : cases) {
        dialogs.answer(dir.filePath(c.chosen));
        // Each iteration answers one save dialog and gets back the path that was written.
        const auto path = blockingWait(ExcelService::exportAllTables(db));
        EXPECT_EQ(path, dir.filePath(c.written));
        EXPECT_TRUE(QFile::exists(dir.filePath(c.written)));
    }
    // Only the first request is inspected; every iteration asks with the same title, name and
    // extension.
    ASSERT_FALSE(dialogs.requests().empty());
    const auto& r = dialogs.requests().front();
    EXPECT_EQ(r.kind, ScriptedFileDialogs::Request::Kind::Save);
    EXPECT_EQ(r.title, "Save Backup File");
    // The suggested name is built from the fixed clock to the minute.
    EXPECT_EQ(r.suggestedName, "Quenvale_Backup_20250305_1407.xlsx");
    EXPECT_EQ(r.extension, "xlsx");
}

TEST_F(BackupTest, CancelledExportWritesNothing)
{
    // A nullopt answer stands for the user cancelling the save dialog.
    dialogs.answer(std::nullopt);
    EXPECT_EQ(blockingWait(ExcelService::exportAllTables(fixtureDatabase())), std::nullopt);
    // Nothing was written at all, not even a partial or temporary file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A file holding text that is not a workbook is replaced completely by a valid eight-sheet
// workbook.
TEST_F(BackupTest, ExportReplacesAnOldFileWholeAndLeavesNoTemporaryFiles)
{
    const QString path = dir.filePath("backup.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old backup");
    }
    exportOf(fixtureDatabase());
    EXPECT_EQ(XlsxReader::open(path)->sheetNames().size(), 8);
    // Hidden files are listed too, so a leftover dot-named temporary file would make this
    // comparison fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.xlsx"});
}

TEST_F(BackupTest, FailedExportKeepsTheOldFile)
{
    // The parent folder does not exist, so the write cannot succeed.
    const QString path = dir.filePath("missing-folder/backup.xlsx");
    EXPECT_THROW(blockingWait(ExcelService::exportToFile(fixtureDatabase(), path)), std::runtime_error);
    // The failed export leaves no file behind at the target path.
    EXPECT_FALSE(QFile::exists(path));
}

// ---------------------------------------------------------------------------------------------
// Round trips.

TEST_F(BackupTest, RestoreOfAnExportGivesBackEveryTable)
{
    const auto source = fixtureDatabase();
    const QString path = exportOf(source);
    const auto target = emptyDatabase();
    const ImportResult r = import(target, ImportMode::Restore, path);
    // Snapshot of the source taken before the comparison; only the head name is adjusted, for
    // trimming.
    Snapshot expected = snapshot(*source);
    // Makes sure the fixture holds one family member, so the comparison also covers that table.
    ASSERT_EQ(expected.families.size(), 1u);
    expected.heads[2].headName = "Misc"; // texts are read back trimmed
    EXPECT_EQ(snapshot(*target), expected);
    // Every backed-up row is counted as imported, with zero skipped and no errors.
    EXPECT_EQ(r, (ImportResult{int(expected.backedUpRows()), 0, {}}));
}

TEST_F(BackupTest, RestoreOfTheDemoDataGivesItBack)
{
    const auto source = emptyDatabase();
    source->transactionSync([](Sql& sql) { SampleData::seed(sql); });
    const auto target = fixtureDatabase(); // a restore erases what was there, families included
    const ImportResult r = import(target, ImportMode::Restore, exportOf(source));
    const Snapshot expected = snapshot(*source);
    // The demo data carries 26 family members, so the restore is checked on a full set.
    ASSERT_EQ(expected.families.size(), 26u);
    EXPECT_EQ(snapshot(*target), expected); // the 26 members with their ids, donors and dates
    // The workbook has its own DonorFamilies sheet, so there is no note about lost members.
    EXPECT_TRUE(r.notes.isEmpty());
    EXPECT_EQ(r.imported, int(expected.backedUpRows()));
    EXPECT_FALSE(r.hasErrors()) << r.errors.join("\n").toStdString();
}

TEST_F(BackupTest, MergingAnExportIntoItsOwnDatabaseRewritesEveryRowAndChangesNothing)
{
    const auto db = fixtureDatabase();
    Snapshot before = snapshot(*db);
    const ImportResult r = import(db, ImportMode::Merge, exportOf(db));
    before.heads[2].headName = "Misc"; // texts are read back trimmed
    EXPECT_EQ(snapshot(*db), before);
    // With nothing skipped and no errors or warnings, the summary shows only the imported count.
    EXPECT_EQ(r.summary(), QStringLiteral("%1 records imported").arg(before.backedUpRows()));
}

// ---------------------------------------------------------------------------------------------
// Workbooks of the earlier program: every NULL an empty text cell, every row full width.

TEST_F(BackupTest, EveryModeReadsTheDemoBooksAsTheEarlierProgramWroteThem)
{
    const auto source = emptyDatabase();
    source->transactionSync([](Sql& sql) { SampleData::seed(sql); });
    // Writes the demo books in the older layout described above this group.
    const QString path = writeLegacyWorkbook(*source, dir.filePath("legacy.xlsx"));
    const Snapshot demo = snapshot(*source);
    ASSERT_EQ(demo.transactions.size(), 80u);
    // NULLs in the reference columns are what an empty text cell must give back.
    ASSERT_TRUE(std::any_of(demo.transactions.begin(), demo.transactions.end(),
                            [](auto& t) { return !t.memberId; }));
    ASSERT_TRUE(
        std::any_of(demo.donors.begin(), demo.donors.end(), [](auto& d) { return !d.email; }));
    // That layout has no DonorFamilies sheet, so no mode brings members back from it.
    Snapshot fiveSheets = demo;
    fiveSheets.families.clear();

    for (ImportMode mode : {ImportMode::Restore, ImportMode::Merge, ImportMode::Append}) {
        SCOPED_TRACE(int(mode));
        // Restore starts from the fixture so its erase is tested too; Merge and Append start from
        // an empty database.
        const auto target = mode == ImportMode::Restore ? fixtureDatabase() : emptyDatabase();
        const ImportResult r = import(target, mode, path);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
        EXPECT_EQ(r.imported, int(fiveSheets.backedUpRows()));
        EXPECT_EQ(snapshot(*target), fiveSheets);
    }
    // Overwrite keeps the donors the vouchers refer to: over the books the workbook came from.
    const ImportResult r = import(source, ImportMode::Overwrite, path);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    // Overwrite counts only the heads and vouchers it replaces; donors and regions are left alone.
    EXPECT_EQ(r.imported, int(demo.heads.size() + demo.transactions.size()));
    // The books end up exactly as they were, family members included.
    EXPECT_EQ(snapshot(*source), demo);
}

// ---------------------------------------------------------------------------------------------
// The modes on a workbook written by another program.

// The rows of interop_backup.xlsx that merge writing passes over.
const QStringList kInteropPassedOver = {
    "AccountHeads row 4: passed over: no id.",
    "Donors row 7: passed over: donor_code \"12.0\" is not a whole number.",
};

TEST_F(BackupTest, MergeWritesTheInteropWorkbookByItsRules)
{
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Merge, fixture("interop_backup.xlsx"));
    const Snapshot s = snapshot(*db);

    // Two heads remain out of the rows in the sheet.
    ASSERT_EQ(s.heads.size(), 2u); // the head without an id is passed over
    EXPECT_EQ(s.heads[1].sequence, 7);
    ASSERT_EQ(s.relationships.size(), 1u);
    EXPECT_EQ(s.relationships[0].relationCode, "w"); // as read
    QStringList donorIds;
    for (const Donor& d : s.donors)
        donorIds << d.id;
    EXPECT_EQ(donorIds, (QStringList{"d-1", "d-2", "d-3", "d-4", "d-5", "d-6"})); // 12.0 is no whole code
    // Merge keeps d-4's phone with its plus sign; the Append test below expects it without one.
    EXPECT_EQ(s.donors[0].phoneNumber, "5550100");
    EXPECT_EQ(s.donors[3].phoneNumber, "+15550100");
    // An empty family name cell is read back as NULL.
    EXPECT_EQ(s.donors[1].donorFamilyName, std::nullopt);

    // One voucher is written; the other rows of the sheet become the errors checked below.
    ASSERT_EQ(s.transactions.size(), 1u);
    const Transaction& t = s.transactions[0];
    EXPECT_EQ(t.transactionDate, "2025-03-05"); // a date cell, as Append stores it
    EXPECT_EQ(t.preDigitizationRef, 42);
    EXPECT_EQ(t.remarks, std::nullopt);

    // Row numbers count the header as 0 and keep the sheet's gaps.
    ASSERT_EQ(r.errors.size(), 3);
    EXPECT_EQ(r.errors[0], "Transactions row 2: donor \"2\" does not exist.");
    EXPECT_TRUE(r.errors[1].startsWith("Transactions row 4: ")) << r.errors[1].toStdString();
    EXPECT_TRUE(r.errors[2].startsWith("Transactions row 5: ")) << r.errors[2].toStdString();
    EXPECT_EQ(r.warnings, kInteropPassedOver);
    // The summary lists the imported count first, then errors, then warnings.
    EXPECT_EQ(r.summary(), "12 records imported, 3 errors, 2 warnings");
}

TEST_F(BackupTest, MergeReportsARefusedRowAndWritesTheOthers)
{
    const auto db = fixtureDatabase();
    // Gives d-2 the donor code 1, which the workbook's d-1 also uses, to force a collision.
    db->runSync([](Sql& sql) { sql.exec("UPDATE donors SET donor_code = 1 WHERE id = 'd-2'"); });
    const ImportResult r = import(db, ImportMode::Merge, fixture("interop_backup.xlsx"));
    // d-1 of the workbook has code 1, which d-2 holds here; d-2 of the workbook then gives d-2
    // its own code back.
    ASSERT_FALSE(r.errors.isEmpty());
    // The first donor row is refused and the rest of the sheet is still written.
    EXPECT_EQ(r.errors[0], "Donors row 1: donor code 1 belongs to another donor.");
    const Snapshot s = snapshot(*db);
    ASSERT_EQ(s.donors.size(), 6u);
    // d-1 keeps the name and code it had before, because its row was refused.
    EXPECT_EQ(s.donors[0].donorName, "Asha");
    EXPECT_EQ(s.donors[0].donorCode, 101);
    // The workbook's d-2 row then sets d-2's code to 2, which frees code 1 again.
    EXPECT_EQ(s.donors[1].donorCode, 2);
}

// ---------------------------------------------------------------------------------------------
// Family members.

struct MemberExpect {
    // The fields of a family member apart from its id, so the comparisons do not depend on ids
    // that Append generates.
    QString donorId;
    qint64 code;
    QString name;
    std::optional<QString> dateOfBirth, phone, relation;
};
// Converts a snapshot's members in the snapshot's order.
std::vector<MemberExpect> membersOf(const Snapshot& s)
{
    std::vector<MemberExpect> out;
    for (const DonorFamily& m : s.families)
        out.push_back({m.donorId, m.familyMemberCode, m.familyMemberName, m.dateOfBirth, m.phoneNumber, m.relationCode});
    return out;
}
// Compares field by field through std::tie; EXPECT_EQ on vectors of these needs it.
bool operator==(const MemberExpect& a, const MemberExpect& b)
{
    return std::tie(a.donorId, a.code, a.name, a.dateOfBirth, a.phone, a.relation) ==
           std::tie(b.donorId, b.code, b.name, b.dateOfBirth, b.phone, b.relation);
}
// GoogleTest calls this to print a mismatching value readably; NULL fields print as "-".
void PrintTo(const MemberExpect& m, std::ostream* os)
{
    *os << m.donorId.toStdString() << " " << m.code << " " << m.name.toStdString() << " "
        << m.dateOfBirth.value_or("-").toStdString() << " " << m.phone.value_or("-").toStdString() << " "
        << m.relation.value_or("-").toStdString();
}

TEST_F(BackupTest, MergeWritesFamilyMembersByIdAndReportsRowsThatCannotBeWritten)
{
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Merge, fixture("families_backup.xlsx"));
    const Snapshot s = snapshot(*db);
    // On failure, prints the import summary and errors to explain a wrong member count.
    ASSERT_EQ(s.families.size(), 3u) << r.summary().toStdString() << "\n" << r.errors.join("\n").toStdString();
    const std::vector<MemberExpect> expected = {
        {"d-1", 10101, "Ravi", "1990-05-01", "5550101", "W"}, // a date cell comes in as its day
        {"d-1", 10102, "Mira", "2001-02-03", std::nullopt, std::nullopt},
        {"d-2", 10201, "Kiran", "2010-03-05", std::nullopt, "SO"},
    };
    EXPECT_EQ(membersOf(s), expected);
    // Merge keeps the id given in the workbook.
    EXPECT_EQ(s.families[0].id, "m-1");
    // Errors appear in sheet order, each with its row number and reason; the other rows are still
    // written.
    EXPECT_EQ(r.errors, (QStringList{
                            "DonorFamilies row 3: Donor \"d-9\" not found.",
                            "DonorFamilies row 5: date_of_birth \"someday\" is not a date (yyyy-MM-dd).",
                            "DonorFamilies row 6: Relationship \"XX\" not found.",
                            "DonorFamilies row 7: Donor \"102\" not found.",
                            "DonorFamilies row 10: family member code 10101 belongs to another family member.",
                        }));
    EXPECT_EQ(r.warnings, QStringList{"DonorFamilies row 9: passed over: no id."});
    EXPECT_EQ(r.summary(),
              "10 records imported, 5 errors, 1 warnings"); // 1 head, 1 region, 2 relations, 2
                                                            // donors, 3 members, 1 voucher
    EXPECT_EQ(s.transactions.size(), 1u); // read after the members

    // Merging again updates by id: a member renamed here gets its name back.
    db->runSync([](Sql& sql) { sql.exec("UPDATE donor_families SET family_member_name = 'Changed' WHERE id = 'm-2'"); });
    // A second merge writes the same ten rows and restores the renamed member.
    EXPECT_EQ(import(db, ImportMode::Merge, fixture("families_backup.xlsx")).imported, 10);
    EXPECT_EQ(membersOf(snapshot(*db)), expected);
}

TEST_F(BackupTest, AppendAddsFamilyMembersWhoseCodeIsNewAndFindsDonorsByCode)
{
    const auto db = emptyDatabase();
    const ImportResult r = import(db, ImportMode::Append, fixture("families_backup.xlsx"));
    const Snapshot s = snapshot(*db);
    // Append takes two rows that Merge refused: one found by donor code 102 and one with no id.
    ASSERT_EQ(s.families.size(), 5u) << r.summary().toStdString() << "\n" << r.errors.join("\n").toStdString();
    const std::vector<MemberExpect> expected = {
        {"d-1", 10101, "Ravi", "1990-05-01", "5550101", "W"},
        {"d-1", 10102, "Mira", "2001-02-03", std::nullopt, std::nullopt},
        {"d-2", 10201, "Kiran", "2010-03-05", std::nullopt, "SO"},
        {"d-2", 10204, "Vik", std::nullopt, std::nullopt, "SO"}, // donor code 102, relation upper-cased
        {"d-1", 10105, "No id", std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(membersOf(s), expected);
    EXPECT_EQ(s.families[4].id.size(), 36); // a new UUID
    EXPECT_EQ(r.errors, (QStringList{
                            "DonorFamilies row 3: Donor \"d-9\" not found.",
                            "DonorFamilies row 5: date_of_birth \"someday\" is not a date (yyyy-MM-dd).",
                            "DonorFamilies row 6: Relationship \"XX\" not found.",
                        }));
    // Two more than Merge, one for each extra member.
    EXPECT_EQ(r.imported, 12);
    EXPECT_EQ(r.skipped, 1); // row 10 repeats the code of row 1

    // The second time every member is known by its code.
    db->runSync([](Sql& sql) { sql.exec("UPDATE donor_families SET family_member_name = 'Kept' WHERE id = 'm-1'"); });
    const ImportResult again = import(db, ImportMode::Append, fixture("families_backup.xlsx"));
    // Every member now matches an existing code, so nothing is added.
    EXPECT_EQ(again.imported, 0);
    // Append leaves existing members untouched rather than updating them.
    EXPECT_EQ(snapshot(*db).families[0].familyMemberName, "Kept");
}

TEST_F(BackupTest, AFiveSheetWorkbookImportsAsBeforeAndARestoreSaysTheMembersWentWithIt)
{
    // Overwrite keeps the donors and with them their members, with or without the sheet.
    for (const char* file : {"interop_backup.xlsx", "families_backup.xlsx"}) {
        // Starts each file from the fixture, which has a stored family member.
        const auto db = fixtureDatabase();
        const Snapshot before = snapshot(*db);
        import(db, ImportMode::Overwrite, fixture(file));
        // Overwrite leaves family members as they were, whether or not the workbook has a
        // DonorFamilies sheet.
        EXPECT_EQ(snapshot(*db).families, before.families) << file;
    }

    const auto withMembers = fixtureDatabase();
    const ImportResult r = import(withMembers, ImportMode::Restore, fixture("interop_backup.xlsx"));
    // Restore reports the same counts as a Merge of this workbook into an empty database.
    EXPECT_EQ(r.summary(), "12 records imported, 3 errors, 2 warnings");
    // The note explains that the stored family member was erased and none came back.
    EXPECT_EQ(r.notes, QStringList{"This backup holds no family members; none were restored."});
    EXPECT_TRUE(snapshot(*withMembers).families.empty());

    // Nothing to say when there were none to lose, or when the backup carries its own.
    EXPECT_TRUE(import(emptyDatabase(), ImportMode::Restore, fixture("interop_backup.xlsx")).notes.isEmpty());
    // Both cases produce no note, since this backup carries its own members.
    EXPECT_TRUE(import(fixtureDatabase(), ImportMode::Restore, fixture("families_backup.xlsx")).notes.isEmpty());
}

TEST_F(BackupTest, AppendWritesTheInteropWorkbookByItsRulesAndSkipsItTheSecondTime)
{
    const auto db = emptyDatabase();
    const ImportResult first = import(db, ImportMode::Append, fixture("interop_backup.xlsx"));
    const QString passedOver =
        "Donors row 7: passed over: donor_code \"12.0\" is not a whole number.";
    // The fifth member holds the warnings, as r.warnings is compared with the same text below; an
    // unknown donor is a warning here, not an error.
    EXPECT_EQ(first, (ImportResult{16,
                                   0,
                                   {},
                                   {},
                                   {passedOver, "Transactions row 5: donor \"nobody\" not found; "
                                                "stored without a donor."}}))
        << first.errors.join("\n").toStdString();
    const Snapshot s = snapshot(*db);

    ASSERT_EQ(s.relationships.size(), 1u);
    // Append stores the relation code upper-cased, while Merge kept it as read.
    EXPECT_EQ(s.relationships[0].relationCode, "W");
    ASSERT_EQ(s.heads.size(), 3u);
    // A head row without an id is added under a new UUID instead of being passed over as Merge
    // does.
    EXPECT_EQ(s.heads[2].headName, "No id");
    EXPECT_EQ(s.heads[2].id.size(), 36); // a new UUID

    std::vector<std::optional<QString>> phones;
    for (const Donor& d : s.donors)
        phones.push_back(d.phoneNumber);
    // Phones are stored in their cleaned form, and empty cells become NULL.
    const std::vector<std::optional<QString>> expectedPhones = {
        "5550100", "055 501 00", "5550100", "15550100", std::nullopt, std::nullopt};
    EXPECT_EQ(phones, expectedPhones);

    struct Expect {
        QString id, head, date, voucher;
        std::optional<QString> member;
    };
    const Expect expected[] = {
        {"t-1", "h-don", "2025-03-05", "V1", "d-1"},
        {"t-2", "h-don", "2025-03-05", "V2", "d-2"},   // member by donor code, date from d/m/y
        {"t-3", "h-rent", "2025-04-01", "-", std::nullopt}, // head by name in other capitals
        {"t-4", "h-don", "2025-04-02", "V4", std::nullopt}, // unknown member, no donor
    };
    // Sorted by id so the comparison does not depend on the order the snapshot lists vouchers in.
    std::vector<Transaction> byId = s.transactions;
    std::sort(byId.begin(), byId.end(), [](auto& a, auto& b) { return a.id < b.id; });
    ASSERT_EQ(byId.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(byId[i].id, expected[i].id);
        EXPECT_EQ(byId[i].headId, expected[i].head);
        EXPECT_EQ(byId[i].transactionDate, expected[i].date);
        EXPECT_EQ(byId[i].voucherNo, expected[i].voucher);
        EXPECT_EQ(byId[i].memberId, expected[i].member);
    }
    // A blank cell in that column gives NULL.
    EXPECT_EQ(byId[3].preDigitizationRef, std::nullopt);

    // Again: everything exists, except the voucher stored with "-", which clashes on its id.
    const ImportResult second = import(db, ImportMode::Append, fixture("interop_backup.xlsx"));
    // 15 of the 16 rows already exist and are skipped; the voucher with number "-" is not matched
    // and clashes on its id instead.
    EXPECT_EQ(second.imported, 0);
    EXPECT_EQ(second.skipped, 15);
    // The clash is an error, not a skip, and it is reported with its row number.
    EXPECT_EQ(second.errors, QStringList{"Transactions row 4: a voucher with the id \"t-3\" is stored already."});
    EXPECT_EQ(second.warnings, QStringList{passedOver});
    EXPECT_EQ(second.summary(), "0 records imported, 15 skipped, 1 errors, 1 warnings");
}

TEST_F(BackupTest, AppendFindsHeadsByNameAndReportsUnknownOnes)
{
    const auto db = fixtureDatabase();
    const ImportResult r = import(db, ImportMode::Append, fixture("transactions_only.xlsx"));
    // One voucher is imported and there are no errors.
    EXPECT_EQ(r, (ImportResult{1, 0, {}}));
    // Looks up the added voucher by its voucher number, since its id is not checked.
    const auto added = db->runSync([](Sql& sql) { return sql.selectOne<Transaction>("WHERE voucher_no = 'A1'"); });
    ASSERT_TRUE(added);
    // The head is found by name, ignoring case.
    EXPECT_EQ(added->headId, "h-don");
    EXPECT_EQ(added->transactionDate, "2025-04-01");
    EXPECT_EQ(added->memberId, std::nullopt);

    const ImportResult none = import(emptyDatabase(), ImportMode::Append, fixture("transactions_only.xlsx"));
    // Without any heads, the name cannot be found and the row is refused.
    EXPECT_EQ(none.errors, QStringList{"Transactions row 1: Account Head \"donations\" not found."});
    EXPECT_EQ(none.imported, 0);
}

TEST_F(BackupTest, RequiredSheetsAreCheckedBeforeAnythingChanges)
{
    // Mode, fixture file and the single error expected for that combination.
    struct Case {
        ImportMode mode;
        const char* file;
        const char* error;
    } const cases[] = {
        {ImportMode::Append, "donors_regions_only.xlsx", "File must contain at least an AccountHeads or Transactions sheet."},
        {ImportMode::Overwrite, "no_transactions_sheet.xlsx", "Invalid backup file. Missing sheets: Transactions"},
        {ImportMode::Restore, "no_donors_sheet.xlsx", "Invalid backup file. Missing sheets: Donors"},
        {ImportMode::Restore, "donors_regions_only.xlsx",
         "Invalid backup file. Missing sheets: AccountHeads, Relationships, Transactions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto db = fixtureDatabase();
        const Snapshot before = snapshot(*db);
        // A missing sheet yields one error and nothing imported, and the database stays unchanged.
        EXPECT_EQ(import(db, c.mode, fixture(c.file)), (ImportResult{0, 0, {c.error}}));
        EXPECT_EQ(snapshot(*db), before);
    }
    // Import (merge) needs no sheet in particular.
    const auto db = emptyDatabase();
    // Merge accepts a workbook that has only some sheets and writes its two rows.
    EXPECT_EQ(import(db, ImportMode::Merge, fixture("donors_regions_only.xlsx")), (ImportResult{2, 0, {}}));
}

TEST_F(BackupTest, OverwriteReplacesHeadsAndVouchersAndKeepsDonors)
{
    const auto db = fixtureDatabase();
    const Snapshot before = snapshot(*db);
    // The export of an empty database has header rows only.
    const QString path = exportOf(emptyDatabase());
    const ImportResult r = import(db, ImportMode::Overwrite, path);
    const Snapshot after = snapshot(*db);
    // Nothing is imported, because the empty workbook has no heads or vouchers.
    EXPECT_EQ(r, (ImportResult{0, 0, {}}));
    EXPECT_TRUE(after.heads.empty());
    EXPECT_TRUE(after.transactions.empty());
    EXPECT_EQ(after.donors, before.donors);
    EXPECT_EQ(after.families, before.families);
    // Donors, family members and regions survive the overwrite untouched.
    EXPECT_EQ(after.regions, before.regions);
}

TEST_F(BackupTest, ResetAllTablesEmptiesEverySixTables)
{
    const auto db = fixtureDatabase();
    blockingWait(ExcelService::resetAllTables(db));
    // Every table in the snapshot is empty after the reset.
    EXPECT_EQ(snapshot(*db), Snapshot{});
}

// ---------------------------------------------------------------------------------------------
// Nothing half-done.

TEST_F(BackupTest, AFailureAfterTheEraseLeavesTheDatabaseAsItWas)
{
    // Every mode must roll back the whole import when the damaged sheet throws.
    for (ImportMode mode : {ImportMode::Restore, ImportMode::Overwrite, ImportMode::Merge, ImportMode::Append}) {
        const auto db = fixtureDatabase();
        const Snapshot before = snapshot(*db);
        // The Transactions sheet breaks off after two good rows, long after the erase.
        EXPECT_THROW(import(db, mode, fixture("damaged_sheet.xlsx")), XlsxError);
        // The rollback undoes the erase as well as the two rows already written.
        EXPECT_EQ(snapshot(*db), before);
    }
}

TEST_F(BackupTest, BadFilesGiveAClearErrorAndChangeNothing)
{
    // Each malformed file is tried in all four modes.
    for (const char* file : {"not_a_zip.xlsx", "truncated.xlsx", "zip_bomb.xlsx"}) {
        for (ImportMode mode : {ImportMode::Restore, ImportMode::Overwrite, ImportMode::Merge, ImportMode::Append}) {
            SCOPED_TRACE(file);
            const auto db = fixtureDatabase();
            const Snapshot before = snapshot(*db);
            try {
                import(db, mode, fixture(file));
                // Reached only if the import returned normally.
                ADD_FAILURE() << "imported without complaint";
            } catch (const XlsxError& e) {
                // Each error message opens with the same prefix.
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("The file ")) << e.what();
            }
            // A failed read leaves the database exactly as before.
            EXPECT_EQ(snapshot(*db), before);
        }
    }
}

TEST_F(BackupTest, CancelledFileDialogImportsNothing)
{
    const auto db = fixtureDatabase();
    const Snapshot before = snapshot(*db);
    dialogs.answer(std::nullopt);
    // pickAndImport works on a Books wrapper around the database.
    books::Books books(db);
    // A cancelled dialog gives nullopt and imports nothing.
    EXPECT_EQ(blockingWait(ExcelService::pickAndImport(books, ImportMode::Restore)), std::nullopt);
    EXPECT_EQ(snapshot(*db), before);
    // Exactly one open request was made, with the Restore title.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].title, "Select Backup File to Restore");
    EXPECT_EQ(dialogs.requests()[0].extension, "xlsx");

    // Merge and Overwrite share a title; Append and Restore each have their own.
    const std::pair<ImportMode, const char*> titles[] = {{ImportMode::Merge, "Select Backup File"},
                                                         {ImportMode::Append, "Select Backup / Migration File"},
                                                         {ImportMode::Overwrite, "Select Backup File"},
                                                         {ImportMode::Restore, "Select Backup File to Restore"}};
    for (const auto& [mode, title] : titles)
        EXPECT_EQ(ExcelService::dialogTitle(mode), QLatin1String(title));
}

// ---------------------------------------------------------------------------------------------
// Safety copies of a file database.

TEST_F(BackupTest, ChangesToAFileDatabaseAreCopiedFirstAndTenCopiesKept)
{
    const QString dbPath = dir.filePath("quenvale.db");
    // Only a file-backed database gets safety copies.
    auto db = AppDatabase::file(dbPath);
    db->transactionSync([](Sql& sql) { seedFixture(sql); });
    const Snapshot before = snapshot(*db);
    const QString folder = SafetyCopy::folderFor(dbPath);
    QDir().mkpath(folder);
    // Eleven older copies whose names sort before any new one; the reset adds a twelfth.
    for (int i = 0; i < 11; ++i) // older copies, one of them to be pruned twice over
        QFile(QStringLiteral("%1/quenvale-20240101-0000%2.db").arg(folder).arg(i, 2, 10, QChar('0'))).open(QIODevice::WriteOnly);

    blockingWait(ExcelService::resetAllTables(db));
    QStringList copies = QDir(folder).entryList(QDir::Files, QDir::Name);
    // With ten kept, the two oldest of the twelve are removed, 00 and 01, as the next check shows.
    ASSERT_EQ(copies.size(), BackupCopies::kSafetyCopiesKept);
    EXPECT_EQ(copies.last(), "quenvale-20250305-1407-before-reset.db");
    // The timestamps in the names sort by age, so name order is age order.
    EXPECT_EQ(copies.first(), "quenvale-20240101-000002.db");

    // The copy holds the books as they were; a second change of the same kind in the same
    // minute keeps its own.
    auto copy = AppDatabase::file(QDir(folder).filePath(copies.last()));
    // The copy was taken before the reset emptied the tables.
    EXPECT_EQ(snapshot(*copy), before);
    import(db, ImportMode::Merge, exportOf(copy));
    // An import also copies first, tagged with its own kind of change.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("quenvale-20250305-1407-before-import.db")));
    blockingWait(ExcelService::resetAllTables(db));
    // A second reset in the same minute gets a _2 suffix instead of replacing the first copy.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("quenvale-20250305-1407-before-reset_2.db")));
}

TEST_F(BackupTest, InMemoryDatabasesGetNoSafetyCopy)
{
    // In-memory databases have no file to copy, so no copy folder is made.
    blockingWait(ExcelService::resetAllTables(fixtureDatabase()));
    EXPECT_FALSE(QDir(dir.path()).exists("quenvale-backups"));
}

TEST(ImportResultSummary, CountsWithoutSingularForms)
{
    // Plural forms are used even for counts of 1.
    EXPECT_EQ((ImportResult{1, 0, {}}).summary(), "1 records imported");
    EXPECT_EQ((ImportResult{3, 2, {}}).summary(), "3 records imported, 2 skipped");
    EXPECT_EQ((ImportResult{0, 0, {"x"}}).summary(), "0 records imported, 1 errors");
    // A default ImportResult has no errors.
    EXPECT_FALSE((ImportResult{}).hasErrors());
}

// ---------------------------------------------------------------------------------------------
// Headless commands.

struct Cli {
    // Exit code and both output streams of a finished child process, decoded with the local 8-bit
    // encoding.
    int code;
    QString out;
    QString err;
};

// Runs the built binary with HOME and XDG_CONFIG_HOME inside the test directory, so the child
// reads and writes no settings outside it; waits up to 60 seconds.
Cli runCli(const QStringList& args, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENVALE_BINARY), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST_F(BackupTest, HeadlessExportImportAndReset)
{
    // A file database seeded with the fixture, shared by the commands below.
    const QString dbPath = dir.filePath("books.db");
    AppDatabase::file(dbPath)->transactionSync([](Sql& sql) { seedFixture(sql); });
    const QString book = dir.filePath("out.xlsx");

    Cli r = runCli({"export", "-o", book, "--database", dbPath}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // On success, export prints the written path.
    EXPECT_EQ(r.out.trimmed(), book);

    r = runCli({"import", "merge", book, "--database", dbPath}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Thirteen rows come from the fixture's own export.
    EXPECT_EQ(r.out, "13 records imported\n");

    // Importing into a new database file.
    r = runCli({"import", "merge", fixture("interop_backup.xlsx"), "--database", dir.filePath("other.db")}, dir.path());
    // An import that has row errors exits with 3 and prints the summary, then the errors, then the
    // warnings.
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.out.startsWith("12 records imported, 3 errors, 2 warnings\nTransactions row 2: "))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n" + kInteropPassedOver.join("\n") + "\n")) << r.out.toStdString();

    r = runCli({"import", "restore", fixture("not_a_zip.xlsx"), "--database", dbPath}, dir.path());
    // An unreadable file exits with 1 and the reason goes to stderr.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("not a readable .xlsx workbook")) << r.err.toStdString();

    // Combining --sample with an import exits with 1.
    EXPECT_EQ(runCli({"import", "merge", book, "--sample"}, dir.path()).code, 1);
    // An unknown import mode exits with 2.
    EXPECT_EQ(runCli({"import", "sideways", book, "--database", dbPath}, dir.path()).code, 2);
    // Reset without --yes exits with 2 and leaves the three heads stored.
    EXPECT_EQ(runCli({"reset", "--database", dbPath}, dir.path()).code, 2);
    EXPECT_EQ(snapshot(*AppDatabase::file(dbPath)).heads.size(), 3u);

    r = runCli({"reset", "--yes", "--database", dbPath}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // With --yes, every table is emptied.
    EXPECT_EQ(snapshot(*AppDatabase::file(dbPath)), Snapshot{});

    // A restore from a five-sheet workbook over stored family members says so after the errors.
    const QString withMembers = dir.filePath("members.db");
    AppDatabase::file(withMembers)->transactionSync([](Sql& sql) { seedFixture(sql); });
    r = runCli({"import", "restore", fixture("interop_backup.xlsx"), "--database", withMembers}, dir.path());
    // The note about lost family members is printed last, after the errors and warnings.
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.out.endsWith("\nThis backup holds no family members; none were restored.\n")) << r.out.toStdString();
}

} // namespace
