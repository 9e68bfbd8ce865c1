/*
 * Prints a report PDF through a QPrinter and guards printing to a file. pagesToPrint turns the
 * dialog's range, page order, copy and collate choices into a list of 0-based page indices.
 * printPdf fixes the orientation from the first chosen page, the full-page mode and a bounded
 * resolution before painting starts. It then renders each page to an image and paints it centred,
 * calling progress before each page. PrintToFile::redirect points the printer at a temporary file
 * beside the target. finish moves that file into place, and the destructor gives the printer back
 * its target name.
 */
#include "screens/report_printing.h"

#include "platform/durable_files.h"
#include "platform/protected_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryFile>
#include <algorithm>
#include <stdexcept>

namespace {

// A page is rendered whole, so the resolution is bounded: A4 at 600 dpi is 140 MB of pixels.
int printResolution(const QPrinter& printer)
{
    // For example, a printer reporting 1200 dpi gets 600 on paper and 300 to a PDF file, and one
    // reporting 50 gets 72.
    const int cap = printer.outputFormat() == QPrinter::PdfFormat ? 300 : 600;
    return std::clamp(printer.resolution(), 72, cap);
}

// The scale is the smaller of the width and height ratios, so the whole page fits. For example, a
// 595 by 842 point page on a 4960 by 7016 pixel sheet gives ratios 8.336 and 8.333. That picks
// 8.333, which yields a 4958 by 7016 image at origin (1, 0).
void printPage(QPdfDocument& document, int page, QPrinter& printer, QPainter& painter)
{
    const QSizeF points = document.pagePointSize(page);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // An unsized page or sheet is skipped blank rather than divided by.
    if (points.isEmpty() || paper.isEmpty())
        return;
    const qreal scale = std::min(paper.width() / points.width(), paper.height() / points.height());
    const QSize size(qRound(points.width() * scale), qRound(points.height() * scale));
    const QPoint origin(qRound((paper.width() - size.width()) / 2),
                        qRound((paper.height() - size.height()) / 2));
    // The page is rendered at its final pixel size, so each image pixel lands on one device pixel.
    // The painter works in device pixels from the paper's corner because full-page mode is on.
    const QImage image = document.render(page, size);
    if (image.isNull())
        throw std::runtime_error(
            QStringLiteral("Page %1 could not be rendered.").arg(page + 1).toStdString());
    painter.drawImage(origin, image);
}

} // namespace

// For example, pages 2 to 3 of 5 in last-first order give [2,1]. On a printer that cannot make 2
// copies itself, that becomes [2,1,2,1] collated and [2,2,1,1] uncollated. A printer that makes
// copies itself gets the list once.
std::vector<int> pagesToPrint(const QPrinter& printer, int pageCount)
{
    std::vector<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    // Every print range other than a page range, and a page range with no ranges given, prints all
    // pages.
    const bool all = printer.printRange() != QPrinter::PageRange || ranges.isEmpty();
    for (int p = 1; p <= pageCount; ++p)
        if (all || ranges.contains(p))
            pages.push_back(p - 1);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (copies == 1)
        return pages;
    std::vector<int> out;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            out.insert(out.end(), pages.begin(), pages.end());
    } else {
        for (int p : pages)
            out.insert(out.end(), size_t(copies), p);
    }
    return out;
}

PrintOutcome printPdf(QPdfDocument& document, QPrinter& printer,
                      const std::function<bool(int, int)>& progress)
{
    const std::vector<int> pages = pagesToPrint(printer, document.pageCount());
    // This happens when the ranges miss every page or the document has no pages.
    if (pages.empty())
        throw std::runtime_error("None of the chosen pages is in the report.");
    const QSizeF first = document.pagePointSize(pages.front());
    // One orientation holds for the whole job. A later page of the other shape is scaled down to
    // fit.
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    printer.setFullPage(true);
    // Resolution and full-page mode must be set before painter.begin(), because the printer's
    // device metrics are fixed once painting starts.
    printer.setResolution(printResolution(printer));

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        // progress(i, total) runs before page i, and a false return aborts the job.
        if (!progress(i, total)) {
            printer.abort();
            painter.end();
            // A cancelled print to a file leaves nothing half-written behind.
            if (printer.outputFormat() == QPrinter::PdfFormat &&
                !printer.outputFileName().isEmpty())
                QFile::remove(printer.outputFileName());
            return PrintOutcome::Cancelled;
        }
        // A new sheet is started between pages, never before the first one.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw std::runtime_error("The printer stopped before the last page.");
        }
        printPage(document, pages[size_t(i)], printer, painter);
    }
    // The final call reports completion; its return value no longer matters.
    progress(total, total);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw std::runtime_error("The printer reported an error.");
    return PrintOutcome::Printed;
}

std::unique_ptr<PrintToFile> PrintToFile::redirect(QPrinter& printer)
{
    const QString target = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty())
        return nullptr;
    ProtectedFiles::checkOutput(target);
    const QFileInfo info(target);
    auto temp = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(
        QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!temp->open())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, temp->errorString()).toStdString());
    // The file is created and then closed, so the printer can open it by name. The QTemporaryFile
    // object keeps the name and removes the file when destroyed unless finish() has run.
    temp->close();
    printer.setOutputFileName(temp->fileName());
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<PrintToFile>(
        new PrintToFile(printer, info.absoluteFilePath(), std::move(temp)));
}

PrintToFile::PrintToFile(QPrinter& printer, QString target, std::unique_ptr<QTemporaryFile> temp)
    : m_printer(printer)
    , m_target(std::move(target))
    , m_temp(std::move(temp))
{
}

// The destructor body runs before m_temp is destroyed. The printer gets its user-chosen name back,
// and an unfinished temporary file is then removed.
PrintToFile::~PrintToFile()
{
    m_printer.setOutputFileName(m_target);
}

// The file keeps an existing target's permissions, or else gets owner read and write with read for
// group and others. Auto-removal is switched off only after the replacement succeeds, so a throw
// from replaceFileDurably still lets the temporary file be cleaned up.
void PrintToFile::finish()
{
    m_temp->setPermissions(QFileInfo::exists(m_target) ? QFile::permissions(m_target)
                                                       : QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ReadGroup | QFile::ReadOther);
    replaceFileDurably(m_temp->fileName(), m_target);
    m_temp->setAutoRemove(false);
}
