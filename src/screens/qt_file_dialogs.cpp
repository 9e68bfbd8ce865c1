/*
 * Implements FileDialogs with a QFileDialog that is opened without blocking through open() and
 * then awaited on its finished signal. saveFile and pickFile share runDialog and differ only in
 * accept mode, file mode and suggested name. installIfNone registers one static instance, and only
 * when no dialogs are set.
 */
#include "screens/qt_file_dialogs.h"

#include "platform/documents_folder.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace {

QCoro::Task<std::optional<QString>> runDialog(QFileDialog::AcceptMode mode, QString title, QString suggestedName,
                                              QString extension)
{
    const QString folder = DocumentsFolder::path().value_or(QDir::homePath());
    // The dialog is held in a QPointer because its parent window may delete it while it is
    // awaited. Every later use checks dlg first.
    QPointer<QFileDialog> dlg = new QFileDialog(QApplication::activeWindow(), title, folder);
    dlg->setAcceptMode(mode);
    // Saving accepts a file name that does not exist yet; opening requires an existing file.
    dlg->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg->setNameFilter(QStringLiteral("Excel workbook (*.%1)").arg(extension));
    if (!suggestedName.isEmpty())
        dlg->selectFile(QDir(folder).filePath(suggestedName));
    dlg->open();
    auto finished = qCoro(dlg.data(), &QDialog::finished);
    const int result = co_await finished;
    std::optional<QString> chosen;
    // A rejected dialog, a destroyed dialog or an empty selection all give nullopt.
    if (dlg && result == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
        chosen = dlg->selectedFiles().constFirst();
    if (dlg)
        dlg->deleteLater();
    co_return chosen;
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName, QString extension)
{
    return runDialog(QFileDialog::AcceptSave, std::move(title), std::move(suggestedName), std::move(extension));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFile(QString title, QString extension)
{
    return runDialog(QFileDialog::AcceptOpen, std::move(title), QString(), std::move(extension));
}

void QtFileDialogs::installIfNone()
{
    static QtFileDialogs dialogs;
    if (!FileDialogs::current())
        FileDialogs::setCurrent(&dialogs);
}
