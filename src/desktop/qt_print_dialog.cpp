#include "desktop/qt_print_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

QCoro::Task<bool> QtPrintDialog::choose(QPrinter& printer, int pageCount, QString suggestedFile)
{
    QPointer<QPrintDialog> dlg = new QPrintDialog(&printer, QApplication::activeWindow());
    dlg->setObjectName(QStringLiteral("printDialog"));
    dlg->setWindowTitle(QStringLiteral("Print Report"));
    dlg->setMinMax(1, pageCount);
    dlg->setFromTo(1, pageCount);
    dlg->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg->setOption(QAbstractPrintDialog::PrintToFile, true);
    dlg->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dlg->setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // "Print to File" writes where the report's own name says, in the documents folder, not in
    // the home folder under the window's title. The field is set rather than the printer's output
    // file, which would make "Print to File" the chosen printer.
    if (auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename")); file && !suggestedFile.isEmpty())
        file->setText(QDir::toNativeSeparators(suggestedFile));
    dlg->resize(dlg->sizeHint().expandedTo(QSize(700, 0)));
    dlg->open();
    // Not deleted on close: the awaited signal arrives queued and needs the dialog alive.
    const int result = co_await qCoro(dlg.data(), &QDialog::finished);
    if (dlg)
        dlg->deleteLater();
    co_return result == QDialog::Accepted;
}
