// The desk as a treasurer meets it: readable drop-downs, dialogs that keep what was typed, texts
// shown as written, and screens that fit the window.
#include "providers/app_scope.h"
#include "screens/add_head_dialog.h"
#include "screens/dashboard_screen.h"
#include "screens/data_management_screen.h"
#include "screens/donor_form_dialog.h"
#include "screens/donor_search_dialog.h"
#include "screens/quenvale_app.h"
#include "screens/reports_screen.h"
#include "screens/screen_factory.h"
#include "platform/file_dialogs.h"
#include "platform/share_or_save.h"
#include "support/test_support.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace {

// Pixels of `rect` that stand out clearly from the row's own background (read at its right end,
// where no text reaches): the strokes of its text.
int inkPixels(const QImage& image, const QRect& rect)
{
    // The background is read one pixel in from the row's right edge, halfway down, where no text
    // is expected to reach.
    const QColor bg = image.pixelColor(rect.right() - 1, rect.center().y());
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as ink when its red, green and blue differences add up to more than
            // 150 out of 765. For example, on white (255,255,255) a grey of 180 gives 225 and
            // counts, while 230 gives 75 and is ignored, so faint shading and edge blur are left
            // out.
            if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 150)
                ++ink;
        }
    // Both ends of the rectangle are included, so a 100 by 20 row examines 2000 pixels.
    return ink;
}

// The program's window over the demo data, with the program's own look.
class DeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The look is applied to the application before the window is built, so the pixel checks
        // measure the program's own colours.
        theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        // Never the desktop's own file dialogs or viewer.
        FileDialogs::setCurrent(&dialogs);
        // Both fakes are registered before the window exists, and TearDown unregisters them only
        // after the window is destroyed.
        ShareOrSave::setCurrent(&recording);
        window = std::make_unique<QuenvaleApp>(*ts.scope);
        // The spy is connected before show(), so a reload fired while showing is already counted;
        // otherwise the assertion waits up to 10 seconds for the first one.
        QSignalSpy spy(window->dashboard(), &DashboardScreen::reloaded);
        window->show();
        ASSERT_TRUE(spy.count() > 0 || spy.wait(10000));
    }
    void TearDown() override
    {
        // The window is destroyed first, while the fakes are still registered.
        window.reset();
        FileDialogs::setCurrent(nullptr);
        ShareOrSave::setCurrent(nullptr);
    }

    AppScope& scope() { return *ts.scope; }
    // A fresh context is built on each call from the scope and the window's navigator, so it needs
    // the window that SetUp created.
    ScreenContext context() { return ScreenContext{scope(), window->navigator()}; }

    // Opens `page` over the home screen and waits until its deferred load had its turn.
    QWidget* push(QWidget* page)
    {
        window->navigator().push(page);
        // A fixed 300 ms of event processing gives the page's queued load its turn; the same
        // pointer is returned so a call can be wrapped.
        QTest::qWait(300);
        return page;
    }

    // Opens the combo's list, moves the highlight to its second entry, and checks that entry is
    // still readable.
    void expectReadableHighlight(QComboBox* combo)
    {
        ASSERT_NE(combo, nullptr);
        // Two entries are needed because the check highlights the second one, at row 1.
        ASSERT_GE(combo->count(), 2) << combo->objectName().toStdString();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        // The index is taken in the combo's own model column, so combos that show a column other
        // than 0 are read correctly.
        const QModelIndex second = view->model()->index(1, combo->modelColumn());
        view->setCurrentIndex(second);
        // The short wait lets the view repaint the new current row before the grab.
        QTest::qWait(50);
        // The image is grabbed from the viewport, and visualRect is in viewport coordinates, so
        // the row rectangle lines up directly with the image.
        const QImage shot = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(second);
        ASSERT_FALSE(row.isEmpty());
        // More than 20 contrasting pixels counts as readable; text drawn in nearly the highlight's
        // own colour gives few or none.
        EXPECT_GT(inkPixels(shot, row), 20) << combo->objectName().toStdString();
        // The popup is closed so the next combo checked starts with no list open.
        combo->hidePopup();
    }

    TestScope ts;
    ScriptedFileDialogs dialogs;
    RecordingShareOrSave recording;
    std::unique_ptr<QuenvaleApp> window;
};

TEST_F(DeskTest, EveryDropDownKeepsItsHighlightedEntryReadable)
{
    // SCOPED_TRACE labels any failure inside expectReadableHighlight with the drop-down being
    // checked.
    SCOPED_TRACE("home: Account Head");
    expectReadableHighlight(window->dashboard()->findChild<QComboBox*>(QStringLiteral("headInput")));

    {
        SCOPED_TRACE("donor form: Region");
        // Two regions are passed so the Region combo holds the two entries that
        // expectReadableHighlight needs.
        auto* form = new DonorFormDialog(std::nullopt,
                                         {Region{QStringLiteral("r1"), QStringLiteral("North"), QStringLiteral("N")},
                                          Region{QStringLiteral("r2"), QStringLiteral("South"), QStringLiteral("S")}},
                                         {}, window.get());
        form->show();
        expectReadableHighlight(form->findChild<QComboBox*>(QStringLiteral("regionCombo")));
        // Deletion is deferred to the event loop.
        form->deleteLater();
    }
    {
        SCOPED_TRACE("global settings: Currency");
        QWidget* page = push(createGlobalSettingsScreen(context()));
        expectReadableHighlight(page->findChild<QComboBox*>(QStringLiteral("currencyField")));
        // Each block pops its page, so the next one is pushed over the home screen.
        window->navigator().popTop();
    }
    {
        SCOPED_TRACE("reports: region prompt");
        auto* reports = static_cast<ReportsScreen*>(push(createReportsScreen(context())));
        // The region prompt is opened by calling the screen's method directly, then found by its
        // object name.
        reports->_askRegionAndHead();
        QDialog* prompt = waitForDialog("regionHeadDialog");
        ASSERT_NE(prompt, nullptr);
        expectReadableHighlight(prompt->findChild<QComboBox*>(QStringLiteral("regionCombo")));
        // The prompt is cancelled before its page is popped.
        clickButton(prompt, "cancelButton");
        window->navigator().popTop();
    }
}

// Gives ids d0 to d2, codes 11 to 13 and three names. Only "Bala Nair" contains "bala", while "a"
// appears in all three names.
std::vector<Donor> threeDonors()
{
    std::vector<Donor> donors(3);
    const char* names[] = {"Asha Rao", "Bala Nair", "Chitra Iyer"};
    for (int i = 0; i < 3; ++i) {
        donors[size_t(i)].id = QStringLiteral("d%1").arg(i);
        donors[size_t(i)].donorCode = 11 + i;
        donors[size_t(i)].donorName = QString::fromLatin1(names[i]);
    }
    return donors;
}

// The outer optional is set once the dialog ends; the inner one is empty when no donor was picked.
QCoro::Task<> pickInto(QWidget* parent, std::optional<std::optional<Donor>>* out)
{
    *out = co_await DonorSearchDialog::pick(parent, threeDonors());
}

TEST_F(DeskTest, SearchDonorByKeyboardShowsTheHighlightAndEnterPicksIt)
{
    struct Case {
        const char* name;
        std::vector<int> keys; // typed into the search field, in order
        const char* query;
        std::optional<QString> picked; // nullopt: the dialog stays open after Enter
    };
    // Typing "bala" leaves a single row that Enter picks without arrows. With an empty query, two
    // Downs land on the second donor. Typing "a" lists all three with none highlighted, so Enter
    // must pick nothing.
    const Case cases[] = {
        {"the only donor listed", {}, "bala", QStringLiteral("Bala Nair")},
        {"arrowed to the second", {Qt::Key_Down, Qt::Key_Down}, "", QStringLiteral("Bala Nair")},
        {"several listed, none highlighted", {}, "a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<Donor>> result;
        pickInto(window.get(), &result);
        auto* dlg = qobject_cast<DonorSearchDialog*>(waitForDialog("donorSearchDialog"));
        ASSERT_NE(dlg, nullptr);
        QTest::keyClicks(dlg->searchField(), QString::fromLatin1(c.query));
        for (int key : c.keys)
            QTest::keyClick(dlg->searchField(), Qt::Key(key));
        // Only the arrowed case moves the highlight by key, so the colour check runs just there.
        if (!c.keys.empty()) {
            // The highlighted row is drawn in the highlight colour, its text still readable.
            const QModelIndex current = dlg->list()->currentIndex();
            ASSERT_TRUE(current.isValid());
            const QImage shot = dlg->list()->viewport()->grab().toImage();
            const QRect row = dlg->list()->visualRect(current);
            // The pixel is read at the same spot inkPixels uses as the background, and it must
            // exactly equal theme::primary.
            EXPECT_EQ(shot.pixelColor(row.right() - 1, row.center().y()), theme::primary);
            EXPECT_GT(inkPixels(shot, row), 20);
        }
        QTest::keyClick(dlg->searchField(), Qt::Key_Return);
        QTest::qWait(50);
        if (c.picked) {
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(result->has_value());
            EXPECT_EQ((*result)->donorName, *c.picked);
        } else {
            // When Enter picked nothing, the dialog stays open and unanswered; Escape then ends it
            // with an empty inner result.
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_FALSE(result.has_value());
            QTest::keyClick(dlg->searchField(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            EXPECT_FALSE(result->has_value());
        }
    }
}

TEST_F(DeskTest, EnterInAddAccountHeadAddsAndEscapeCancels)
{
    // The dialog is parented to the window but deleted explicitly at the end.
    auto* dlg = new AddAccountHeadDialog(window.get());
    QSignalSpy added(dlg, &AddAccountHeadDialog::addRequested);
    QSignalSpy finished(dlg, &QDialog::finished);
    dlg->open();
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("headNameInput"));
    QTest::keyClicks(name, QStringLiteral("Hall Rent"));
    QTest::keyClick(name, Qt::Key_Return);
    // Enter sends exactly one addRequested, carrying the typed name and "Income" as the second
    // argument.
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toString(), QStringLiteral("Hall Rent"));
    EXPECT_EQ(added[0][1].toString(), QStringLiteral("Income"));
    // The screen closes the dialog once the head is stored; Enter alone never does.
    EXPECT_EQ(finished.count(), 0);
    // A name was typed, so Escape asks before throwing it away.
    QTest::keyClick(name, Qt::Key_Escape);
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Discard your changes?"));
    EXPECT_EQ(finished.count(), 0);
    clickButton(ask, dialog_names::confirmButton);
    // The dialog may already have finished when the click returns; otherwise it gets up to 2
    // seconds.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(2000));
    // Confirming the discard ends the dialog as Rejected.
    EXPECT_EQ(finished[0][0].toInt(), int(QDialog::Rejected));
    delete dlg;
}

TEST_F(DeskTest, EscapeClosesALongFormAtOnceOnlyWhileNothingWasTyped)
{
    auto* form = new DonorFormDialog(std::nullopt, {}, {}, window.get());
    QSignalSpy finished(form, &QDialog::finished);
    form->show();
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("donorNameField"));
    QTest::keyClicks(name, QStringLiteral("Asha"));
    QTest::keyClick(name, Qt::Key_Escape);
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    // Cancelling the question must leave the form open with its text kept.
    clickButton(ask, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(form->isVisible());
    // Once the field is empty, Escape finishes the form at once. The count is checked with no
    // wait, so the close must happen during the key press itself.
    name->clear();
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

// The outer optional is set when the prompt closes; the inner one holds the code, or is empty on
// cancel.
QCoro::Task<> askCodeInto(ReportsScreen* screen, std::optional<std::optional<qint64>>* out)
{
    *out = co_await screen->_askDonorCode();
}

TEST_F(DeskTest, EnterInTheDonorStatementPromptGeneratesOrKeepsThePromptOpen)
{
    auto* reports = static_cast<ReportsScreen*>(push(createReportsScreen(context())));
    struct Case {
        const char* typed;
        int key;
        std::optional<std::optional<qint64>> answer; // nullopt: still open
    };
    // An empty Return keeps the prompt open. "12a" and " 12 " both reach the field as "12". Keypad
    // Enter works like Return. Escape answers with an empty code even though "5" was typed.
    const Case cases[] = {
        {"", Qt::Key_Return, std::nullopt},
        // The field takes digits only, so a letter or a blank never gets in.
        {"12a", Qt::Key_Return, std::optional<qint64>(12)},
        {" 12 ", Qt::Key_Return, std::optional<qint64>(12)},
        {"7", Qt::Key_Enter, std::optional<qint64>(7)},
        {"5", Qt::Key_Escape, std::optional<qint64>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<std::optional<qint64>> answer;
        askCodeInto(reports, &answer);
        QDialog* prompt = waitForDialog("donorCodeDialog");
        ASSERT_NE(prompt, nullptr);
        auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("donorCodeField"));
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key(c.key));
        QTest::qWait(50);
        if (!c.answer) {
            EXPECT_TRUE(prompt->isVisible());
            // The field still holds exactly what was typed, which is empty text in the only open
            // case.
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
            EXPECT_FALSE(answer.has_value());
            // The prompt is cancelled, and the loop waits for the write so the helper never writes
            // into `answer` after this iteration's variable is gone.
            clickButton(prompt, "cancelButton");
            ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, *c.answer);
    }
}

QCoro::Task<> confirmInto(QWidget* parent, std::optional<bool>* out)
{
    ConfirmOptions o;
    o.title = QStringLiteral("Switch to Actual Database?");
    o.message = QStringLiteral("You will now work with your real, saved data.");
    o.confirmText = QStringLiteral("Switch");
    *out = co_await confirmDialog(parent, o);
}

TEST_F(DeskTest, EnterInAConfirmationAnswersWithTheConfirmingButton)
{
    // Return must answer true and Escape false; each pass opens a fresh question.
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        std::optional<bool> answer;
        confirmInto(window.get(), &answer);
        QDialog* dlg = waitForDialog(dialog_names::confirm);
        ASSERT_NE(dlg, nullptr);
        // The key goes to the focused child when there is one, as a real key press would.
        QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, key);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, expected);
    }
}

// The text a button or a label with a buddy shows: "&&" is an "&", a lone "&" marks a shortcut.
bool hidesAnAmpersand(const QString& text)
{
    // "Erase && Restore" becomes "Erase  Restore", with no '&' left, so it gives false; "Add
    // &Head" keeps its '&' and gives true.
    return QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&'));
}

// A shortcut letter meant as one: its tooltip names it ("Add &Head" says "Alt+H").
bool meantAsShortcut(const QAbstractButton* b)
{
    const QString text = QString(b->text()).remove(QStringLiteral("&&"));
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    // For "Add &Head", `at` is 4 and the next letter upper-cased is 'H', so the tooltip must
    // contain "Alt+H". A trailing '&' fails the size check because it has no letter after it.
    return at >= 0 && at + 1 < text.size() &&
           b->toolTip().contains(QStringLiteral("Alt+") + text.at(at + 1).toUpper());
}

void expectNoHiddenAmpersand(QWidget* root)
{
    for (auto* b : root->findChildren<QAbstractButton*>())
        EXPECT_FALSE(hidesAnAmpersand(b->text()) && !meantAsShortcut(b))
            << b->objectName().toStdString() << ": " << b->text().toStdString();
    // Only labels with a buddy are checked, following the rule stated above hidesAnAmpersand; they
    // get no tooltip exemption.
    for (auto* l : root->findChildren<QLabel*>()) {
        if (l->buddy()) {
            EXPECT_FALSE(hidesAnAmpersand(l->text())) << l->text().toStdString();
        }
    }
}

TEST_F(DeskTest, AmpersandsShowAsWritten)
{
    // The restore confirmation, as it is opened from the settings screen.
    QWidget* settings = push(createSettingsScreen(context()));
    // The tile is clicked with the mouse, so the confirmation opens along its real path.
    auto* tile = settings->findChild<QWidget*>(QStringLiteral("resetRestoreTile"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    auto* erase = confirm->findChild<QAbstractButton*>(QLatin1String(dialog_names::confirmButton));
    // The "&&" in the text shows as a single ampersand on screen.
    EXPECT_EQ(erase->text(), QStringLiteral("Erase && Restore"));
    expectNoHiddenAmpersand(confirm);
    clickButton(confirm, dialog_names::cancelButton);
    window->navigator().popTop();

    // Every page, and the dialogs opened from the home screen.
    for (auto make : {createReportsScreen, createSettingsScreen, createGlobalSettingsScreen, createManageRegionsScreen,
                      createManageAccountHeadsScreen, createViewTransactionsScreen, createManageDonorsScreen,
                      createManageRelationshipsScreen}) {
        QWidget* page = push(make(context()));
        expectNoHiddenAmpersand(page);
        window->navigator().popTop();
    }
    QWidget* menu = push(new DataManagementScreen(context()));
    expectNoHiddenAmpersand(menu);
    window->navigator().popTop();
    // The window is checked last, which covers the home screen.
    expectNoHiddenAmpersand(window.get());
}

// Texts cut off by their widget: a button or a one-line label narrower than its text, a wrapped
// label lower than its lines. Labels made to shrink (they elide themselves) are left out.
std::vector<std::string> clippedTexts(QWidget* root)
{
    std::vector<std::string> cut;
    // A widget is judged only if it is visible within `root` and already has a width; hidden or
    // unsized widgets are skipped.
    const auto shown = [root](QWidget* w) { return w->isVisibleTo(root) && w->width() > 0; };
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (shown(b) && !b->text().isEmpty() && b->width() < b->sizeHint().width())
            cut.push_back("button " + b->objectName().toStdString() + ": " + b->text().toStdString());
    for (auto* l : root->findChildren<QLabel*>()) {
        // A label whose minimum size hint is narrower than its size hint is treated as one made to
        // shrink and is skipped.
        if (!shown(l) || l->text().isEmpty() || l->minimumSizeHint().width() < l->sizeHint().width())
            continue;
        const bool tooNarrow = !l->wordWrap() && l->width() < l->sizeHint().width();
        // A wrapped label is cut when it is lower than the height its text needs at its current
        // width.
        const bool tooLow = l->wordWrap() && l->height() < l->heightForWidth(l->width());
        if (tooNarrow || tooLow)
            cut.push_back("label " + l->objectName().toStdString() + ": " + l->text().toStdString());
    }
    return cut;
}

TEST_F(DeskTest, NoTextIsCutAtTheSmallestWindowOrAFullHdOne)
{
    // This confirms that 1024×680, the first size tried below, is the smallest the window allows.
    EXPECT_EQ(window->minimumSize(), QSize(1024, 680));
    GlobalSettings s = scope().settings();
    // A long organisation name is saved before any measuring, so every text showing it must fit at
    // both sizes.
    s.orgName = QStringLiteral("St. Bartholomew's Parish Welfare and Education Trust");
    scope().globalSettings().save(s);
    for (const QSize size : {QSize(1024, 680), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // The wait gives the layouts 100 ms to settle after the resize.
        QTest::qWait(100);
        // The result is compared with an empty vector, so a failure lists every cut text.
        EXPECT_EQ(clippedTexts(window.get()), std::vector<std::string>()) << "home";
        const std::pair<const char*, QWidget* (*)(ScreenContext)> pages[] = {
            {"reports", createReportsScreen},
            {"settings", createSettingsScreen},
            {"global settings", createGlobalSettingsScreen},
            {"regions", createManageRegionsScreen},
            {"heads", createManageAccountHeadsScreen},
            {"browser", createViewTransactionsScreen},
            {"donors", createManageDonorsScreen},
            {"relationships", createManageRelationshipsScreen},
        };
        for (const auto& [name, make] : pages) {
            // The whole window is measured, which covers the pushed page and whatever the window
            // still shows around it.
            push(make(context()));
            EXPECT_EQ(clippedTexts(window.get()), std::vector<std::string>()) << name;
            window->navigator().popTop();
        }
        push(new DataManagementScreen(context()));
        EXPECT_EQ(clippedTexts(window.get()), std::vector<std::string>()) << "menu";
        window->navigator().popTop();
    }
}

TEST_F(DeskTest, MenuBannerShowsTheOrganisationFromTheSettings)
{
    GlobalSettings s = scope().settings();
    s.orgName = QStringLiteral("Hill View Trust");
    scope().globalSettings().save(s);
    QWidget* menu = push(new DataManagementScreen(context()));
    auto* banner = menu->findChild<QLabel*>(QStringLiteral("banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), QStringLiteral("Hill View Trust"));
    s.orgName = QStringLiteral("Lake & Hill Trust");
    scope().globalSettings().save(s);
    // The banner follows the saved settings without the page being reopened, and it shows the '&'
    // as written.
    EXPECT_EQ(banner->text(), QStringLiteral("Lake & Hill Trust"));
}

TEST_F(DeskTest, SettingsScreenSaysWhichDatabaseItsActionsErase)
{
    QWidget* settings = push(createSettingsScreen(context()));
    auto* banner = settings->findChild<QLabel*>(QStringLiteral("modeBannerText"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("SAMPLE DATABASE")));
    scope().setMode(DbMode::actual);
    // Switching the mode rewrites the banner on the page that is already open.
    EXPECT_EQ(banner->text(), QStringLiteral("ACTUAL DATABASE — Your Real Data"));
}

TEST_F(DeskTest, DonorStatementForAnUnknownCodeSaysSo)
{
    auto* reports = static_cast<ReportsScreen*>(push(createReportsScreen(context())));
    // The prompt is opened through the button, unlike the direct calls made in the other tests.
    reports->findChild<QPushButton*>(QStringLiteral("donorStatementButton"))->click();
    QDialog* prompt = waitForDialog("donorCodeDialog");
    ASSERT_NE(prompt, nullptr);
    auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("donorCodeField"));
    // This code is expected to be absent from the demo data.
    QTest::keyClicks(field, QStringLiteral("987654"));
    QTest::keyClick(field, Qt::Key_Return);
    auto* host = SnackBarHost::forWidget(reports);
    ASSERT_TRUE(waitUntil([&] { return !host->history().empty(); }));
    EXPECT_EQ(host->history().back().text, QStringLiteral("Donor code not found."));
    // The lookup failure must hand nothing to share or save, and must leave the screen no longer
    // busy.
    EXPECT_TRUE(recording.received.empty());
    EXPECT_FALSE(reports->isBusy());
}

} // namespace
