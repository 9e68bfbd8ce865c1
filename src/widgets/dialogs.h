#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <initializer_list>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The bold title row our dialogs open with (objectName "dialogTitle"), added to `column`; with an
// icon, the icon and the title take `color`.
QLabel* addDialogTitle(QDialog* dialog, QVBoxLayout* column, const QString& title, const QString& icon = {},
                       const QColor& color = {});

// A message of a dialog (objectName "dialogMessage"), shown as written (never as markup) and
// wrapped.
QLabel* dialogMessage(QWidget* dialog, const QString& message);

// A flat "Cancel" (or `text`) button for a dialog's button row.
QPushButton* cancelButton(QWidget* dialog, const QString& text = QStringLiteral("Cancel"));
// A button filled with `color` that answers Enter (the dialog's default).
QPushButton* filledButton(QWidget* dialog, const QString& text, const QString& objectName,
                          const QColor& color);
// The dialog's buttons, right-aligned in a row at the bottom of `column`.
void addButtonRow(QVBoxLayout* column, std::initializer_list<QPushButton*> buttons);

// Opens `dialog` window-modally and resolves with its result once it ends (Rejected when it is
// deleted while open, for example with its page); then deletes it later. Do not set
// WA_DeleteOnClose on it. Widgets of the dialog can still be read right after the await.
QCoro::Task<int> runDialog(QDialog* dialog);

// A confirmation: "Cancel" first, then one confirming button with a coloured background.
// Only the confirming button answers yes; closing the dialog any other way answers no. Enter
// answers with the default button: the confirming one, or "Cancel" for a destructive question.
struct ConfirmOptions {
    QString title;
    QString message;
    QString confirmText;
    QColor confirmColor;
    QString cancelText = QStringLiteral("Cancel");
    QString icon;         // optional leading symbol in the title row, e.g. "⚠"
    QColor iconColor;     // its colour
    bool dismissible = true; // whether Escape / clicking away closes it (as no)
    // Deletes, overwrites, erases or replaces something: "Cancel" is then the default answer, so
    // a stray Enter never destroys anything.
    bool destructive = false;
};
QCoro::Task<bool> confirmDialog(QWidget* parent, ConfirmOptions options);

// The outcome of a long operation: coloured icon and title, a scrolling message and "OK".
struct ResultOptions {
    QString title;
    QString message;
    QColor color;     // icon and title colour
    QString icon;     // e.g. "✔", "⚠", "✖"
};
QCoro::Task<> resultDialog(QWidget* parent, ResultOptions options);

// objectNames used on the dialogs, for tests and style sheets.
namespace dialog_names {
inline constexpr const char* confirm = "confirmDialog";
inline constexpr const char* confirmButton = "confirmButton";
inline constexpr const char* cancelButton = "cancelButton";
inline constexpr const char* result = "resultDialog";
inline constexpr const char* okButton = "okButton";
inline constexpr const char* title = "dialogTitle";
inline constexpr const char* message = "dialogMessage";
} // namespace dialog_names
