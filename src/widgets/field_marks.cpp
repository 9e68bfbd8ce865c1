/*
 * Marks a field as holding a problem by setting a dynamic property and its accessible description,
 * then repolishing it so that style rules on the property apply. The first mark also connects the
 * field's change signal to clear, once per field, through a second property.
 */
#include "widgets/field_marks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace field_marks {

namespace {

constexpr const char* kProblem = "problem";
constexpr const char* kWatched = "problemWatched";

// Style sheets read dynamic properties only when a widget is polished, so each change of the mark
// needs this unpolish and polish.
void repolish(QWidget* field)
{
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

// The first change of the field takes its mark away; connected once per field.
void clearOnChange(QWidget* field)
{
    if (field->property(kWatched).toBool())
        return;
    field->setProperty(kWatched, true);
    // The field is the connection's context, so the connection ends with the field.
    const auto drop = [field] { clear(field); };
    // Only these four kinds of widget clear themselves; any other keeps its mark until clear is
    // called.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        QObject::connect(edit, &QLineEdit::textChanged, field, drop);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        QObject::connect(box, &QPlainTextEdit::textChanged, field, drop);
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        QObject::connect(combo, &QComboBox::currentIndexChanged, field, drop);
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        QObject::connect(button, &QAbstractButton::clicked, field, drop);
}

} // namespace

void mark(QWidget* field, const QString& message, bool takeFocus)
{
    if (!field)
        return;
    clearOnChange(field);
    field->setProperty(kProblem, true);
    field->setAccessibleDescription(message);
    repolish(field);
    // Only a field that can take the focus is given it.
    if (takeFocus && field->isEnabled() && field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
}

void clear(QWidget* field)
{
    // An unmarked field is skipped, so the repolish does not run on every change of the text.
    if (!field || !isMarked(field))
        return;
    field->setProperty(kProblem, false);
    field->setAccessibleDescription(QString());
    repolish(field);
}

bool isMarked(const QWidget* field)
{
    return field && field->property(kProblem).toBool();
}

} // namespace field_marks
