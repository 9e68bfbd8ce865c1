#pragma once

#include <QString>
#include <functional>

// Hands a file or folder to the desktop (the PDF viewer, the file manager). Replaceable for tests,
// which must never start another program.
class DesktopOpener {
public:
    using Opener = std::function<bool(const QString& localPath)>;
    // True when the desktop accepted the path; false when nothing could open it.
    static bool open(const QString& localPath);
    static void setOpener(Opener opener); // empty Opener = the desktop's
};
