#include "support/test_support.h"
#include "widgets/empty_page.h"
#include "widgets/page_navigator.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QCoro::Task<> pushAndLog(PageNavigator& navigator, QWidget* page, QStringList* log, QString name) {
    co_await navigator.push(page);
    log->append(name);
}

TEST(PageNavigator, PushResolvesWhenThePageClosesHoweverItCloses) {
    QStackedWidget stack;
    auto* home = new QWidget;
    stack.addWidget(home);
    stack.show();
    PageNavigator navigator(&stack);
    QStringList closed;

    QPointer<ScreenPage> menu = new EmptyPage(navigator, QStringLiteral("Menu"));
    pushAndLog(navigator, menu, &closed, QStringLiteral("menu"));
    QPointer<ScreenPage> inner = new EmptyPage(navigator, QStringLiteral("Inner"));
    pushAndLog(navigator, inner, &closed, QStringLiteral("inner"));
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top(), inner);
    EXPECT_EQ(stack.currentWidget(), inner);

    // The back arrow closes only its own page.
    inner->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(closed, QStringList{"inner"});
    EXPECT_EQ(navigator.top(), menu);
    EXPECT_EQ(stack.currentWidget(), menu);
    EXPECT_TRUE(waitUntil([&] { return inner.isNull(); }));

    // Closing a lower page closes the ones above it first, each caller resuming in turn.
    QPointer<ScreenPage> again = new EmptyPage(navigator, QStringLiteral("Again"));
    pushAndLog(navigator, again, &closed, QStringLiteral("again"));
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 3; }));
    EXPECT_EQ(closed, (QStringList{"inner", "again", "menu"}));
    EXPECT_EQ(navigator.depth(), 0);
    EXPECT_EQ(navigator.top(), home);
    EXPECT_EQ(stack.currentWidget(), home);
    EXPECT_TRUE(waitUntil([&] { return menu.isNull() && again.isNull(); }));

    // The root is never popped.
    navigator.popTop();
    EXPECT_EQ(navigator.top(), home);
}

// A caller waiting on a page must resume however the page goes: deleted by its owner, or with the
// navigator itself. A frame left waiting would keep everything it holds alive for good.
TEST(PageNavigator, PushResolvesWhenThePageOrTheNavigatorIsDestroyed) {
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    QStringList closed;
    {
        PageNavigator navigator(&stack);
        auto* deleted = new EmptyPage(navigator, QStringLiteral("Deleted"));
        pushAndLog(navigator, deleted, &closed, QStringLiteral("deleted"));
        auto* below = new EmptyPage(navigator, QStringLiteral("Below"));
        pushAndLog(navigator, below, &closed, QStringLiteral("below"));
        delete below;
        EXPECT_EQ(closed, QStringList{"below"});
        EXPECT_EQ(navigator.depth(), 1);
        EXPECT_EQ(navigator.top(), deleted);
        pushAndLog(navigator, new EmptyPage(navigator, QStringLiteral("Left open")), &closed, QStringLiteral("left open"));
    }
    EXPECT_EQ(closed, (QStringList{"below", "deleted", "left open"}));
}

} // namespace
