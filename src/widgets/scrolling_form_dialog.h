#pragma once

#include "widgets/guarded_dialog.h"

#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The registers' longer forms (a donor, a voucher being corrected): a bold title, a scrolling
// column of labelled fields, then "Cancel" and one dark purple button. Enter saves like the purple
// button. The form closes by the screen once a save went through (finish()); "Cancel", Escape and
// the window's close button ask before they throw changes away, so typed details are never lost to
// a stray key or a refused save.
class ScrollingFormDialog : public GuardedDialog {
    Q_OBJECT
public:
    // Disables the purple button while a save runs, so a double click saves once.
    void setBusy(bool busy);
    // Closes the form as accepted, after a successful save.
    void finish();

protected:
    ScrollingFormDialog(const QString& objectName, const QString& title, QWidget* parent);

    // The fields' width (520 unless a form needs more); call before addButtons().
    void setContentWidth(int width);
    // Where the fields go, top to bottom.
    QWidget* content() const { return m_content; }
    QVBoxLayout* column() const { return m_column; }
    // Call once the fields are in: sizes the scrolling part and adds the buttons. Returns the
    // purple button; connect its clicked() to the form's request.
    QPushButton* addButtons(const QString& submitText, const QString& submitObjectName);

    // A one-line field with its label as placeholder and tooltip.
    static QLineEdit* lineField(QWidget* parent, const QString& objectName, const QString& label, const QString& text);
    // A field with its label above it, as one column.
    static QWidget* labelled(QWidget* parent, const QString& label, QWidget* input);
    // Trimmed text, or none when nothing is left (stored as NULL).
    static std::optional<QString> trimmedOrNone(const QString& text);

private:
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QPushButton* m_submit = nullptr;
};
