#include "desktop/qt_file_dialogs.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

namespace {

QString nameFilter(const QString& extension)
{
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("PDF documents (*.pdf)");
    if (extension == QLatin1String("xlsx"))
        return QStringLiteral("Excel workbook (*.xlsx)");
    return QStringLiteral("*.%1").arg(extension);
}

} // namespace

QFileDialog* QtFileDialogs::prepare(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                                    const QString& folder, const QString& suggestedName, const QString& extension)
{
    // The folder goes to setDirectory, never to the constructor: a folder given there that does
    // not exist is taken for a file name and shows up in the name field.
    auto* dlg = new QFileDialog(parent, title);
    dlg->setAcceptMode(mode);
    dlg->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg->setNameFilter(nameFilter(extension));
    dlg->setDefaultSuffix(extension);
    dlg->setDirectory(folder);
    if (mode == QFileDialog::AcceptSave && !suggestedName.isEmpty())
        dlg->selectFile(suggestedName);
    // Names, sizes, kinds and dates readable at once: the details, each column as wide as what it
    // shows, in a dialog of at least 900 by 600 (as far as the screen allows).
    dlg->setViewMode(QFileDialog::Detail);
    if (auto* details = dlg->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    QSize size = dlg->sizeHint().expandedTo(QSize(900, 600));
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    dlg->resize(size);
    return dlg;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::run(QFileDialog::AcceptMode mode, QString title,
                                                       QString suggestedName, QString extension)
{
    QPointer<QFileDialog> dlg = prepare(QApplication::activeWindow(), mode, title, m_folders.startFolder(extension),
                                        suggestedName, extension);
    dlg->open();
    auto finished = qCoro(dlg.data(), &QDialog::finished);
    const int result = co_await finished;
    std::optional<QString> chosen;
    if (dlg && result == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
        chosen = dlg->selectedFiles().constFirst();
    if (dlg)
        dlg->deleteLater();
    if (chosen)
        m_folders.remember(extension, *chosen);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName, QString extension)
{
    return run(QFileDialog::AcceptSave, std::move(title), std::move(suggestedName), std::move(extension));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFile(QString title, QString extension)
{
    return run(QFileDialog::AcceptOpen, std::move(title), QString(), std::move(extension));
}
