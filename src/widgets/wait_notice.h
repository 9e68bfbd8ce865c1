#pragma once

#include <QFuture>
#include <QString>

// Waits for `work` with the event loop running. When it takes longer than `delayMs`, a small
// window (objectName "waitNotice") shows `text` until the work ends. For work that must finish
// before the program exits, after its window has closed.
void waitWithNotice(QFuture<void> work, const QString& text, int delayMs = 500);
