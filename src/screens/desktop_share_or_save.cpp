#include "screens/desktop_share_or_save.h"

#include "platform/documents_folder.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

QCoro::Task<> DesktopShareOrSave::handOff(FinishedPdf pdf) {
    const QString folder = DocumentsFolder::path().value_or(QDir::homePath());
    QPointer<QFileDialog> dlg = new QFileDialog(
        QApplication::activeWindow(), QStringLiteral("Save Report"),
        QDir(folder).filePath(pdf.fileName()), QStringLiteral("PDF documents (*.pdf)"));
    dlg->setObjectName(QStringLiteral("saveReportDialog"));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setDefaultSuffix(QStringLiteral("pdf"));
    dlg->open();
    const int result = co_await qCoro(dlg.data(), &QDialog::finished);
    // Not deleted on close: the awaited signal arrives queued and needs the dialog alive.
    const QStringList chosen = dlg ? dlg->selectedFiles() : QStringList();
    if (dlg)
        dlg->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    const QString path = chosen.constFirst();
    pdf.saveTo(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShareOrSave::installIfNone() {
    static DesktopShareOrSave desktop;
    if (!ShareOrSave::installed())
        ShareOrSave::setCurrent(&desktop);
}
