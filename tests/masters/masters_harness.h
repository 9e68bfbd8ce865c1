#pragma once

#include "support/test_support.h"

#include "database/app_database.h"
#include "screens/screen_factory.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"
#include "widgets/row_actions_delegate.h"
#include "widgets/snack_bar.h"

#include "database/rows.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace masters_test {

using namespace testing_support;

// A window with a page stack over an AppScope in Actual mode, so the database is a fresh file
// with the empty schema (never the demo set).
struct Harness {
    TestScope ts;
    QStackedWidget stack;
    PageNavigator navigator{&stack};
    std::shared_ptr<AppDatabase> db;

    Harness() {
        ts.scope->setMode(DbMode::actual);
        db = ts.scope->database();
        db->runSync([](Sql&) {});
        stack.addWidget(new QWidget);
        stack.resize(900, 700);
        stack.show();
    }

    ScreenContext ctx() { return {*ts.scope, navigator}; }

    // Pushes the page and waits for its first load (`loaded` signal).
    template <class Screen> Screen* open(Screen* screen) {
        QSignalSpy spy(screen, &Screen::loaded);
        navigator.push(screen);
        EXPECT_TRUE(waitUntil([&] { return spy.count() >= 1; })) << "first load never finished";
        return screen;
    }

    const std::vector<SnackBarHost::Message>& snacks() {
        return SnackBarHost::forWidget(&stack)->history();
    }
    QString lastSnack() {
        const auto& h = snacks();
        return h.empty() ? QString() : h.back().text;
    }
};

// Clicks the edit or delete glyph of `row` in a table whose actions are in `column`.
inline void clickAction(QAbstractItemView* view, int row, int column,
                        RowActionsDelegate::Button which) {
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      RowActionsDelegate::buttonRect(cell, which).center());
}

// Answers the confirmation dialog that must be open now.
inline QString answerConfirm(bool yes) {
    QDialog* d = waitForDialog(dialog_names::confirm);
    if (!d)
        return QStringLiteral("<no confirmation>");
    const QString message = d->findChild<QLabel*>(QLatin1String(dialog_names::message))->text();
    clickButton(d, yes ? dialog_names::confirmButton : dialog_names::cancelButton);
    waitUntil([] { return visibleDialog(dialog_names::confirm) == nullptr; });
    return message;
}

// Runs the event loop for a moment, so queued work (a refused save, a reload) has settled.
inline void settle(int ms = 150) {
    QTest::qWait(ms);
}

} // namespace masters_test
