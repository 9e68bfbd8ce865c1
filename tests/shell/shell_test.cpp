/*
 * Drives the whole main window through its visible widgets to check the home screen's frame, the
 * switch between sample and actual database, the data menu, app-bar navigation, report previews,
 * and the single report of an unreadable database file. Each test gets a fresh TestScope and a
 * window built on it in SetUp. Tests that need different stored preferences destroy the window
 * first, replace the scope and call start() again, because the window is built on the scope it was
 * given. Widgets are found by objectName, dialogs are awaited with waitForDialog, and TearDown
 * rejects any dialog still open before the window is destroyed.
 */
#include "database/app_database.h"
#include "database/sql.h"
#include "desktop/report_preview_page.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "platform/share_or_save.h"
#include "providers/app_scope.h"
#include "screens/dashboard_screen.h"
#include "screens/data_management_screen.h"
#include "screens/db_mode_bar.h"
#include "screens/quenvale_app.h"
#include "screens/screen_factory.h"
#include "services/report_service.h"
#include "support/test_support.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPdfView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

// The mode bar's text in each mode; tests compare against these exactly, double space included.
const QString kSampleText = QStringLiteral("SAMPLE DATABASE — Demo Data  (tap to switch)");
const QString kActualText = QStringLiteral("ACTUAL DATABASE — Your Real Data  (tap to switch)");

// Buttons of `parent` that are shown, in reading order (left to right, then top to bottom).
QList<QPushButton*> visibleButtons(QWidget* parent, bool byRow) {
    QList<QPushButton*> buttons;
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->isVisible())
            buttons << b;
    // The comparison uses one axis only: x when byRow, else y, each taken as an offset inside
    // parent so that nested buttons compare in the same coordinates.
    std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
        const QPoint pa = a->mapTo(parent, QPoint(0, 0));
        const QPoint pb = b->mapTo(parent, QPoint(0, 0));
        return byRow ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    return buttons;
}

// The labels as shown: "&&" in a button's text is a literal "&", a lone "&" marks a mnemonic.
QStringList texts(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (auto* b : buttons) {
        QString shown;
        const QString t = b->text();
        // Example: "Income && Expense" gives "Income & Expense" and "&Data" gives "Data"; a '&' as
        // the last character has nothing after it and is kept.
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('&') && i + 1 < t.size())
                ++i;
            shown += t[i];
        }
        out << shown;
    }
    return out;
}

// Title of the first AppBar found under page, or an empty string when page is null or has no bar.
QString titleOf(QWidget* page) {
    auto* bar = page ? page->findChild<AppBar*>() : nullptr;
    return bar ? bar->title() : QString();
}

// Text of the dialog's label with this objectName, or empty when there is no such label, so an
// EXPECT_EQ on it fails plainly instead of dereferencing null.
QString dialogText(QDialog* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
}

// Renders the widget and samples the pixel two in from the top-left corner, a point inside the
// band rather than its very corner.
QColor bandColour(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(2, 2);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start() {
        // The window is built on *t.scope, so tests that swap the scope destroy the window before
        // replacing it.
        app = std::make_unique<QuenvaleApp>(*t.scope);
        app->show();
        // An ASSERT inside a helper only returns from start(); the failure is still recorded
        // against the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }

    void TearDown() override {
        // A failed check can leave a modal question open; each pass rejects one visible dialog
        // until none is left, so none outlives the window.
        while (QDialog* d = visibleDialog())
            d->done(QDialog::Rejected);
        app.reset();
    }

    DashboardScreen* dashboard() const { return app->dashboard(); }
    DbModeBar* modeBar() const { return dashboard()->modeBar(); }
    PageNavigator& navigator() const { return app->navigator(); }
    QWidget* top() const { return navigator().top(); }

    // Clicks the bar's text, as a user taps anywhere on the band, and waits for the question.
    QDialog* tapModeBar() {
        auto* text = modeBar()->findChild<QLabel*>(QStringLiteral("dbModeText"));
        EXPECT_TRUE(text);
        // When the label is missing, the EXPECT above records it and the click goes to the bar
        // itself, so the test still reaches waitForDialog and fails there instead of crashing on
        // null.
        QTest::mouseClick(text ? static_cast<QWidget*>(text) : modeBar(), Qt::LeftButton);
        return waitForDialog(dialog_names::confirm);
    }

    TestScope t;
    std::unique_ptr<QuenvaleApp> app;
};

TEST_F(ShellTest, HomeFrame) {
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Quenvale"));
    EXPECT_EQ(dashboard()->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(top(), dashboard());
    EXPECT_EQ(dashboard()->appBar()->title(), QStringLiteral("My Organization"));
    EXPECT_EQ(texts(visibleButtons(dashboard()->appBar(), true)),
              (QStringList{"Home", "Data", "Reports", "History", "Settings", "Global Settings", "About"}));

    EXPECT_EQ(modeBar()->text(), kSampleText);
    EXPECT_EQ(bandColour(modeBar()), QColor(0xFF, 0xEC, 0xB3));
    // The bar is the first piece of the body and spans its width.
    EXPECT_EQ(modeBar()->width(), dashboard()->width());
    // QRect::bottom() is top + height - 1, so a bar starting one pixel below it sits directly
    // under the app bar with no gap.
    EXPECT_EQ(modeBar()->mapTo(dashboard(), QPoint(0, 0)).y(),
              dashboard()->appBar()->geometry().bottom() + 1);
}

TEST_F(ShellTest, StoredOrganisationNameIsTheTitle) {
    // The window goes first, then a stored org_name is put in the shared preferences before a new
    // scope is built to read them.
    app.reset();
    t.prefs->values[QStringLiteral("org_name")] = QStringLiteral("Brindlecote Trust");
    t.scope = std::make_unique<AppScope>(t.prefs);
    start();
    EXPECT_EQ(dashboard()->appBar()->title(), QStringLiteral("Brindlecote Trust"));
}

TEST_F(ShellTest, SavedSettingsRetitleTheHomeScreenAtOnce) {
    auto& notifier = t.scope->globalSettings();
    // The existing dashboard must pick up the saved name without being rebuilt; the period update
    // afterwards is a different kind of change and must leave the title as it was.
    notifier.save(notifier.current().copyWith({.orgName = QStringLiteral("Hope Trust")}));
    EXPECT_EQ(dashboard()->appBar()->title(), QStringLiteral("Hope Trust"));
    notifier.updatePeriod(QDate(2020, 4, 1).startOfDay(), QDate(2021, 3, 31).startOfDay());
    EXPECT_EQ(dashboard()->appBar()->title(), QStringLiteral("Hope Trust"));
}

TEST_F(ShellTest, DeclinedSwitchChangesNothing) {
    struct Case {
        const char* name;
        void (*close)(QDialog*);
    };
    // Every way of dismissing the question without confirming must leave the mode, the bar's text
    // and the preferences untouched.
    const Case cases[] = {
        {"Cancel", [](QDialog* d) { clickButton(d, dialog_names::cancelButton); }},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"window closed", [](QDialog* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* dialog = tapModeBar();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialogText(dialog, dialog_names::title),
                  QStringLiteral("Switch to Actual Database?"));
        EXPECT_EQ(
            dialogText(dialog, dialog_names::message),
            QStringLiteral(
                "You will now work with your real, saved data. Any entries and reports will use "
                "your actual database."));
        c.close(dialog);
        ASSERT_TRUE(waitUntil([] { return visibleDialog() == nullptr; }));
        // A short wait lets anything queued by the dismissal run before the checks, so a late
        // switch would still be caught.
        QTest::qWait(20);
        EXPECT_EQ(modeBar()->text(), kSampleText);
        EXPECT_EQ(t.scope->dbMode().mode(), DbMode::sample);
        // No write at all, not only no db_mode key: a declined switch must not touch the
        // preferences.
        EXPECT_TRUE(t.prefs->writes.isEmpty());
        EXPECT_EQ(t.prefs->values.count(QStringLiteral("db_mode")), 0u);
    }
}

// The switch needs no mouse: the mode bar takes the focus and asks on Enter or Space, and
// Ctrl+M asks from anywhere on the home screen.
TEST_F(ShellTest, TheModeSwitchFromTheKeyboard) {
    // Keyboard focus needs an active window; without it the target would not report hasFocus()
    // after setFocus().
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    EXPECT_TRUE(modeBar()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(modeBar()->accessibleName().isEmpty());
    struct Case {
        const char* name;
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    QWidget* field = dashboard()->findChild<QLineEdit*>(QStringLiteral("voucherInput"));
    for (const Case& c : {Case{"Enter", modeBar(), Qt::Key_Return, Qt::NoModifier},
                          Case{"Space", modeBar(), Qt::Key_Space, Qt::NoModifier},
                          Case{"Ctrl+M", field, Qt::Key_M, Qt::ControlModifier}}) {
        SCOPED_TRACE(c.name);
        // Each case is cancelled, so the next starts in sample mode again, as the check after the
        // loop confirms.
        c.target->setFocus();
        ASSERT_TRUE(waitUntil([&] { return c.target->hasFocus(); }));
        QTest::keyClick(c.target, c.key, c.mods);
        QDialog* dialog = waitForDialog(dialog_names::confirm);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialogText(dialog, dialog_names::title), QStringLiteral("Switch to Actual Database?"));
        clickButton(dialog, dialog_names::cancelButton);
        ASSERT_TRUE(waitUntil([] { return visibleDialog() == nullptr; }));
    }
    EXPECT_EQ(t.scope->dbMode().mode(), DbMode::sample);
}

TEST_F(ShellTest, ConfirmedSwitchesGoBothWays) {
    QDialog* dialog = tapModeBar();
    ASSERT_TRUE(dialog);
    // Kept to prove the same sample database object comes back after the round trip instead of a
    // rebuilt one.
    auto sample = t.scope->database();
    clickButton(dialog, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return modeBar()->text() == kActualText; }));
    EXPECT_EQ(t.prefs->values.at(QStringLiteral("db_mode")), QStringLiteral("actual"));
    EXPECT_EQ(t.scope->dbMode().mode(), DbMode::actual);
    // Actual mode must be backed by a database that is not in memory.
    EXPECT_FALSE(t.scope->database()->isInMemory());
    EXPECT_EQ(bandColour(modeBar()), QColor(0xC8, 0xE6, 0xC9));

    dialog = tapModeBar();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialogText(dialog, dialog_names::title),
              QStringLiteral("Switch to Sample Database?"));
    EXPECT_EQ(
        dialogText(dialog, dialog_names::message),
        QStringLiteral(
            "You will switch to fictitious demo data. Changes in Sample Mode are NOT saved and "
            "reset on next launch."));
    clickButton(dialog, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return modeBar()->text() == kSampleText; }));
    EXPECT_EQ(t.prefs->values.at(QStringLiteral("db_mode")), QStringLiteral("sample"));
    // The same demo database as before the round trip.
    EXPECT_EQ(t.scope->database(), sample);
    // Exactly two writes, one per confirmed switch, both of db_mode.
    EXPECT_EQ(t.prefs->writes, (QStringList{"db_mode", "db_mode"}));
}

// Preferences that cannot be written, as on a full disk.
class RefusingStore : public MemoryPreferencesStore {
public:
    // Every write throws, so the confirmed switch fails at the moment it tries to store the new
    // mode.
    void set(const QString&, const QString&) override {
        throw std::runtime_error("The preferences could not be saved.");
    }
};

TEST_F(ShellTest, ASwitchThatCannotBeStoredIsNotMade) {
    app.reset();
    t.scope = std::make_unique<AppScope>(std::make_shared<RefusingStore>());
    start();
    QDialog* dialog = tapModeBar();
    ASSERT_TRUE(dialog);
    clickButton(dialog, dialog_names::confirmButton);
    // The failure reaches the user only as a snack-bar message, which may come after the click
    // returns, so the host's history is polled.
    SnackBarHost* snacks = SnackBarHost::forWidget(dashboard());
    ASSERT_TRUE(waitUntil([&] { return !snacks->history().empty(); }));
    EXPECT_EQ(snacks->history().back().text,
              QStringLiteral("The database mode could not be saved, so it was not changed."));
    EXPECT_EQ(t.scope->dbMode().mode(), DbMode::sample);
    EXPECT_EQ(modeBar()->text(), kSampleText);
}

TEST_F(ShellTest, StartsInTheStoredActualMode) {
    app.reset();
    // Stored before the new scope is built, so the window starts in actual mode.
    t.prefs->values[QStringLiteral("db_mode")] = QStringLiteral("actual");
    t.scope = std::make_unique<AppScope>(t.prefs);
    start();
    EXPECT_EQ(modeBar()->text(), kActualText);
}

TEST_F(ShellTest, DataMenu) {
    clickButton(dashboard()->appBar(), "navData");
    // Null when the top page is not the data menu, which the ASSERT then stops on.
    auto* menu = qobject_cast<DataManagementScreen*>(top());
    ASSERT_TRUE(menu);
    EXPECT_EQ(titleOf(menu), QStringLiteral("Data Edit / View"));
    auto* banner = menu->findChild<QLabel*>(QStringLiteral("banner"));
    auto* subtitle = menu->findChild<QLabel*>(QStringLiteral("subtitle"));
    ASSERT_TRUE(banner && subtitle);
    // The organisation's name from the settings ("My Organization" until one is stored).
    EXPECT_EQ(banner->text(), QStringLiteral("My Organization"));
    EXPECT_EQ(subtitle->text(), QStringLiteral("Data Edit / View"));
    // The banner is above the subtitle: a smaller y in the menu's coordinates.
    EXPECT_LT(banner->mapTo(menu, QPoint()).y(), subtitle->mapTo(menu, QPoint()).y());

    // Sorted top to bottom, so indices 0 to 4 are the five screen buttons and 5 is the way back
    // home.
    const QList<QPushButton*> buttons = visibleButtons(menu->body(), false);
    ASSERT_EQ(texts(buttons),
              (QStringList{"Edit Region", "Edit Account Heads", "View / Delete Income & Expense",
                           "Edit Donor Records", "Edit Relationship", "← Back to Home"}));
    // The five menu buttons share the column's width.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(buttons[i]->width(), buttons[0]->width());

    // Each opens its screen over the menu; going back returns to the menu.
    QWidget* (*const screens[])(ScreenContext) = {
        createManageRegionsScreen, createManageAccountHeadsScreen, createViewTransactionsScreen,
        createManageDonorsScreen, createManageRelationshipsScreen};
    ScreenContext ctx{*t.scope, navigator()};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(buttons[i]->text().toStdString());
        // A throwaway instance from the screen's factory gives the expected title; it is destroyed
        // before the click so no second copy is alive while the real one is shown.
        std::unique_ptr<QWidget> reference(screens[i](ctx));
        const QString expectedTitle = titleOf(reference.get());
        reference.reset();

        buttons[i]->click();
        QWidget* page = top();
        ASSERT_NE(page, menu);
        // Depth counts pages above the dashboard: 2 here is the menu plus the opened screen, and 0
        // further down is the dashboard alone.
        EXPECT_EQ(navigator().depth(), 2);
        EXPECT_EQ(titleOf(page), expectedTitle);
        EXPECT_FALSE(expectedTitle.isEmpty());
        // Screens without a backButton are popped through the navigator directly.
        if (auto* back = page->findChild<QPushButton*>(QStringLiteral("backButton")))
            back->click();
        else
            navigator().popTop();
        // A one-millisecond wait lets a pop queued by the back button happen before top() is read.
        QTest::qWait(1);
        EXPECT_EQ(top(), menu);
    }

    buttons[5]->click();
    EXPECT_EQ(top(), dashboard());
    EXPECT_EQ(navigator().depth(), 0);
}

// The dialogs and the report preview are the window's from its start, not the first screen's
// that needs them: a report made from the transactions browser, with the Reports screen never
// opened, shows its preview; and nothing of them is left behind once the window has gone.
TEST_F(ShellTest, AReportFromTheTransactionsBrowserShowsItsPreview)
{
    // Both dialog services already exist before any screen that uses them has been opened.
    EXPECT_TRUE(FileDialogs::current());
    EXPECT_TRUE(PrintDialog::current());
    clickButton(dashboard()->appBar(), "navData");
    clickButton(top(), "menuTransactions");
    QWidget* browser = top();
    ASSERT_EQ(navigator().depth(), 2);

    // The report is started directly while the transactions browser is on top, so only a preview
    // owned by the window can show it.
    QCoro::Task<bool> running = ReportService::generate(
        {ReportKind::RegionSummary}, t.scope->database(), t.scope->globalSettings().current());
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<ReportPreviewPage*>(top()) != nullptr; }, 30000));
    auto* preview = qobject_cast<ReportPreviewPage*>(top());
    EXPECT_GT(preview->pageCount(), 0);
    QTest::keyClick(preview->view(), Qt::Key_Escape); // its back arrow
    // Waiting for the task after Escape makes sure generate has returned before top() is compared
    // with the browser.
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
    EXPECT_EQ(top(), browser);

    // Destroying the window must remove the dialog and share services it set up.
    app.reset();
    EXPECT_FALSE(FileDialogs::current());
    EXPECT_FALSE(PrintDialog::current());
    EXPECT_FALSE(ShareOrSave::installed());
}

TEST_F(ShellTest, AppBarPagesOpenAndClose) {
    const char* names[] = {"navReports", "navHistory", "navSettings", "navGlobalSettings"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        clickButton(dashboard()->appBar(), name);
        QWidget* page = top();
        ASSERT_NE(page, dashboard());
        EXPECT_FALSE(titleOf(page).isEmpty());
        // Popped through the navigator, since these pages are only checked for opening with a
        // title.
        navigator().popTop();
        EXPECT_EQ(top(), dashboard());
    }
    // "Home" opens nothing.
    clickButton(dashboard()->appBar(), "navHome");
    EXPECT_EQ(top(), dashboard());
}

void writeNotADatabase(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Fifteen bytes repeated 300 times: 4500 bytes of plain text standing where the database file
    // is expected.
    f.write(QByteArray("not a database\n").repeated(300));
}

TEST_F(ShellTest, AFileThatCannotBeOpenedIsReportedOnce) {
    const QString path = QDir(t.documents.path()).filePath(QStringLiteral("quenvale.db"));
    writeNotADatabase(path);
    t.scope->setMode(DbMode::actual);
    auto db = t.scope->database();
    // Three failing statements in a row, to show they still produce only one report.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(await(db->run([](Sql& sql) { sql.exec(QStringLiteral("SELECT 1")); })),
                     DatabaseError);

    QDialog* dialog = waitForDialog(dialog_names::result);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialogText(dialog, dialog_names::message).contains(path));
    EXPECT_TRUE(
        dialogText(dialog, dialog_names::message).contains(QLatin1String("not a database")));
    int shown = 0;
    // Counted over every top-level widget, because visibleDialog stops at the first match and
    // could not reveal a second copy.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(dialog_names::result))
            ++shown;
    EXPECT_EQ(shown, 1);

    clickButton(dialog, dialog_names::okButton);
    ASSERT_TRUE(waitUntil([] { return visibleDialog() == nullptr; }));
    // Later statements fail the same way but are not reported again.
    EXPECT_THROW(await(db->run([](Sql& sql) { sql.exec(QStringLiteral("SELECT 1")); })),
                 DatabaseError);
    // Gives a second report time to appear before checking that none did.
    QTest::qWait(100);
    EXPECT_EQ(visibleDialog(), nullptr);
}

} // namespace
