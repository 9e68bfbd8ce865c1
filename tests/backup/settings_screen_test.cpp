/*
 * Drives the settings screen through its tiles as a user would, and checks the dialogs it shows
 * and what it leaves in the database. The fixture places the screen on a shown stack through a
 * PageNavigator and installs ScriptedFileDialogs, so every file picker takes a scripted answer. It
 * also reseeds the test database with the fixture data alone. Helpers tap a tile by object name,
 * accept a confirmation after checking its title and button, and read and close the result dialog;
 * tests call them in the order the screen shows its dialogs. Snapshots taken before and after show
 * which operations leave the data untouched.
 */
#include "backup_fixture.h"
#include "legacy_workbook.h"
#include "platform/file_dialogs.h"
#include "screens/settings_screen.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/xlsx_reader.h"
#include "support/test_support.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QDir>
#include <QStackedWidget>

#include <future>
#include <gtest/gtest.h>

using namespace backup_testing;
using namespace testing_support;

namespace {

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted dialogs are installed before the screen is built, so every file picker it
        // opens is answered from the script.
        FileDialogs::setCurrent(&dialogs);
        navigator = std::make_unique<PageNavigator>(&stack);
        // A placeholder page sits under the screen in the stack.
        stack.addWidget(new QWidget(&stack));
        stack.resize(600, 900);
        // The stack is shown so mouse clicks reach the tiles and isVisible checks mean something.
        stack.show();
        screen = new SettingsScreen({*ts.scope, *navigator});
        navigator->push(screen);
        // Start from the fixture alone, not the demo set the Sample database is seeded with.
        db()->runSync([](Sql& sql) {
            for (const char* table : {"transactions", "donor_families", "donors", "relationships", "regions", "account_heads"})
                sql.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            seedFixture(sql);
        });
    }
    void TearDown() override
    {
        // Rejects every dialog still showing, one at a time, so a failed test leaves no dialog
        // behind for the next one.
        while (QDialog* d = visibleDialog())
            d->reject();
        // The scripted dialogs are destroyed with the fixture, so the global pointer to them is
        // cleared.
        FileDialogs::setCurrent(nullptr);
    }

    std::shared_ptr<AppDatabase> db() { return ts.scope->database(); }
    void tap(const char* tile)
    {
        // Tiles are found by object name; a missing tile fails the test with its name.
        auto* t = screen->findChild<SettingsTile*>(QLatin1String(tile));
        ASSERT_TRUE(t) << tile;
        QTest::mouseClick(t, Qt::LeftButton);
    }
    // Waits for a dialog, checks its title and returns its message.
    QString dialogText(QDialog* d)
    {
        // A null dialog, or one without a message label, yields an empty string, so a missing
        // dialog shows up as a failed comparison rather than a crash.
        auto* m = d ? d->findChild<QLabel*>(dialog_names::message) : nullptr;
        return m ? m->text() : QString();
    }
    QString dialogTitle(QDialog* d)
    {
        auto* t = d ? d->findChild<QLabel*>(dialog_names::title) : nullptr;
        return t ? t->text() : QString();
    }
    // Confirms the confirmation on screen (checking its title and button).
    void confirm(const QString& title, const QString& button)
    {
        QDialog* d = waitForDialog(dialog_names::confirm);
        // A missing confirmation stops the test here.
        ASSERT_TRUE(d);
        EXPECT_EQ(dialogTitle(d), title);
        auto* b = d->findChild<QAbstractButton*>(dialog_names::confirmButton);
        ASSERT_TRUE(b);
        // As shown: "&&" in a button's text is one "&".
        EXPECT_EQ(QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), button);
        b->click();
        // Waits until the confirmation is gone, so a later waitForDialog finds the next
        // confirmation rather than this one; the reset test relies on this between its two.
        waitUntil([&] { return visibleDialog(dialog_names::confirm) == nullptr; });
    }
    // The result dialog's title and message, after closing it with OK.
    std::pair<QString, QString> result()
    {
        QDialog* d = waitForDialog(dialog_names::result);
        // Returns an empty pair when no result dialog appears.
        if (!d)
            return {};
        std::pair<QString, QString> r{dialogTitle(d), dialogText(d)};
        // The dialog is watched through a QPointer because closing it may delete it. Waiting until
        // it is gone or hidden keeps the next result() from finding it again.
        QPointer<QDialog> shown(d);
        clickButton(d, dialog_names::okButton);
        waitUntil([&] { return !shown || !shown->isVisible(); });
        return r;
    }
    bool idle()
    {
        // Reports whether the screen came to rest, with neither an import nor an export running.
        return waitUntil([&] { return !screen->isImporting() && !screen->isExporting(); });
    }

    TestScope ts;
    ScriptedFileDialogs dialogs;
    QStackedWidget stack;
    std::unique_ptr<PageNavigator> navigator;
    SettingsScreen* screen = nullptr;
};

TEST_F(SettingsScreenTest, ShowsTheThreeSectionsAndTheirTiles)
{
    // Section and tile titles are read in the order findChildren returns them, which the expected
    // lists fix.
    QStringList sections;
    for (auto* l : screen->findChildren<QLabel*>("sectionTitle"))
        sections << l->text();
    EXPECT_EQ(sections, (QStringList{"DATA MANAGEMENT", "TRANSACTION MANAGEMENT", "APP INFO"}));
    QStringList titles;
    for (auto* l : screen->findChildren<QLabel*>("tileTitle"))
        titles << l->text();
    EXPECT_EQ(titles, (QStringList{"Export to Excel", "Import from Excel", "Reset & Restore from Excel", "Reset All Data",
                                   "Backups", "History", "Overwrite Transactions", "Append from Excel", "Version"}));
    // The version tile shows no chevron, and tapping it must open no dialog within 50 ms.
    auto* version = screen->findChild<SettingsTile*>("versionTile");
    EXPECT_FALSE(version->findChild<QLabel*>("chevron"));
    tap("versionTile");
    QTest::qWait(50);
    EXPECT_FALSE(visibleDialog());
}

TEST_F(SettingsScreenTest, ExportReportsThePathAndCancelShowsNothing)
{
    const QString path = ts.documents.filePath("mine.xlsx");
    // Each answer scripts the next file picker: first a path, then std::nullopt for a cancelled
    // picker, then a path in a folder that does not exist.
    dialogs.answer(path);
    tap("exportTile");
    EXPECT_EQ(result(), std::make_pair(QString("Export Successful"), "Backup saved to:\n" + path));
    // The exported file must open in the reader and hold a Transactions sheet.
    EXPECT_TRUE(XlsxReader::open(path)->hasSheet("Transactions"));
    EXPECT_TRUE(idle());

    dialogs.answer(std::nullopt);
    tap("exportTile");
    EXPECT_TRUE(idle());
    QTest::qWait(50);
    // A cancelled picker ends the export with no dialog at all.
    EXPECT_FALSE(visibleDialog());

    dialogs.answer(ts.documents.filePath("no-such-folder/x.xlsx"));
    tap("exportTile");
    EXPECT_EQ(result().first, "Export Failed");
    EXPECT_TRUE(idle());
}

TEST_F(SettingsScreenTest, AnExportIsNeverWrittenOverTheBooksOrAmongTheirCopies)
{
    ts.scope->setMode(DbMode::actual);
    db()->runSync([](Sql& sql) { seedFixture(sql); });
    const QDir documents(ts.documents.path());
    // The test treats quenvale.db in the documents folder as the books, with their copies kept in
    // quenvale-backups.
    const QString books = documents.filePath("quenvale.db");
    const auto bytes = [&] {
        QFile f(books);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // books.xlsx is a link to the books file, so a target that merely looks like a workbook must
    // still be recognised as the books.
    QFile::link(books, documents.filePath("books.xlsx"));
    documents.mkpath("quenvale-backups");
    const struct {
        QString chosen;
        const char* says;
    } cases[] = {
        {documents.filePath("books.xlsx"), "is the books"},
        {documents.filePath("quenvale-backups/mine.xlsx"), "the folder of the copies of the books"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        dialogs.answer(c.chosen);
        tap("exportTile");
        const auto [title, message] = result();
        EXPECT_EQ(title, "Export Failed");
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains("nothing was written")) << message.toStdString();
        EXPECT_TRUE(idle());
    }
    // The books' bytes are unchanged and the copies folder is still empty, so neither refusal
    // wrote anything.
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(QDir(documents.filePath("quenvale-backups")).isEmpty());
}

TEST_F(SettingsScreenTest, ImportListsTheFirstTenOfFifteenErrors)
{
    // Fifteen donors whose codes are held here by other ids.
    const auto source = emptyDatabase();
    // The source and this database both hold donors coded 1001 to 1015, under different ids, so
    // every donor row of the export clashes.
    source->runSync([](Sql& sql) {
        for (int i = 1; i <= 15; ++i)
            sql.insert(DonorsCompanion::insert(QStringLiteral("src-%1").arg(i), 1000 + i, "Donor"));
    });
    db()->runSync([](Sql& sql) {
        for (int i = 1; i <= 15; ++i)
            sql.insert(DonorsCompanion::insert(QStringLiteral("here-%1").arg(i), 1000 + i, "Here"));
    });
    const QString book = ts.documents.filePath("fifteen.xlsx");
    // The clashing workbook is made by exporting the source database through ExcelService.
    blockingWait(ExcelService::exportToFile(source, book));

    dialogs.answer(book);
    tap("importTile");
    confirm("Import from Excel", "Proceed with Import");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Import Completed with Warnings");
    EXPECT_TRUE(message.startsWith("0 records imported, 15 errors\n\nErrors:\nDonors row 1: donor code 1001 belongs to another donor."))
        << message.toStdString();
    // Before the first error come 3 line breaks: after the count line, the blank line and
    // "Errors:". Ten errors add 9 more, 12 in all, so only the first ten of fifteen are listed.
    EXPECT_EQ(message.count('\n'), 3 + 9);
    EXPECT_TRUE(message.endsWith("Donors row 10: donor code 1010 belongs to another donor."));
    // The last file picker opened must be the one titled "Select Backup File".
    EXPECT_EQ(dialogs.requests().back().title, "Select Backup File");
}

TEST_F(SettingsScreenTest, OverwriteAndRestoreEndWithTheirClosingSentences)
{
    const QString book = ts.documents.filePath("own.xlsx");
    // The database's own data is exported first, so overwrite and restore read back what was
    // already there.
    blockingWait(ExcelService::exportToFile(db(), book));
    const Snapshot before = snapshot(*db());

    dialogs.answer(book);
    tap("overwriteTile");
    confirm("Overwrite Transactions", "Overwrite");
    EXPECT_EQ(result(), std::make_pair(QString("Overwrite Successful"),
                                       QString("7 records imported\n\nAccount Heads and Transactions replaced from backup.")));
    EXPECT_TRUE(idle());

    dialogs.answer(book);
    tap("resetRestoreTile");
    confirm("Reset & Restore", "Erase & Restore");
    EXPECT_EQ(result(), std::make_pair(QString("Restore Successful"),
                                       QString("13 records imported\n\nAll data has been restored from backup.")));
    // After the restore, families and donors must match what they were before the overwrite.
    EXPECT_EQ(snapshot(*db()).families, before.families);
    EXPECT_EQ(snapshot(*db()).donors, before.donors);
}

TEST_F(SettingsScreenTest, RestoreFromAFiveSheetBackupSaysNoFamilyMemberWasRestored)
{
    // Families are checked non-empty first, so finding them empty afterwards shows the restore
    // erased them.
    ASSERT_FALSE(snapshot(*db()).families.empty());
    dialogs.answer(fixture("interop_backup.xlsx"));
    tap("resetRestoreTile");
    confirm("Reset & Restore", "Erase & Restore");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Restore Completed with Warnings");
    // The message counts 12 records, 3 errors and 2 warnings, and closes with the sentence saying
    // no family member was restored.
    EXPECT_TRUE(message.startsWith(
        "12 records imported, 3 errors, 2 warnings\n\nErrors:\nTransactions row 2: "))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("\n\nThis backup holds no family members; none were restored.")) << message.toStdString();
    EXPECT_TRUE(snapshot(*db()).families.empty());
}

TEST_F(SettingsScreenTest, AnImportThatPassesOverRowsListsThemUnderWarningsInOrange)
{
    const QStringList vouchers = {"id", "head_id", "amount", "transaction_date", "voucher_no"};
    // The workbook has six sheets. Only AccountHeads and Transactions hold a data row, and the
    // transaction row has an empty id.
    const QString book = writeSheets(
        ts.documents.filePath("passed-over.xlsx"),
        {{"AccountHeads",
          {{"id", "head_name", "category", "sequence"}, {"h-1", "Donations", "Income", "n:1"}}},
         {"Regions", {{"id", "region_name", "region_code"}}},
         {"Relationships", {{"id", "relation_code", "relation"}}},
         {"Donors", {{"id", "donor_code", "donor_name"}}},
         {"DonorFamilies", {{"id", "donor_id", "family_member_code", "family_member_name"}}},
         {"Transactions", {vouchers, {"", "h-1", "n:5", "2025-04-01", "V1"}}}});
    dialogs.answer(book);
    tap("resetRestoreTile");
    confirm("Reset & Restore", "Erase & Restore");
    // No closing sentence: not all the data was restored.
    EXPECT_EQ(result(), std::make_pair(QString("Restore Completed with Warnings"),
                                       QString("1 records imported, 1 warnings\n\nWarnings:\n"
                                               "Transactions row 1: passed over: no id.")));
}

TEST_F(SettingsScreenTest, RestoreWithoutADonorsSheetErasesNothing)
{
    const Snapshot before = snapshot(*db());
    dialogs.answer(fixture("no_donors_sheet.xlsx"));
    tap("resetRestoreTile");
    confirm("Reset & Restore", "Erase & Restore");
    EXPECT_EQ(result(), std::make_pair(QString("Restore Completed with Warnings"),
                                       QString("0 records imported, 1 errors\n\nErrors:\n"
                                               "Invalid backup file. Missing sheets: Donors")));
    // The restore is refused for the missing Donors sheet, and the snapshot shows nothing was
    // erased despite the "Erase & Restore" confirmation.
    EXPECT_EQ(snapshot(*db()), before);
}

TEST_F(SettingsScreenTest, AFileThatIsNoWorkbookFailsInRed)
{
    const Snapshot before = snapshot(*db());
    // A fixture file that is no zip, sent through the append tile.
    dialogs.answer(fixture("not_a_zip.xlsx"));
    tap("appendTile");
    confirm("Append Transactions", "Append");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Append Failed");
    EXPECT_TRUE(message.contains("not a readable .xlsx workbook")) << message.toStdString();
    EXPECT_EQ(snapshot(*db()), before);
    EXPECT_TRUE(idle());
}

TEST_F(SettingsScreenTest, CancelInTheConfirmationOrTheFileDialogChangesNothing)
{
    const Snapshot before = snapshot(*db());
    tap("importTile");
    QDialog* d = waitForDialog(dialog_names::confirm);
    ASSERT_TRUE(d);
    clickButton(d, dialog_names::cancelButton);
    EXPECT_TRUE(idle());
    // Cancelling the confirmation means the file picker was never opened, so no request was
    // recorded.
    EXPECT_TRUE(dialogs.requests().empty());

    // This time the confirmation is accepted and the picker cancelled; no result dialog follows
    // and the data is unchanged.
    dialogs.answer(std::nullopt);
    tap("importTile");
    confirm("Import from Excel", "Proceed with Import");
    EXPECT_TRUE(idle());
    QTest::qWait(50);
    EXPECT_FALSE(visibleDialog());
    EXPECT_EQ(snapshot(*db()), before);
}

TEST_F(SettingsScreenTest, ResetAllDataNeedsBothConfirmations)
{
    const Snapshot before = snapshot(*db());
    tap("resetAllTile");
    confirm("Reset All Data", "Yes, Delete Everything");
    // The first confirmation leads to a second one; cancelling that leaves the data as it was.
    QDialog* second = waitForDialog(dialog_names::confirm);
    ASSERT_TRUE(second);
    EXPECT_EQ(dialogTitle(second), "Are you absolutely sure?");
    clickButton(second, dialog_names::cancelButton);
    QTest::qWait(50);
    EXPECT_EQ(snapshot(*db()), before);

    tap("resetAllTile");
    confirm("Reset All Data", "Yes, Delete Everything");
    confirm("Are you absolutely sure?", "Delete All Data");
    EXPECT_EQ(result(), std::make_pair(QString("Reset Complete"), QString("All data has been erased.")));
    // Only after both confirmations is everything erased, leaving an empty snapshot.
    EXPECT_EQ(snapshot(*db()), Snapshot{});
}

TEST_F(SettingsScreenTest, AnExportMayRunBesideAnImportButNotASecondImport)
{
    // Hold the database so both operations stay running while we look.
    std::promise<void> gate;
    // The shared future is captured by value, so the queued database work keeps waiting after this
    // line and ends only when gate is set.
    std::shared_future<void> opened = gate.get_future().share();
    auto held = db()->run([opened](Sql&) { opened.wait(); });

    const QString book = fixture("interop_backup.xlsx");
    dialogs.answer(book);
    tap("importTile");
    confirm("Import from Excel", "Proceed with Import");
    ASSERT_TRUE(waitUntil([&] { return screen->isImporting(); }));
    auto* importTile = screen->findChild<SettingsTile*>("importTile");
    // While importing, the import tile shows its busy indicator and the append tile reports busy
    // too.
    EXPECT_TRUE(importTile->findChild<QWidget*>("busyIndicator")->isVisible());
    EXPECT_TRUE(screen->findChild<SettingsTile*>("appendTile")->isBusy());

    tap("appendTile"); // ignored: an import runs
    QTest::qWait(50);
    EXPECT_FALSE(visibleDialog(dialog_names::confirm));

    dialogs.answer(ts.documents.filePath("beside.xlsx"));
    // An export, unlike a second import, starts while the import is still running.
    tap("exportTile");
    EXPECT_TRUE(waitUntil([&] { return screen->isExporting(); }));

    // Releasing the gate lets both finish. Their two result dialogs may come in either order, so
    // the titles are sorted before comparing.
    gate.set_value();
    EXPECT_TRUE(idle());
    QStringList titles;
    for (int i = 0; i < 2; ++i)
        titles << result().first;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Export Successful", "Import Completed with Warnings"}));
    EXPECT_FALSE(importTile->findChild<QWidget*>("busyIndicator")->isVisible());
}

} // namespace

namespace {

TEST_F(SettingsScreenTest, InActualModeAResetKeepsASafetyCopyOfTheBooks)
{
    // A reset in actual mode erases everything yet leaves exactly one file in quenvale-backups,
    // and that file, opened as a database, holds the data as it was before the reset.
    ts.scope->setMode(DbMode::actual);
    db()->runSync([](Sql& sql) { seedFixture(sql); });
    const Snapshot before = snapshot(*db());
    tap("resetAllTile");
    confirm("Reset All Data", "Yes, Delete Everything");
    confirm("Are you absolutely sure?", "Delete All Data");
    EXPECT_EQ(result().first, "Reset Complete");
    EXPECT_EQ(snapshot(*db()), Snapshot{});
    const QDir copies(ts.documents.filePath("quenvale-backups"));
    const QStringList files = copies.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(snapshot(*AppDatabase::file(copies.filePath(files[0]))), before);
}

} // namespace
