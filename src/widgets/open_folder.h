#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Opens `folder` in the file manager. When none could, a dialog says so with the folder's path in
// text that can be selected and copied: "No file manager could open the folder. It is: PATH".
QCoro::Task<> openFolderOrSay(QWidget* from, QString folder);

namespace open_folder {
QString noFileManagerText(const QString& folder);
}
