#pragma once

#include <QString>

class PreferencesStore;

// Where the file dialogs start. Each kind of file (by its extension: "xlsx" backups, "pdf"
// reports) starts in the folder last used for it, kept in the preferences under the
// "file_dialogs" group, apart from the settings of the books; the first time, or when that
// folder is gone, in the documents folder, which is created when missing so that a suggested
// file name can be saved there as it is.
class DialogFolders {
public:
    explicit DialogFolders(PreferencesStore& preferences) : m_preferences(preferences) {}

    // The folder to open the dialog in for files ending in `extension` (no dot).
    QString startFolder(const QString& extension) const;
    // Remembers the folder of `chosenFile` for that kind of file. A failed write is not worth
    // bothering the user about: the next dialog then starts in the documents folder again.
    void remember(const QString& extension, const QString& chosenFile);

    // The preference key of a kind of file, e.g. "file_dialogs/pdf_folder".
    static QString key(const QString& extension);

private:
    PreferencesStore& m_preferences;
};
