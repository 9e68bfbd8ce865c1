/*
 * Builds the parts shared by the program's dialogs: the title row, a plain-text message, the
 * buttons and a right-aligned button row. runDialog opens a dialog, suspends the awaiting
 * coroutine until a DialogOutcome reports exactly once, then schedules the dialog's deletion.
 * confirmDialog and resultDialog assemble their dialogs from these parts and await runDialog. The
 * confirmation uses a Dialog subclass that, when it is not dismissible, ignores every reject
 * except the one its Cancel button makes.
 */
#include "widgets/dialogs.h"

#include "widgets/literal_text.h"
#include "widgets/theme.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

QLabel* addDialogTitle(QDialog* dlg, QVBoxLayout* col, const QString& title, const QString& icon, const QColor& color)
{
    auto* row = new QHBoxLayout;
    if (!icon.isEmpty()) {
        auto* i = new QLabel(icon, dlg);
        i->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(color.name()));
        row->addWidget(i);
    }
    // The title is plain text, so a title holding markup characters is shown as typed.
    auto* t = new QLabel(title, dlg);
    t->setObjectName(dialog_names::title);
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    QFont f = t->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    t->setFont(f);
    if (color.isValid() && !icon.isEmpty())
        t->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    row->addWidget(t, 1);
    col->addLayout(row);
    return t;
}

QLabel* dialogMessage(QWidget* dialog, const QString& message)
{
    auto* msg = new QLabel(message, dialog);
    msg->setObjectName(dialog_names::message);
    // Messages carry names, paths and failure texts; show them as written, never as markup.
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    return msg;
}

QPushButton* cancelButton(QWidget* dialog, const QString& text)
{
    auto* cancel = new QPushButton(literalText(text), dialog);
    cancel->setObjectName(dialog_names::cancelButton);
    cancel->setFlat(true);
    return cancel;
}

QPushButton* filledButton(QWidget* dialog, const QString& text, const QString& objectName,
                          const QColor& color)
{
    auto* button = new QPushButton(literalText(text), dialog);
    button->setObjectName(objectName);
    button->setStyleSheet(theme::filledButtonStyle(color));
    // Being the default makes Enter press this button; confirmDialog moves the default to Cancel
    // for a destructive question.
    button->setDefault(true);
    return button;
}

void addButtonRow(QVBoxLayout* column, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    column->addLayout(row);
}

namespace {

// A dialog that ignores Escape when it must not be dismissed.
class Dialog : public QDialog {
public:
    Dialog(QWidget* parent, bool dismissible) : QDialog(parent), m_dismissible(dismissible) {}
    // Escape and closing the window both end up in reject. When the dialog is not dismissible,
    // they do nothing unless closeAsNo is running.
    void reject() override
    {
        if (m_dismissible || m_closing)
            QDialog::reject();
    }
    void closeAsNo()
    {
        // The flag lets the Cancel button end even a dialog that cannot be dismissed.
        m_closing = true;
        QDialog::reject();
    }

private:
    bool m_dismissible;
    bool m_closing = false;
};

// Tells once how a dialog ended: its result, or Rejected when it was deleted while still open
// (with the page it belongs to), so the coroutine awaiting it always resumes.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    explicit DialogOutcome(QDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogOutcome::report);
        // A dialog that finished and is later deleted by runDialog sends both signals; m_reported
        // turns the second one into nothing.
        connect(dialog, &QObject::destroyed, this, [this] { report(QDialog::Rejected); });
    }

signals:
    void done(int result);

private:
    void report(int result)
    {
        if (m_reported)
            return;
        m_reported = true;
        emit done(result);
    }
    bool m_reported = false;
};

} // namespace

// The dialog must not be deleted on close: that would drop the queued result before the
// awaiting coroutine saw it.
QCoro::Task<int> runDialog(QDialog* dialog)
{
    // The outcome lives in the coroutine frame without a parent, so it lasts exactly as long as
    // the await needs it.
    DialogOutcome outcome(dialog);
    // When the dialog was destroyed while open, the guard is null afterwards and nothing is
    // deleted twice.
    QPointer<QDialog> guard(dialog);
    // open() shows the dialog window-modally and returns at once; the result arrives through done.
    dialog->open();
    const int result = co_await qCoro(&outcome, &DialogOutcome::done);
    if (guard)
        guard->deleteLater();
    co_return result;
}

QCoro::Task<bool> confirmDialog(QWidget* parent, ConfirmOptions o)
{
    QPointer<Dialog> dlg = new Dialog(parent, o.dismissible);
    dlg->setObjectName(dialog_names::confirm);
    dlg->setWindowTitle(o.title);
    auto* col = new QVBoxLayout(dlg);
    addDialogTitle(dlg, col, o.title, o.icon, o.iconColor);
    auto* msg = dialogMessage(dlg, o.message);
    msg->setMinimumWidth(360);
    col->addWidget(msg);
    auto* cancel = cancelButton(dlg, o.cancelText);
    auto* ok = filledButton(dlg, o.confirmText, QString::fromLatin1(dialog_names::confirmButton),
                            o.confirmColor.isValid() ? o.confirmColor : theme::primary);
    addButtonRow(col, {cancel, ok});
    // Enter answers with the default button, Escape with "Cancel".
    QPushButton* byDefault = o.destructive ? cancel : ok;
    QPushButton* other = o.destructive ? ok : cancel;
    other->setDefault(false);
    // With auto-default off, the other button does not become the default when it takes the focus,
    // so Enter keeps answering with byDefault.
    other->setAutoDefault(false);
    byDefault->setAutoDefault(true);
    byDefault->setDefault(true);
    byDefault->setFocus();
    // The connection's context is the dialog, so the lambda cannot run after the dialog is gone.
    QObject::connect(cancel, &QPushButton::clicked, dlg, [d = dlg.data()] { d->closeAsNo(); });
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    const int result = co_await runDialog(dlg);
    // Only OK gives Accepted. Cancel, Escape, closing the window or deleting the dialog all give
    // false.
    co_return result == QDialog::Accepted;
}

QCoro::Task<> resultDialog(QWidget* parent, ResultOptions o)
{
    QPointer<QDialog> dlg = new QDialog(parent);
    dlg->setObjectName(dialog_names::result);
    dlg->setWindowTitle(o.title);
    auto* col = new QVBoxLayout(dlg);
    addDialogTitle(dlg, col, o.title, o.icon, o.color);
    auto* msg = dialogMessage(dlg, o.message);
    msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    msg->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea(dlg);
    scroll->setWidget(msg);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Sized to the message: as wide as its longest line (420 to 640), as tall as it needs up to
    // 400; beyond that it scrolls.
    const QFontMetrics fm(msg->font());
    int widest = 0;
    for (const QString& line : o.message.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // For example, a widest line of 300 pixels gives 308, which is raised to 420; a widest line of
    // 700 is cut to 640.
    const int width = std::clamp(widest + 8, 420, 640);
    msg->setMinimumWidth(width);
    scroll->setMinimumWidth(width + scroll->verticalScrollBar()->sizeHint().width());
    // The height is that of the text wrapped at this width, plus 4, up to 400; a longer message
    // scrolls.
    scroll->setMinimumHeight(std::min(msg->heightForWidth(width) + 4, 400));
    scroll->setMaximumHeight(400);
    col->addWidget(scroll, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    ok->setObjectName(dialog_names::okButton);
    ok->setDefault(true);
    addButtonRow(col, {ok});
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    // The result is ignored because OK and any other close both just end the dialog.
    co_await runDialog(dlg);
}

#include "dialogs.moc"
