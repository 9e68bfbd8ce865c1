#include "screens/dashboard_screen.h"
#include "screens/quenvale_app.h"
#include "support/test_support.h"
#include "widgets/empty_page.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Notes the text and the time each time the snack bar label is shown.
class ShowRecorder : public QObject {
public:
    explicit ShowRecorder(QLabel* label)
        : m_label(label)
    {
        m_clock.start();
        label->installEventFilter(this);
    }
    QStringList texts;
    std::vector<qint64> times;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Show) {
            texts << m_label->text();
            times.push_back(m_clock.elapsed());
        }
        return false;
    }

private:
    QLabel* m_label;
    QElapsedTimer m_clock;
};

TEST(SnackBar, MessagesQueueInOrderAndEachStaysFourSeconds) {
    TestScope t;
    QuenvaleApp app(*t.scope);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));

    // A page pushed over the home screen shares the window's one host.
    auto* page = new EmptyPage(app.navigator(), QStringLiteral("Somewhere"));
    app.navigator().push(page);
    SnackBarHost* host = SnackBarHost::forWidget(app.dashboard());
    EXPECT_EQ(SnackBarHost::forWidget(page), host);
    EXPECT_EQ(host->currentText(), QString());

    // Each message as it goes on screen, with the time: a test that polled for the change would
    // miss "Second" whenever it is kept off the processor for four seconds, as under load.
    auto* label = app.findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_TRUE(label);
    ShowRecorder shown(label);
    showSnack(page, QStringLiteral("Transaction saved successfully."), theme::incomeGreen);
    showSnack(page, QStringLiteral("Second"));
    showSnack(app.dashboard(), QStringLiteral("Third"), theme::expenseRed);
    showSnack(nullptr, QStringLiteral("nobody"));

    const auto& history = host->history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].text, QStringLiteral("Transaction saved successfully."));
    EXPECT_EQ(history[0].background, theme::incomeGreen);
    EXPECT_EQ(history[1].text, QStringLiteral("Second"));
    EXPECT_EQ(history[1].background, theme::snackStandard);
    EXPECT_EQ(history[2].text, QStringLiteral("Third"));
    EXPECT_EQ(history[2].background, theme::expenseRed);

    // Only the first is on screen, at the bottom of the window, above the page.
    EXPECT_EQ(host->currentText(), QStringLiteral("Transaction saved successfully."));
    EXPECT_TRUE(label->isVisible());
    EXPECT_NEAR(label->geometry().bottom(), app.height() - 12, 2);

    // The next replaces it once its four seconds are over, not before.
    ASSERT_EQ(shown.texts.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return shown.texts.size() >= 2; }, 20000));
    EXPECT_EQ(shown.texts[0], history[0].text);
    EXPECT_EQ(shown.texts[1], QStringLiteral("Second"));
    EXPECT_GE(shown.times[1] - shown.times[0], 0.95 * SnackBarHost::kDurationMs);
    EXPECT_TRUE(label->isVisible());
}

} // namespace
