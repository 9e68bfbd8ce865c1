#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

// Hands a file or folder to the desktop (the PDF viewer, the file manager). Replaceable for tests,
// which must never start another program.
class DesktopOpener {
public:
    using Opener = std::function<bool(const QString& localPath)>;
    // True when the desktop accepted the path; false when nothing could open it.
    static bool open(const QString& localPath);
    // Opens a folder in the file manager. False when none could: no opener at all, or the
    // desktop's opener (xdg-open) gave up within a few seconds, as it does when no file manager
    // is installed.
    static QCoro::Task<bool> openFolder(QString folder);
    static void setOpener(Opener opener); // empty Opener = the desktop's
};
