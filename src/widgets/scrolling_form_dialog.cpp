/*
 * Builds the frame of a long form dialog: a title, a scroll area around a fixed-width content
 * column that the subclass fills, and a Cancel and submit row added last. The constructor lays out
 * the title and the scroll area; the subclass then adds its fields to column(), may change the
 * width, and calls addButtons() once, which puts the content into the scroll area, sizes it and
 * adds the buttons below it. setBusy() has an effect only after addButtons().
 */
#include "widgets/scrolling_form_dialog.h"

#include "widgets/dialogs.h"
#include "widgets/literal_text.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

ScrollingFormDialog::ScrollingFormDialog(const QString& objectName, const QString& title, QWidget* parent)
    : GuardedDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    addDialogTitle(this, outer, title);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scrolling frame is no stop of its own for the keyboard; its fields are.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The content has no parent until addButtons() hands it to the scroll area.
    m_content = new QWidget;
    m_content->setFixedWidth(520);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    outer->addWidget(m_scroll, 1);
}

void ScrollingFormDialog::setContentWidth(int width)
{
    m_content->setFixedWidth(width);
}

QPushButton* ScrollingFormDialog::addButtons(const QString& submitText, const QString& submitObjectName)
{
    // The trailing stretch keeps the fields at the top when the area is taller than they are.
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    // The content's width is read here, so setContentWidth() must come before this call; 24 pixels
    // are left beyond it.
    m_scroll->setMinimumWidth(m_content->width() + 24);
    // The content has a fixed width; a long form scrolls down, never sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A form whose hint is 300 pixels tall gets 308; one of 900 is capped at 560 and scrolls.
    m_scroll->setMinimumHeight(std::min(m_content->sizeHint().height() + 8, 560));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    m_submit = new QPushButton(literalText(submitText), this);
    m_submit->setObjectName(submitObjectName);
    m_submit->setStyleSheet(theme::filledButtonStyle(theme::deepPurple));
    // Enter in a field saves; it must never pick "Cancel" and throw the input away.
    cancel->setAutoDefault(false);
    m_submit->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    // The dialog's layout is the QVBoxLayout made in the constructor, so the buttons go below the
    // scroll area.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return m_submit;
}

void ScrollingFormDialog::setBusy(bool busy)
{
    // Before addButtons() there is no button to disable.
    if (m_submit)
        m_submit->setEnabled(!busy);
}

void ScrollingFormDialog::finish()
{
    accept();
}

QLineEdit* ScrollingFormDialog::lineField(QWidget* parent, const QString& objectName, const QString& label,
                                          const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    e->setPlaceholderText(label);
    e->setToolTip(label);
    return e;
}

QWidget* ScrollingFormDialog::labelled(QWidget* parent, const QString& label, QWidget* input)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* l = new QLabel(label, box);
    l->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    // The label names its field for a screen reader.
    l->setBuddy(input);
    col->addWidget(l);
    col->addWidget(input);
    return box;
}

std::optional<QString> ScrollingFormDialog::trimmedOrNone(const QString& text)
{
    const QString t = text.trimmed();
    // "  " and an empty text give nothing; " a b " gives "a b".
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
