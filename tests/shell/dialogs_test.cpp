/*
 * Drives the confirm dialog, the result dialog and the calendar date picker the way a user would.
 * Each helper coroutine is started without being awaited, so it opens its dialog and suspends. The
 * test then finds that dialog by object name, clicks, types or closes it, and waits until the
 * helper has written its answer through a pointer. Every answer variable lives in the test's own
 * scope, and each test waits for that write before the scope ends.
 */
#include "support/test_support.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace {

// The answer is written only once the dialog returns, so `answer` stays empty for as long as the
// dialog is open.
QCoro::Task<> askInto(QWidget* parent, ConfirmOptions options, std::optional<bool>* answer) {
    *answer = co_await confirmDialog(parent, std::move(options));
}

// `closed` becomes true only after resultDialog has finished, so a false value proves the dialog
// is still up.
QCoro::Task<> showInto(QWidget* parent, ResultOptions options, bool* closed) {
    co_await resultDialog(parent, std::move(options));
    *closed = true;
}

// The message carries quotes, parentheses and a blank line so the label check proves it is shown
// exactly as given; `dismissible` is false only in UndismissibleIgnoresEscape.
ConfirmOptions deleteQuestion(bool dismissible = true) {
    ConfirmOptions o;
    o.title = QStringLiteral("Delete Donor");
    o.message = QStringLiteral("Delete \"Asha (Rao)\"?\n\nThis cannot be undone.");
    o.confirmText = QStringLiteral("Delete");
    o.confirmColor = QColor(0xD3, 0x2F, 0x2F);
    o.dismissible = dismissible;
    return o;
}

TEST(ConfirmDialog, OnlyTheConfirmingButtonAnswersYes) {
    struct Case {
        const char* name;
        void (*answer)(QDialog*);
        bool expected;
    };
    // Only the confirming button gives true; Cancel, Escape and closing the window each answer
    // false.
    const Case cases[] = {
        {"confirm", [](QDialog* d) { clickButton(d, dialog_names::confirmButton); }, true},
        {"cancel", [](QDialog* d) { clickButton(d, dialog_names::cancelButton); }, false},
        {"escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"window closed", [](QDialog* d) { d->close(); }, false},
    };
    QWidget parent;
    parent.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> answer;
        askInto(&parent, deleteQuestion(), &answer);
        QDialog* dialog = waitForDialog(dialog_names::confirm);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
        EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(),
                  QStringLiteral("Delete Donor"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
                  QStringLiteral("Delete \"Asha (Rao)\"?\n\nThis cannot be undone."));
        // "Cancel" comes first, the confirming button after it.
        auto* cancel = dialog->findChild<QPushButton*>(QLatin1String(dialog_names::cancelButton));
        auto* confirm = dialog->findChild<QPushButton*>(QLatin1String(dialog_names::confirmButton));
        ASSERT_TRUE(cancel && confirm);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
        // A smaller x means Cancel sits to the left of the confirming button.
        EXPECT_LT(cancel->x(), confirm->x());

        // The QPointer turns null when the dialog is deleted, so the check below can tell the
        // dialog was cleaned up without touching a dangling pointer.
        QPointer<QDialog> guard(dialog);
        c.answer(dialog);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
        // The dialog is cleaned up once answered.
        EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    }
}

TEST(ConfirmDialog, UndismissibleIgnoresEscape) {
    QWidget parent;
    parent.show();
    std::optional<bool> answer;
    askInto(&parent, deleteQuestion(false), &answer);
    QDialog* dialog = waitForDialog(dialog_names::confirm);
    ASSERT_TRUE(dialog);
    // With dismissible false, neither Escape nor close() may end the dialog; after a 30 ms wait it
    // must still be visible and unanswered, and only Cancel ends it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QTest::qWait(30);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer.has_value());
    clickButton(dialog, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST(ConfirmDialog, ADialogGoneWithItsPageAnswersNo) {
    auto* parent = new QWidget;
    parent->show();
    std::optional<bool> answer;
    askInto(parent, deleteQuestion(), &answer);
    ASSERT_TRUE(waitForDialog(dialog_names::confirm));
    // Deleting the parent while the question is open must still resume the helper, with false.
    delete parent;
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST(ResultDialog, ShowsTitleAndMessageUntilOk) {
    QWidget parent;
    parent.show();
    bool closed = false;
    showInto(&parent,
             {.title = QStringLiteral("Export Successful"),
              .message = QStringLiteral("Backup saved to:\n/tmp/backup.xlsx"),
              .color = QColor(0x4C, 0xAF, 0x50),
              .icon = QStringLiteral("✔")},
             &closed);
    QDialog* dialog = waitForDialog(dialog_names::result);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(),
              QStringLiteral("Export Successful"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              QStringLiteral("Backup saved to:\n/tmp/backup.xlsx"));
    QTest::qWait(20);
    // Without a click on OK the helper stays suspended, so `closed` remains false.
    EXPECT_FALSE(closed);
    clickButton(dialog, dialog_names::okButton);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

} // namespace

namespace {

// The picker opens on 2026-04-05 within 2000-01-01 to 2100-01-01; no format argument is passed
// here.
QCoro::Task<> pickInto(QWidget* parent, std::optional<QDate>* picked, bool* done) {
    *picked = co_await CalendarDatePicker().pick(parent, QDate(2026, 4, 5), QDate(2000, 1, 1),
                                                 QDate(2100, 1, 1));
    *done = true;
}

TEST(CalendarDatePicker, AnswersThePickedDateOrNothing) {
    QWidget parent;
    parent.show();
    struct Case {
        const char* name;
        bool ok;
        std::optional<QDate> expected;
    };
    const Case cases[] = {
        {"OK", true, QDate(2026, 4, 9)},
        {"Cancel", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QDate> picked;
        bool done = false;
        pickInto(&parent, &picked, &done);
        QDialog* dialog = waitForDialog("datePickerDialog");
        ASSERT_TRUE(dialog);
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 4, 5));
        // The selection is changed in code, not clicked: OK must return this new date, while
        // Cancel returns nothing even after the change.
        calendar->setSelectedDate(QDate(2026, 4, 9));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        box->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(picked, c.expected);
    }
}

} // namespace
