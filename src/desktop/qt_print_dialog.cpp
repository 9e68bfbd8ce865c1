#include "desktop/qt_print_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

QCoro::Task<bool> QtPrintDialog::choose(QPrinter& printer, int pageCount)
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
    dlg->open();
    // Not deleted on close: the awaited signal arrives queued and needs the dialog alive.
    const int result = co_await qCoro(dlg.data(), &QDialog::finished);
    if (dlg)
        dlg->deleteLater();
    co_return result == QDialog::Accepted;
}
