/*
 * Installs one application-wide event filter that turns an Enter or Return press without modifiers
 * on the focused, enabled, visible push or tool button into a click and swallows the key. The
 * function-level static pointer makes any call after the first do nothing.
 */
#include "widgets/keyboard_habits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad flag is masked out so keypad Enter counts; Shift+Enter and the like pass
        // through untouched.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || button != QApplication::focusWidget() ||
            !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) ||
            !button->isEnabled() || !button->isVisible())
            return false;
        // A held key is swallowed without clicking again, so holding Enter presses once.
        if (!key->isAutoRepeat())
            button->click();
        // Consuming the event keeps the dialog's default button from also reacting.
        return true;
    }
};

} // namespace

void installKeyboardHabits(QApplication& app)
{
    static EnterPressesButtons* filter = nullptr;
    if (filter)
        return;
    // Parented to the application, so the filter lives as long as the application.
    filter = new EnterPressesButtons(&app);
    app.installEventFilter(filter);
}
