#pragma once

#include "platform/dialog_folders.h"
#include "platform/file_dialogs.h"

#include <QFileDialog>

class PreferencesStore;

// The file dialogs of the desktop program: Qt's file dialog (the platform's own where there is
// one), opened window-modal over the active window and awaited. Each starts in the folder last
// used for its kind of file, else in the documents folder (see DialogFolders).
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(PreferencesStore& preferences) : m_folders(preferences) {}

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QString extension) override;
    QCoro::Task<std::optional<QString>> pickFile(QString title, QString extension) override;

    // The dialog as it is about to open, not yet shown: in `folder`, filtered to `extension`,
    // with `suggestedName` filled in for a save and no name at all for an open.
    static QFileDialog* prepare(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                                const QString& folder, const QString& suggestedName, const QString& extension);

private:
    QCoro::Task<std::optional<QString>> run(QFileDialog::AcceptMode mode, QString title, QString suggestedName,
                                            QString extension);

    DialogFolders m_folders;
};
