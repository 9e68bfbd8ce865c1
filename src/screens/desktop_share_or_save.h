#pragma once

#include "platform/share_or_save.h"

#include <QPointer>

class PageNavigator;

// The desktop's share-or-save: the report opens in a preview page over the current page, from
// which the user saves, prints or opens it in a PDF viewer. Resolves when the preview closes.
class DesktopShareOrSave : public ShareOrSave {
public:
    QCoro::Task<> handOff(FinishedPdf pdf) override;

    // Installs the desktop facility, showing previews on `navigator`'s page stack, unless another
    // one (a test's) is installed already.
    static void installIfNone(PageNavigator& navigator);

private:
    QPointer<PageNavigator> m_navigator;
};
