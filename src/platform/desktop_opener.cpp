#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
DesktopOpener::Opener& customOpener()
{
    static DesktopOpener::Opener opener;
    return opener;
}
} // namespace

bool DesktopOpener::open(const QString& localPath)
{
    if (customOpener())
        return customOpener()(localPath);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(localPath));
}

void DesktopOpener::setOpener(Opener opener) { customOpener() = std::move(opener); }
