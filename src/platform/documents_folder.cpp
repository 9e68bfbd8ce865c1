/*
 * Resolves the documents folder through the installed Finder or, when none is set, through
 * QStandardPaths.
 */
#include "platform/documents_folder.h"

#include <QStandardPaths>

namespace {
DocumentsFolder::Finder g_finder;
}

std::optional<QString> DocumentsFolder::path()
{
    if (g_finder)
        return g_finder();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location from Qt means there is no such folder.
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

void DocumentsFolder::setFinder(Finder finder) { g_finder = std::move(finder); }
