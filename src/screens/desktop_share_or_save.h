#pragma once

#include "platform/share_or_save.h"

// The desktop's share-or-save: a save dialog in the documents folder with the report's file
// name; the PDF is written there atomically and then opened in the default PDF viewer.
class DesktopShareOrSave : public ShareOrSave {
public:
    QCoro::Task<> handOff(FinishedPdf pdf) override;

    // Installs the desktop facility unless another one (a test's) is installed already.
    static void installIfNone();
};
