// Every page and dialog of the program walked with QAccessible, as a screen reader meets them:
// each control the keyboard can reach has a name it can say, and nothing the eye cannot see takes
// the focus. The walk finds the pages and dialogs by pressing every button of every page it
// reaches (and the buttons of each dialog that open another), so a page added later is walked
// too; the few dialogs no button opens are listed at the end.
#include "platform/desktop_opener.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "platform/share_or_save.h"
#include "providers/app_scope.h"
#include "screens/dashboard_screen.h"
#include "screens/quenvale_app.h"
#include "screens/screen_factory.h"
#include "screens/view_transactions_screen.h"
#include "support/test_support.h"
#include "widgets/page_navigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The name a screen reader says for `w`; empty when it says nothing worth hearing ("←" is no name).
QString spokenName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]"));
    return word.match(name).hasMatch() ? name : QString();
}

// A part of a composite control (a drop-down's editor, a calendar's grid): the composite speaks
// for it.
bool insideComposite(QWidget* w, QWidget* root)
{
    for (QWidget* p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
            qobject_cast<QCalendarWidget*>(p))
            return true;
        if (p == root)
            break;
    }
    return false;
}

class AccessibilityWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileDialogs::setCurrent(&fileDialogs);
        ShareOrSave::setCurrent(&recording);
        PrintDialog::setCurrent(&printing);
        // Nothing outside the program is started.
        DesktopOpener::setOpener([](const QString&) { return true; });
        window = std::make_unique<QuenvaleApp>(*ts.scope);
        QSignalSpy spy(window->dashboard(), &DashboardScreen::reloaded);
        window->show();
        ASSERT_TRUE(spy.count() > 0 || spy.wait(10000));
    }
    void TearDown() override
    {
        window.reset();
        FileDialogs::setCurrent(nullptr);
        ShareOrSave::setCurrent(nullptr);
        PrintDialog::setCurrent(nullptr);
        DesktopOpener::setOpener({});
    }

    PageNavigator& navigator() { return window->navigator(); }

    // Every focusable control under `root` that is shown: named, and no bare scrolling frame.
    void check(QWidget* root, const QString& where)
    {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        for (QWidget* w : all) {
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                insideComposite(w, root))
                continue;
            const std::string what = (where + QStringLiteral(": ") +
                                      QString::fromLatin1(w->metaObject()->className()) +
                                      QStringLiteral(" ") + w->objectName())
                                         .toStdString();
            if (qobject_cast<QScrollArea*>(w))
                faults.push_back("a scrolling frame takes the focus: " + what);
            else if (spokenName(w).isEmpty())
                faults.push_back("no name: " + what);
            ++checked;
        }
    }

    QList<QDialog*> shownDialogs()
    {
        QList<QDialog*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                out << d;
        return out;
    }

    // The dialogs shown now that were not shown `before`.
    QList<QPointer<QDialog>> opened(const QList<QDialog*>& before)
    {
        QList<QPointer<QDialog>> out;
        for (QDialog* d : shownDialogs())
            if (!before.contains(d))
                out << QPointer<QDialog>(d);
        return out;
    }

    // Lets what a press started settle: a page pushed, a dialog opened, a report made.
    void settle()
    {
        QTest::qWait(120);
        waitUntil([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String("busyOverlay") && w->isVisible())
                    return false;
            return true;
        }, 20000);
    }

    // Closes a dialog as Escape would; a question about changes is answered "Discard".
    void dismiss(QDialog* dialog)
    {
        QPointer<QDialog> d(dialog);
        if (!d)
            return;
        d->reject();
        QTest::qWait(60);
        for (QDialog* asked : shownDialogs())
            if (asked != d && asked->objectName() == QLatin1String("confirmDialog"))
                asked->reject();
        if (d && d->isVisible())
            d->done(QDialog::Rejected);
        waitUntil([&] { return !d || !d->isVisible(); });
    }

    static QString key(QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }

    // What a press of `w` may open. Back arrows and the closing buttons of a dialog are left alone.
    static bool pressable(QWidget* w, bool inDialog)
    {
        if (!w->isVisible() || !w->isEnabled())
            return false;
        const QString name = w->objectName();
        if (name.contains(QLatin1String("back"), Qt::CaseInsensitive))
            return false;
        if (inDialog) {
            static const QSet<QString> closing = {
                QStringLiteral("cancelButton"), QStringLiteral("okButton"),
                QStringLiteral("confirmButton"), QStringLiteral("submitButton"),
                QStringLiteral("saveButton"), QStringLiteral("updateButton"),
                QStringLiteral("generateButton"), QStringLiteral("addButton"),
                QStringLiteral("closeButton")};
            if (closing.contains(name) || !qobject_cast<QAbstractButton*>(w))
                return false;
            auto* b = qobject_cast<QAbstractButton*>(w);
            return !b->text().isEmpty() && b->text() != QLatin1String("OK") &&
                   b->text() != QLatin1String("Cancel");
        }
        return qobject_cast<QAbstractButton*>(w) || w->cursor().shape() == Qt::PointingHandCursor;
    }

    void press(QWidget* w)
    {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->click();
        else
            QTest::mouseClick(w, Qt::LeftButton);
    }

    void walkDialog(QDialog* dialog, int depth)
    {
        const QString name = key(dialog);
        check(dialog, QStringLiteral("dialog ") + name);
        dialogsSeen << name;
        if (depth > 1)
            return;
        QPointer<QDialog> self(dialog);
        QList<QPointer<QWidget>> buttons;
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (pressable(w, true))
                buttons << w;
        for (const QPointer<QWidget>& b : buttons) {
            if (!self || !self->isVisible())
                return;
            if (!b || !b->isVisible())
                continue;
            const QList<QDialog*> before = shownDialogs();
            press(b);
            settle();
            // Walking one dialog may close another; each is held so a closed one is skipped.
            for (const QPointer<QDialog>& d : opened(before))
                if (d) {
                    walkDialog(d, depth + 1);
                    dismiss(d);
                }
        }
    }

    void walkPage(QWidget* page, int depth)
    {
        const QString name = key(page);
        check(page, QStringLiteral("page ") + name);
        pagesSeen << name;
        if (depth > 3)
            return;
        QPointer<QWidget> self(page);
        QList<QPointer<QWidget>> targets;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (pressable(w, false))
                targets << w;
        for (const QPointer<QWidget>& t : targets) {
            if (!self || navigator().top() != self)
                return;
            if (!t || !t->isVisible() || !t->isEnabled())
                continue;
            const QList<QDialog*> before = shownDialogs();
            const int depthBefore = navigator().depth();
            press(t);
            settle();
            for (const QPointer<QDialog>& d : opened(before))
                if (d) {
                    walkDialog(d, 0);
                    dismiss(d);
                }
            if (navigator().depth() > depthBefore) {
                QWidget* opened = navigator().top();
                if (!pagesSeen.contains(key(opened)))
                    walkPage(opened, depth + 1);
                navigator().pop(opened);
                settle();
            }
        }
    }

    TestScope ts;
    ScriptedFileDialogs fileDialogs;
    RecordingShareOrSave recording;
    ScriptedPrintDialog printing{[](QPrinter&, int) { return false; }};
    std::unique_ptr<QuenvaleApp> window;
    QSet<QString> pagesSeen, dialogsSeen;
    std::vector<std::string> faults;
    int checked = 0;
};

TEST_F(AccessibilityWalk, EveryFocusableControlOfEveryPageAndDialogHasAName)
{
    window->resize(1280, 800);
    walkPage(window->dashboard(), 0);

    // The dialogs no button of a page opens: a voucher's correction, from a row of the browser.
    QWidget* browser = createViewTransactionsScreen({*ts.scope, navigator()});
    navigator().push(browser);
    auto* screen = static_cast<ViewTransactionsScreen*>(browser);
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowCount() > 0; }));
    screen->editTransaction(0);
    settle();
    for (QDialog* d : shownDialogs()) {
        walkDialog(d, 0);
        dismiss(d);
    }
    navigator().pop(browser);

    for (const char* page :
         {"dashboardScreen", "dataManagementScreen", "reportsScreen", "settingsScreen",
          "globalSettingsScreen", "viewTransactionsScreen", "manageDonorsScreen",
          "manageAccountHeadsScreen"})
        EXPECT_TRUE(pagesSeen.contains(QLatin1String(page))) << "not reached: " << page;
    for (const char* dialog :
         {"addHeadDialog", "donorSearchDialog", "donorFormDialog", "familyMemberForm",
          "datePickerDialog", "confirmDialog", "donorCodeDialog", "regionHeadDialog",
          "accountHeadForm", "codeForm", "editTransactionDialog"})
        EXPECT_TRUE(dialogsSeen.contains(QLatin1String(dialog))) << "not reached: " << dialog;
    EXPECT_GT(checked, 100);
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

} // namespace
