/*
 * Builds the add and edit dialog: a title, a column of labelled fields, then a Cancel and a submit
 * button. The submit button only emits submitRequested. addField appends fields in call order to
 * m_fields, which sits between the title and the button row. Change tracking and the discard
 * question come from GuardedDialog. addCharacterCounter attaches a live "n/max" label to a line
 * edit.
 */
#include "widgets/form_dialog.h"

#include "widgets/dialogs.h"
#include "widgets/literal_text.h"
#include "widgets/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FormDialog::FormDialog(const QString& title, const QString& submitText, QWidget* parent)
    : GuardedDialog(parent) {
    setWindowTitle(title);
    // The dialog deletes itself once closed, so callers must not use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(14);
    addDialogTitle(this, col, title);
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(12);
    col->addLayout(m_fields);

    auto* cancel = cancelButton(this);
    // Keeps Cancel from becoming the default button when it takes the focus.
    cancel->setAutoDefault(false);
    m_submit = filledButton(this, submitText, QString::fromLatin1(form_names::submit), theme::deepPurple);
    addButtonRow(col, {cancel, m_submit});
    // reject() is GuardedDialog's override, which asks before throwing changes away.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &FormDialog::submitRequested);
}

void FormDialog::addField(const QString& label, QWidget* field, QWidget* below) {
    auto* box = new QVBoxLayout;
    box->setSpacing(3);
    // The caption has a buddy, which turns a single "&" into a shortcut marker; literalText keeps
    // it visible.
    auto* caption = new QLabel(literalText(label), this);
    // The caption's objectName is derived from the field's, so the field should be named before it
    // is added.
    caption->setObjectName(field->objectName() + QStringLiteral("Label"));
    caption->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    caption->setBuddy(field);
    box->addWidget(caption);
    field->setParent(this);
    box->addWidget(field);
    if (below) {
        below->setParent(this);
        box->addWidget(below);
    }
    m_fields->addLayout(box);
}

void FormDialog::setBusy(bool busy) {
    m_submit->setEnabled(!busy);
}

QLabel* addCharacterCounter(QLineEdit* edit, QWidget* parent) {
    auto* counter = new QLabel(parent);
    counter->setObjectName(edit->objectName() + QStringLiteral("Counter"));
    counter->setAlignment(Qt::AlignRight);
    counter->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
    auto update = [edit, counter] {
        counter->setText(QStringLiteral("%1/%2").arg(edit->text().size()).arg(edit->maxLength()));
    };
    // The counter is the connection's context, so the connection ends when the counter is
    // destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, counter, update);
    // Sets the first text before any typing: "abc" with a maximum of 40 reads "3/40".
    update();
    return counter;
}
