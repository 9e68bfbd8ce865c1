/*
 * Opens a folder through DesktopOpener and, when that reports failure, shows a warning dialog
 * carrying the folder's path.
 */
#include "widgets/open_folder.h"

#include "platform/desktop_opener.h"
#include "widgets/dialogs.h"
#include "widgets/theme.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace open_folder {

QString noFileManagerText(const QString& folder)
{
    // toNativeSeparators writes the path as the platform does, with backslashes on Windows.
    return QStringLiteral("No file manager could open the folder. It is: %1")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace open_folder

QCoro::Task<> openFolderOrSay(QWidget* from, QString folder)
{
    // `from` may be destroyed while the open is awaited; the QPointer then reads null and no
    // dialog is shown.
    QPointer<QWidget> host(from);
    auto opening = DesktopOpener::openFolder(folder);
    const bool opened = co_await opening;
    if (opened || !host)
        co_return;
    ResultOptions o;
    o.title = QStringLiteral("Open Folder");
    o.message = open_folder::noFileManagerText(folder);
    o.color = theme::orange;
    o.icon = QStringLiteral("⚠");
    co_await resultDialog(host, o);
}
