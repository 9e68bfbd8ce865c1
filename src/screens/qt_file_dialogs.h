#pragma once

#include "platform/file_dialogs.h"

// The file dialogs of the desktop program: Qt's file dialog (the platform's own where there is
// one), opened window-modal over the active window and awaited, starting in the documents folder.
class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QString extension) override;
    QCoro::Task<std::optional<QString>> pickFile(QString title, QString extension) override;

    // Installs the Qt dialogs unless dialogs are installed already (tests install scripted ones).
    static void installIfNone();
};
