#include "screens/quenvale_app.h"
#include "support/test_support.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/empty_page.h"
#include "widgets/form_dialog.h"
#include "widgets/page_navigator.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// How many pixels of a widget's picture are near the focus ring's colour.
int ringPixels(QWidget* w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - theme::focusRing.red()) < 40 &&
                std::abs(c.green() - theme::focusRing.green()) < 40 &&
                std::abs(c.blue() - theme::focusRing.blue()) < 40)
                ++n;
        }
    return n;
}

// Brightest pixel count: the app bar draws its ring in white on purple.
int whitePixels(QWidget* w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() > 240)
                ++n;
    return n;
}

TEST(Keyboard, FocusedButtonsShowARing)
{
    theme::apply(*qApp);
    QWidget window;
    auto* row = new QVBoxLayout(&window);
    auto* bar = new AppBar(QStringLiteral("Title"), true, &window);
    QPushButton* action = bar->addTextAction(QStringLiteral("Home"), "navHome");
    row->addWidget(bar);
    std::vector<QPushButton*> buttons;
    for (const QColor& fill : {theme::deepPurple, QColor(0x00, 0x89, 0x7B), theme::incomeGreen}) {
        auto* b = new QPushButton(QStringLiteral("Save"), &window);
        b->setStyleSheet(theme::filledButtonStyle(fill));
        row->addWidget(b);
        buttons.push_back(b);
    }
    auto* plain = new QPushButton(QStringLiteral("Cancel"), &window);
    row->addWidget(plain);
    buttons.push_back(plain);
    auto* field = new QLineEdit(&window);
    row->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setFocus();
    std::vector<int> unfocused;
    std::vector<QSize> hints;
    for (QPushButton* b : buttons) {
        unfocused.push_back(ringPixels(b));
        hints.push_back(b->sizeHint());
    }
    const int actionUnfocused = whitePixels(action);
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFocus();
        ASSERT_TRUE(waitUntil([&] { return buttons[i]->hasFocus(); }));
        EXPECT_TRUE(waitUntil([&] { return ringPixels(buttons[i]) > unfocused[i] + 40; }, 1000)) << i;
        // The ring takes the padding's place, so focus never changes a button's size.
        EXPECT_EQ(buttons[i]->sizeHint(), hints[i]) << i;
    }
    action->setFocus();
    ASSERT_TRUE(waitUntil([&] { return action->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return whitePixels(action) > actionUnfocused + 40; }, 1000));
}

TEST(Keyboard, EscapeAndAltLeftCloseThePageShown)
{
    QStackedWidget stack;
    auto* home = new QWidget;
    stack.addWidget(home);
    stack.resize(600, 400);
    stack.show();
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    PageNavigator navigator(&stack);

    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape),
                                       QKeyCombination(Qt::AltModifier, Qt::Key_Left)}) {
        QPointer<ScreenPage> lower = new EmptyPage(navigator, QStringLiteral("Lower"));
        navigator.push(lower);
        QPointer<ScreenPage> upper = new EmptyPage(navigator, QStringLiteral("Upper"));
        auto* field = new QLineEdit(upper->body());
        navigator.push(upper);
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

        // Only the page shown closes, even with the key pressed in one of its fields.
        QTest::keyClick(field, keys.key(), keys.keyboardModifiers());
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
        EXPECT_EQ(navigator.top(), lower);
        QTest::keyClick(lower, keys.key(), keys.keyboardModifiers());
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 0; }));
        // The home screen has no back arrow: the key does nothing there.
        QTest::keyClick(home, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(navigator.top(), home);
    }
}

// Enter on a focused button presses that button, as Space does, on a page and in a dialog; in a
// dialog it never falls through to the dialog's default button.
TEST(Keyboard, EnterPressesTheFocusedButton)
{
    QDialog dialog;
    auto* col = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setDefault(true);
    auto* tool = new QToolButton(&dialog);
    tool->setText(QStringLiteral("More"));
    tool->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w : std::initializer_list<QWidget*>{field, cancel, save, tool})
        col->addWidget(w);
    QSignalSpy cancelled(cancel, &QPushButton::clicked), saved(save, &QPushButton::clicked),
        tooled(tool, &QToolButton::clicked);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    struct Case {
        QWidget* focus;
        Qt::Key key;
        int cancels, saves, tools;
    };
    const Case cases[] = {
        {cancel, Qt::Key_Return, 1, 0, 0},
        {cancel, Qt::Key_Enter, 2, 0, 0},
        {tool, Qt::Key_Return, 2, 0, 1},
        {save, Qt::Key_Return, 2, 1, 1},
        // Enter in a field still answers with the dialog's default button.
        {field, Qt::Key_Return, 2, 2, 1},
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        ASSERT_TRUE(waitUntil([&] { return c.focus->hasFocus(); }));
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(cancelled.count(), c.cancels) << c.focus->metaObject()->className();
        EXPECT_EQ(saved.count(), c.saves);
        EXPECT_EQ(tooled.count(), c.tools);
    }
    // A button on a page, outside any dialog.
    QWidget page;
    auto* button = new QPushButton(QStringLiteral("Go"), &page);
    QSignalSpy pressed(button, &QPushButton::clicked);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
}

// A page of one drop-down that reports changes not saved once something was chosen.
class ChoicePage : public ScreenPage {
public:
    explicit ChoicePage(PageNavigator& navigator)
        : ScreenPage(navigator, QStringLiteral("Choices"))
    {
        auto* col = new QVBoxLayout(body());
        combo = new QComboBox(body());
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        col->addWidget(combo);
    }
    bool hasUnsavedChanges() const override { return combo->currentIndex() != 0; }
    QComboBox* combo;
};

// Escape on an open drop-down closes only the list; leaving a page with changes asks first, and
// "Keep Editing" (the default) keeps the page and its changes.
TEST(Keyboard, EscapeClosesAnOpenListOnlyAndLeavingWithChangesAsks)
{
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    stack.resize(600, 400);
    stack.show();
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    PageNavigator navigator(&stack);
    QPointer<ChoicePage> page = new ChoicePage(navigator);
    navigator.push(page);
    ASSERT_TRUE(waitUntil([&] { return page->combo->hasFocus(); })) << "a page opens in its field";

    page->combo->showPopup();
    QAbstractItemView* list = page->combo->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top(), page);
    // The offscreen platform leaves the closed list as the active window; a desk would not.
    QApplication::setActiveWindow(&stack);
    page->combo->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->combo->hasFocus(); }));

    page->combo->setCurrentIndex(2);
    QTest::keyClick(page->combo, Qt::Key_Escape);
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(),
              QStringLiteral("Discard your changes?"));
    QTest::keyClick(ask->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    EXPECT_EQ(navigator.top(), page);
    EXPECT_EQ(page->combo->currentIndex(), 2);

    QTest::qWait(100); // the answer reaches the page once the question has closed
    QApplication::setActiveWindow(&stack);
    page->combo->setFocus();
    QTest::keyClick(page->combo, Qt::Key_Escape);
    ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    clickButton(ask, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 0; }));
}

// A form opens in its first field. Escape and "Cancel" close it at once while nothing was
// changed, and ask first once something was.
TEST(Keyboard, FormsOpenInTheirFirstFieldAndAskBeforeThrowingChangesAway)
{
    QWidget window;
    window.show();
    auto* form = new FormDialog(QStringLiteral("Add Region"), QStringLiteral("Add"), &window);
    auto* code = new QLineEdit(form);
    auto* name = new QLineEdit(form);
    form->addField(QStringLiteral("Region Code"), code);
    form->addField(QStringLiteral("Region Name"), name);
    QSignalSpy finished(form, &QDialog::finished);
    form->show();
    ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }));

    QTest::keyClicks(code, QStringLiteral("N"));
    QTest::keyClick(code, Qt::Key_Escape);
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    clickButton(ask, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(code->text(), QStringLiteral("N"));

    code->clear();
    clickButton(form, form_names::cancel);
    EXPECT_EQ(finished.count(), 1);
}

QCoro::Task<> askInto(QWidget* parent, bool destructive, std::optional<bool>* out)
{
    ConfirmOptions o;
    o.title = QStringLiteral("Delete Transaction");
    o.message = QStringLiteral("Delete voucher \"V1\"?");
    o.confirmText = QStringLiteral("Delete");
    o.destructive = destructive;
    *out = co_await confirmDialog(parent, o);
}

// A question that deletes, overwrites, erases or replaces answers Enter with "Cancel".
TEST(Keyboard, EnterInADestructiveQuestionAnswersNo)
{
    QWidget window;
    window.show();
    for (const bool destructive : {true, false}) {
        std::optional<bool> answer;
        askInto(&window, destructive, &answer);
        QDialog* dlg = waitForDialog(dialog_names::confirm);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dlg->focusWidget() != nullptr; }));
        EXPECT_EQ(dlg->focusWidget()->objectName(),
                  QLatin1String(destructive ? dialog_names::cancelButton : dialog_names::confirmButton));
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, !destructive);
    }
}

// The first window fits the free area of its screen, with room for its frame.
TEST(Keyboard, TheFirstWindowFitsTheScreen)
{
    struct Case {
        QSize available, size, minimum;
    };
    const Case cases[] = {
        {{1920, 1050}, {1200, 820}, {1024, 680}},
        {{1280, 770}, {1200, 722}, {1024, 680}},
        // 1920 by 1080 at a scale of 1.5, less a panel.
        {{1280, 690}, {1200, 642}, {1024, 642}},
        {{1024, 600}, {1008, 552}, {1008, 552}},
        {{}, {1200, 820}, {1024, 680}},
    };
    for (const Case& c : cases) {
        const QuenvaleApp::Fit fit = QuenvaleApp::fitFor(c.available);
        EXPECT_EQ(fit.size, c.size) << c.available.width() << "x" << c.available.height();
        EXPECT_EQ(fit.minimum, c.minimum) << c.available.width() << "x" << c.available.height();
    }
}

} // namespace
