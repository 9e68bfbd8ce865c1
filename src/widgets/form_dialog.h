#pragma once

#include "widgets/guarded_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The add / edit dialog of the registers: a bold title, labelled fields top to bottom, then
// "Cancel" and one dark purple button. The purple button only asks (submitRequested); the screen
// checks the input, saves, and closes the dialog itself with accept() once the save went through,
// so a refused save leaves the dialog open with what was typed. "Cancel" and Escape ask before
// they throw changes away.
class FormDialog : public GuardedDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, const QString& submitText, QWidget* parent = nullptr);

    // Adds `field` under a small label, with `below` (a counter, say) under the field.
    void addField(const QString& label, QWidget* field, QWidget* below = nullptr);
    QPushButton* submitButton() const { return m_submit; }
    // While a save runs the purple button is disabled, so one press saves once.
    void setBusy(bool busy);

signals:
    void submitRequested();

private:
    QVBoxLayout* m_fields;
    QPushButton* m_submit;
};

// "n/max" under a line edit with a maximum length, kept up to date as the user types.
// Returns the counter label (objectName: the edit's objectName + "Counter").
QLabel* addCharacterCounter(QLineEdit* edit, QWidget* parent);

// objectNames shared by every form dialog.
namespace form_names {
inline constexpr const char* submit = "submitButton";
inline constexpr const char* cancel = "cancelButton";
inline constexpr const char* title = "dialogTitle";
} // namespace form_names
