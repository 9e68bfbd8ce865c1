#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QStringList>

// What the editable fields under `root` hold now (line edits, text boxes, drop-downs, check
// boxes, number boxes), to tell later whether anything was changed.
QStringList formState(const QWidget* root);

// "Discard your changes?" with "Cancel" as the default answer; true when the user chose to
// discard.
QCoro::Task<bool> confirmDiscard(QWidget* parent);

// The field the keyboard should start in: the first enabled, visible field in `root`'s tab order
// (a line edit that can be typed in, a drop-down, a text box, a number box), or nullptr.
QWidget* firstField(QWidget* root);

// A dialog of fields that never throws typing away by accident. It opens with the focus in its
// first field. Once anything was changed since it opened, Escape, the window's close button and
// "Cancel" (reject()) ask "Discard your changes?" first; with nothing changed they close at once.
// A dialog closes without asking by accept(), after its save went through.
class GuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Whether anything was changed since the dialog opened; more than its fields when a dialog
    // keeps other state (a list of family members, say).
    virtual bool hasChanges() const;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> askToDiscard();

    QStringList m_opened;
    bool m_shown = false;
    bool m_asking = false;
};
