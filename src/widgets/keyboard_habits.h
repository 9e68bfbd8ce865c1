#pragma once

class QApplication;

// Habits of the keyboard the whole program shares, installed once on the application: Enter (or
// Return) on a focused push button or tool button presses that button, as Space does. In a dialog
// it is the focused button that answers, never the dialog's default one behind it.
void installKeyboardHabits(QApplication& app);
