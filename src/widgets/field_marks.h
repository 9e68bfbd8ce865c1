#pragma once

#include <QString>

class QWidget;

// The field a message is about: marked with a red frame (the theme's [problem="true"] rule) and
// given the focus, so the eye and the keyboard land where the fix goes. The mark goes as soon as
// the field is changed. The message is kept as the field's accessible description, so a screen
// reader says why the field is marked.
namespace field_marks {

// `takeFocus`: false where the field is marked as the user leaves it.
void mark(QWidget* field, const QString& message, bool takeFocus = true);
void clear(QWidget* field);
bool isMarked(const QWidget* field);

} // namespace field_marks
