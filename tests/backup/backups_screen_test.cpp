/*
 * Drives the Backups page through the real app window the way a user reaches it, from the home
 * screen through Settings and the backups tile, and checks restores end to end. SetUp fixes the
 * clock, swaps the desktop opener for one that records paths, switches to the actual books and
 * seeds them; TearDown closes dialogs before dropping the window and clears every global hook.
 * Each case takes copies through BackupCopies directly, then walks the two confirmations and reads
 * the result dialog with the helpers below. The cases cover a successful restore with a safety
 * copy, a restore needing none, a failure part way, and Sample mode.
 */
#include "backup_fixture.h"
#include "platform/clock.h"
#include "platform/desktop_opener.h"
#include "screens/backups_screen.h"
#include "screens/dashboard_screen.h"
#include "screens/quenvale_app.h"
#include "screens/settings_screen.h"
#include "services/backup_copies.h"
#include "services/period_ledger.h"
#include "support/test_support.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QTableWidget>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace backup_testing;
using namespace testing_support;

namespace {

QString labelText(QWidget* w, const char* name)
{
    // A missing widget or label yields an empty string, so a lookup that misses fails the
    // comparison instead of dereferencing null.
    auto* l = w ? w->findChild<QLabel*>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QString();
}

QStringList headNames(const DashboardScreen& home)
{
    QStringList names;
    for (const AccountHead& h : home.ledger().heads)
        names << h.headName;
    // Sorted so comparisons do not depend on the order the ledger holds its heads in.
    names.sort();
    return names;
}

// The Backups page reached from the home screen as a user reaches it: Settings, then the tile.
class BackupsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed clock decides copy names and dialog texts, here 15/12/2026 09:30.
        Clock::setCurrent(&clock);
        // Records each path instead of launching a file manager; returning true reports success to
        // the page.
        DesktopOpener::setOpener([this](const QString& path) {
            opened << path;
            return true;
        });
        ts.scope->setMode(DbMode::actual);
        books()->transactionSync([](Sql& sql) { seedFixture(sql); });
    }
    void TearDown() override
    {
        // Rejects each visible dialog in turn until none remain, so no dialog is left open when
        // the window is destroyed.
        while (QDialog* d = visibleDialog())
            d->reject();
        window.reset();
        BackupCopies::setRestoreStepHook({});
        DesktopOpener::setOpener({});
        Clock::setCurrent(nullptr);
    }

    std::shared_ptr<AppDatabase> books() { return ts.scope->actualDatabase(); }
    QString takeCopy()
    {
        return books()->runSync([this](Sql& sql) {
            // The result of take is dereferenced and returned as the new copy's QString; the copy
            // is stamped with the current fixed time.
            return *BackupCopies::take(sql, dbPath(), CopyReason::Daily,
                                       clock.now());
        });
    }
    QString dbPath() const { return ts.documents.filePath("quenvale.db"); }

    BackupsScreen* openBackups()
    {
        window = std::make_unique<QuenvaleApp>(*ts.scope);
        window->show();
        home = window->dashboard();
        // The dashboard loads the ledger asynchronously; waiting for heads keeps later head-name
        // checks from seeing an empty list.
        EXPECT_TRUE(waitUntil([&] { return !home->ledger().heads.empty(); }));
        window->findChild<QPushButton*>("navSettings")->click();
        auto* settings = qobject_cast<SettingsScreen*>(window->navigator().top());
        EXPECT_TRUE(settings);
        auto* tile = settings->findChild<SettingsTile*>("backupsTile");
        EXPECT_TRUE(tile);
        // Emitting tapped directly does what a tap on the tile does and pushes the Backups page
        // onto the navigator.
        emit tile->tapped();
        auto* page = qobject_cast<BackupsScreen*>(window->navigator().top());
        EXPECT_TRUE(page);
        return page;
    }
    // Confirms the confirmation titled `title` and returns its message.
    QString confirm(const QString& title)
    {
        QDialog* d = nullptr;
        // Two confirmations appear one after the other, so it waits for the one whose title
        // matches rather than the first confirm dialog found.
        waitUntil([&] {
            d = visibleDialog(dialog_names::confirm);
            return d && labelText(d, dialog_names::title) == title;
        });
        EXPECT_TRUE(d) << title.toStdString();
        // Returning empty lets the calling case carry on and report its own failures.
        if (!d)
            return {};
        const QString message = labelText(d, dialog_names::message);
        clickButton(d, dialog_names::confirmButton);
        return message;
    }
    std::pair<QString, QString> result()
    {
        // A longer wait, 10000, leaves time for the restore to finish before the result dialog
        // appears.
        QDialog* d = waitForDialog(dialog_names::result, 10000);
        EXPECT_TRUE(d);
        if (!d)
            return {};
        std::pair<QString, QString> r{labelText(d, dialog_names::title),
                                      labelText(d, dialog_names::message)};
        clickButton(d, dialog_names::okButton);
        return r;
    }
    void restoreRow(BackupsScreen* page, int row)
    {
        auto* table = page->findChild<QTableWidget*>("backupsTable");
        // ASSERT here returns only from this helper, so the calling case goes on running after a
        // failed row wait.
        ASSERT_TRUE(waitUntil([&] { return table->rowCount() > row; }));
        table->selectRow(row);
        auto* restore = page->findChild<QPushButton*>("restoreCopyButton");
        ASSERT_TRUE(restore->isEnabled());
        restore->click();
    }

    TestScope ts;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
    std::unique_ptr<QuenvaleApp> window;
    DashboardScreen* home = nullptr;
    QStringList opened;
};

TEST_F(BackupsScreenTest, RestoreFromTheTileReplacesTheBooksAndReloadsTheHomeScreen)
{
    const Snapshot original = snapshot(*books());
    const QStringList originalHeads = [&] {
        QStringList n;
        for (const AccountHead& h : original.heads)
            n << h.headName;
        n.sort();
        return n;
    }();
    // The copy holds the seeded books and is stamped 15/12/2026 09:30; the rename after it makes
    // the current books differ from it.
    takeCopy();
    books()->runSync([](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE account_heads SET head_name = 'Renamed'"));
    });
    const Snapshot changed = snapshot(*books());
    // Moving the clock to 16/12 10:00 gives the safety copy taken during the restore the name
    // quenvale-20261216-1000-before-restore.db.
    clock = FixedClock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));

    BackupsScreen* page = openBackups();
    EXPECT_EQ(headNames(*home).first(), "Renamed");
    restoreRow(page, 0);
    auto* table = page->findChild<QTableWidget*>("backupsTable");
    // Row 0 is the only copy so far; column 3 shows its voucher count, four for the fixture.
    EXPECT_EQ(table->item(0, 0)->text(), "15/12/2026 09:30");
    EXPECT_EQ(table->item(0, 1)->text(), "daily");
    EXPECT_EQ(table->item(0, 3)->text(), QString::number(original.transactions.size()));

    EXPECT_TRUE(confirm("Restore This Copy").contains("15/12/2026 at 09:30"));
    EXPECT_EQ(confirm("Are you absolutely sure?"),
              "The books will be replaced by the copy of 15/12/2026 at 09:30.");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Restore Successful");
    EXPECT_TRUE(
        message.startsWith("The books are now as they were on 15/12/2026 at 09:30 (daily, "))
        << message.toStdString();
    EXPECT_TRUE(message.contains("quenvale-20261216-1000-before-restore.db"))
        << message.toStdString();

    // The restored books equal the snapshot taken before the rename.
    EXPECT_EQ(snapshot(*books()), original);
    EXPECT_TRUE(waitUntil([&] { return headNames(*home) == originalHeads; }))
        << "the home screen reloads";
    EXPECT_TRUE(waitUntil([&] { return page->copies().size() == 2; }))
        << "the list shows the safety copy";
    // The safety copy is the newer one, so it is listed first, and it holds the renamed books the
    // restore replaced.
    EXPECT_EQ(page->copies()[0].name.reason, CopyReason::BeforeRestore);
    EXPECT_EQ(snapshot(*AppDatabase::file(page->copies()[0].path)), changed);

    page->findChild<QPushButton*>("showInFolderButton")->click();
    // The fake opener was asked for the copies folder next to the database file.
    EXPECT_TRUE(waitUntil([&] { return opened == QStringList{BackupCopies::folderFor(dbPath())}; }));
}

// Books that equal the newest copy need no safety copy, and the result says so rather than
// promise one; a folder no file manager can open is named where it can be copied from.
TEST_F(BackupsScreenTest, NoSafetyCopyForBooksEqualToTheNewestAndAFolderNoneCouldOpen)
{
    // Nothing changes after this copy, so the current books equal it and the restore has no need
    // of a safety copy.
    takeCopy();
    clock = FixedClock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    BackupsScreen* page = openBackups();
    restoreRow(page, 0);
    confirm("Restore This Copy");
    confirm("Are you absolutely sure?");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Restore Successful");
    EXPECT_TRUE(message.endsWith(
        "The current books equal the copy of 15/12/2026 09:30, so no new copy was needed."))
        << message.toStdString();
    EXPECT_FALSE(message.contains("before the restore are in"));

    // An opener that reports failure makes the page show the folder's native path in a result
    // dialog.
    DesktopOpener::setOpener([](const QString&) { return false; });
    // The button is re-enabled only once the page has settled after the restore.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton*>("showInFolderButton")->isEnabled(); }));
    page->findChild<QPushButton*>("showInFolderButton")->click();
    const auto [noneTitle, noneMessage] = result();
    EXPECT_EQ(noneTitle, "Open Folder");
    EXPECT_EQ(noneMessage, "No file manager could open the folder. It is: " +
                               QDir::toNativeSeparators(BackupCopies::folderFor(dbPath())));
}

TEST_F(BackupsScreenTest, ARestoreThatFailsHalfWayLeavesTheBooksAndSaysWhy)
{
    books()->transactionSync([](Sql& sql) {
        // 6000 vouchers with 200-character descriptions are written before the copy is taken, so
        // the copy being restored is large.
        for (int i = 0; i < 6000; ++i)
            sql.exec(
                QStringLiteral(
                    "INSERT INTO transactions (id, head_id, amount, transaction_date, voucher_no, "
                    "description) VALUES (?, 'h-don', 1, '2026-05-01', 'B', ?)"),
                {QStringLiteral("bulk-%1").arg(i), QString(200, QChar('x'))});
    });
    takeCopy();
    books()->runSync([](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE account_heads SET head_name = 'Renamed'"));
    });
    const Snapshot changed = snapshot(*books());
    // The hook throws on a restore step, and its message is what the failure dialog is expected to
    // quote.
    BackupCopies::setRestoreStepHook(
        [](int, int) { throw std::runtime_error("the disk is full"); });

    BackupsScreen* page = openBackups();
    restoreRow(page, 0);
    confirm("Restore This Copy");
    confirm("Are you absolutely sure?");
    const auto [title, message] = result();
    EXPECT_EQ(title, "Restore Failed");
    EXPECT_TRUE(message.contains("the books are unchanged: the disk is full"))
        << message.toStdString();
    EXPECT_EQ(snapshot(*books()), changed);
    EXPECT_EQ(headNames(*home).first(), "Renamed");
    // Waits for the page to settle after the failure before counting the copies.
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QPushButton*>("restoreCopyButton")->isEnabled() ||
               page->copies().size() == 1;
    }));
    // Only the copy taken above is listed; the failed restore leaves no safety copy.
    EXPECT_EQ(page->copies().size(), 1u) << "no safety copy stays behind";
}

TEST_F(BackupsScreenTest, InSampleModeThereIsNothingToRestore)
{
    takeCopy();
    // Switching to Sample mode after the copy is taken shows that the actual books' copies are not
    // listed in that mode.
    ts.scope->setMode(DbMode::sample);
    BackupsScreen* page = openBackups();
    waitUntil([&] { return !labelText(page, "backupsStatus").isEmpty(); });
    EXPECT_TRUE(
        labelText(page, "backupsStatus").startsWith("The Sample mode's demo data lives in memory"));
    EXPECT_EQ(page->findChild<QTableWidget*>("backupsTable")->rowCount(), 0);
    // With no rows, neither restoring nor opening the folder is offered.
    EXPECT_FALSE(page->findChild<QPushButton*>("restoreCopyButton")->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>("showInFolderButton")->isEnabled());
}

} // namespace
