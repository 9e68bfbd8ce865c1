#pragma once

#include "platform/share_or_save.h"

#include <QPointer>

class PageNavigator;

// The desktop's share-or-save: the report opens in a preview page over the current page, from
// which the user saves, prints or opens it in a PDF viewer. Resolves when the preview closes.
class DesktopShareOrSave : public ShareOrSave {
public:
    // Shows the previews on `navigator`'s page stack.
    explicit DesktopShareOrSave(PageNavigator& navigator);

    QCoro::Task<> handOff(FinishedPdf pdf) override;

private:
    QPointer<PageNavigator> m_navigator;
};
