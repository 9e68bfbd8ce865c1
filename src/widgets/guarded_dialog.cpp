/*
 * Keeps dialogs from losing typing by accident. formState turns every editable child widget's
 * content into a list of strings. GuardedDialog takes that snapshot on the first show and compares
 * against it in hasChanges. reject either closes at once or starts the asynchronous discard
 * question, with m_asking keeping a second reject from opening a second question. firstField walks
 * the focus chain to the first editable field, which showEvent focuses once the window is up.
 */
#include "widgets/guarded_dialog.h"

#include "widgets/dialogs.h"
#include "widgets/theme.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

QStringList formState(const QWidget* root)
{
    QStringList values;
    // findChildren searches recursively; the snapshot and the later state compare position by
    // position, so both rely on the same child order.
    for (auto* w : root->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A line edit inside a drop-down or a number box is read through its owner.
            if (!qobject_cast<QComboBox*>(w->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                values << e->text();
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            values << t->toPlainText();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Index and text together, so both a new choice and edited text in an editable
            // drop-down count as changes.
            values << QString::number(c->currentIndex()) + c->currentText();
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            // The state as a number also tells partially checked apart.
            values << QString::number(int(b->checkState()));
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            values << s->text();
        }
    }
    return values;
}

QCoro::Task<bool> confirmDiscard(QWidget* parent)
{
    ConfirmOptions o;
    o.title = QStringLiteral("Discard your changes?");
    o.message = QStringLiteral("What you changed here has not been saved.");
    o.confirmText = QStringLiteral("Discard");
    o.confirmColor = theme::expenseRed;
    o.cancelText = QStringLiteral("Keep Editing");
    o.destructive = true;
    co_return co_await confirmDialog(parent, o);
}

QWidget* firstField(QWidget* root)
{
    QWidget* w = root;
    // The 1000-step bound ends the walk if the focus chain never comes back to root.
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == root)
            return nullptr;
        // Skips widgets outside root, disabled or hidden ones, and those that cannot take focus
        // from Tab.
        if (!root->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(root) ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly())
            return w;
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return w;
    }
    return nullptr;
}

bool GuardedDialog::hasChanges() const
{
    // Before the first show there is no snapshot, so this is false.
    return m_shown && formState(this) != m_opened;
}

void GuardedDialog::reject()
{
    if (!hasChanges()) {
        QDialog::reject();
        return;
    }
    // While a question is open, further Escapes or close clicks are ignored.
    if (!m_asking)
        askToDiscard();
}

QCoro::Task<> GuardedDialog::askToDiscard()
{
    m_asking = true;
    QPointer<GuardedDialog> self(this);
    const bool discard = co_await confirmDiscard(this);
    // The dialog may be deleted while the question is open; then its members must not be touched.
    if (!self)
        co_return;
    m_asking = false;
    // Calls QDialog::reject directly so the override does not ask a second time.
    if (discard)
        QDialog::reject();
}

void GuardedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows after a hide keep the first snapshot.
    if (m_shown)
        return;
    m_shown = true;
    m_opened = formState(this);
    // After the window is up, so the focus is not taken back by the dialog's own default.
    QPointer<GuardedDialog> self(this);
    // A zero timeout runs the lambda after the pending events, once the dialog has set its own
    // focus.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (QWidget* field = firstField(self))
            field->setFocus(Qt::TabFocusReason);
    });
}
