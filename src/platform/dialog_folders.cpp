/*
 * Chooses and remembers file dialog start folders, one preference per lower-cased extension. The
 * fallback order is the remembered folder, then the documents folder, then home.
 */
#include "platform/dialog_folders.h"

#include "platform/documents_folder.h"
#include "platform/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

QString DialogFolders::key(const QString& extension)
{
    return QStringLiteral("file_dialogs/%1_folder").arg(extension.toLower());
}

QString DialogFolders::startFolder(const QString& extension) const
{
    // A remembered value counts only when it is non-empty and still names a directory; otherwise
    // the documents folder is tried.
    if (const auto last = m_preferences.get(key(extension)); last && !last->isEmpty() && QFileInfo(*last).isDir())
        return *last;
    // mkpath creates the documents folder when it is missing; if that fails, the home folder is
    // used instead.
    if (const auto documents = DocumentsFolder::path(); documents && QDir().mkpath(*documents))
        return QDir(*documents).absolutePath();
    return QDir::homePath();
}

void DialogFolders::remember(const QString& extension, const QString& chosenFile)
{
    const QString folder = QFileInfo(chosenFile).absolutePath();
    if (folder.isEmpty())
        return;
    // Only std::runtime_error is swallowed here.
    try {
        m_preferences.set(key(extension), folder);
    } catch (const std::runtime_error&) {
    }
}
