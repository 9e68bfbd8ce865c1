#include "support/test_support.h"
#include "widgets/app_bar.h"
#include "widgets/empty_page.h"
#include "widgets/page_navigator.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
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

} // namespace
