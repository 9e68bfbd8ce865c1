/*
 * Shows a finished PDF in a scrolling multi-page view with zoom, page navigation and a page
 * counter, and from its app bar saves a copy, prints it or hands a temporary copy to an outside
 * viewer. The document is loaded once in the constructor and read by the view, the page counter
 * and printing alike. Saving and printing are coroutines that share one busy flag, and each ends
 * by emitting actionFinished unless the page was destroyed while it awaited. Pages are one-based
 * in the field and the shortcuts but zero-based in the view's page navigator.
 */
#include "desktop/report_preview_page.h"

#include "platform/desktop_opener.h"
#include "platform/documents_folder.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "desktop/report_printing.h"
#include "widgets/app_bar.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kErrorRed(0xF4, 0x43, 0x36);
// Each zoom step multiplies or divides by 1.25, and the result is held within 0.1 to 8.0: from
// 1.0, ten steps in reach about 9.31, which is clamped to 8.0.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kMinZoom = 0.1;
constexpr qreal kMaxZoom = 8.0;

// The PDF's own Title metadata wins; without it the file name minus its last suffix stands in, so
// "statement.final.pdf" gives "statement.final".
QString titleOf(const QPdfDocument& document, const FinishedPdf& pdf)
{
    const QString title = document.metaData(QPdfDocument::MetaDataField::Title).toString();
    return title.isEmpty() ? QFileInfo(pdf.fileName()).completeBaseName() : title;
}

QPushButton* toolButton(const QString& text, const char* name, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::NoFocus); // the keys belong to the pages
    return b;
}

} // namespace

// The title first comes from the file name, then the loaded document's title replaces it. The
// document must be loaded before buildToolbar, whose page validator reads pageCount(), and
// buildToolbar must create the page label before showCurrentPage() fills it.
ReportPreviewPage::ReportPreviewPage(FinishedPdf pdf, PageNavigator& navigator, QWidget* parent)
    : ScreenPage(navigator, QFileInfo(pdf.fileName()).completeBaseName(), parent)
    , m_pdf(std::move(pdf))
{
    setObjectName(QStringLiteral("reportPreviewPage"));
    m_document = new QPdfDocument(this);
    m_document->load(m_pdf.renderedPath());
    appBar()->setTitle(titleOf(*m_document, m_pdf));

    auto* save = appBar()->addTextAction(QStringLiteral("Save PDF…"), "savePdfButton");
    auto* print = appBar()->addTextAction(QStringLiteral("Print…"), "printButton");
    auto* open = appBar()->addTextAction(QStringLiteral("Open in PDF Viewer"), "openViewerButton");
    // The app bar's actions, like the toolbar's buttons, leave keyboard focus on the view.
    for (auto* b : {save, print, open})
        b->setFocusPolicy(Qt::NoFocus);
    connect(save, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(open, &QPushButton::clicked, this, &ReportPreviewPage::openInViewer);

    auto* col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildToolbar());
    m_view = new QPdfView(body());
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setAccessibleName(QStringLiteral("Report"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setDocumentMargins(QMargins(16, 16, 16, 16));
    m_view->setStyleSheet(QStringLiteral("QPdfView { background: #9E9E9E; }"));
    m_view->setDocument(m_document);
    col->addWidget(m_view, 1);
    // Scrolling or jumping in the view keeps the "Page n of m" label current.
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &ReportPreviewPage::showCurrentPage);
    addShortcuts();
    showCurrentPage();
    m_view->setFocus();
}

ReportPreviewPage::~ReportPreviewPage()
{
    // The view and the document let go of the temporary file before it is removed.
    m_view->setDocument(nullptr);
    m_document->close();
}

QWidget* ReportPreviewPage::buildToolbar()
{
    auto* bar = new QWidget(body());
    bar->setObjectName(QStringLiteral("previewToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#previewToolbar { background: #F3E5F5; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    auto* out = toolButton(QStringLiteral("−"), "zoomOutButton", QStringLiteral("Zoom out"), bar);
    auto* in = toolButton(QStringLiteral("+"), "zoomInButton", QStringLiteral("Zoom in"), bar);
    auto* fit = toolButton(QStringLiteral("Fit Width"), "fitWidthButton",
                           QStringLiteral("Fit the page to the width"), bar);
    connect(out, &QPushButton::clicked, this, &ReportPreviewPage::zoomOut);
    connect(in, &QPushButton::clicked, this, &ReportPreviewPage::zoomIn);
    connect(fit, &QPushButton::clicked, this, &ReportPreviewPage::fitWidth);
    row->addWidget(out);
    row->addWidget(in);
    row->addWidget(fit);
    row->addStretch(1);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    row->addWidget(m_pageLabel);
    row->addSpacing(16);
    auto* goTo = new QLabel(QStringLiteral("Go to page:"), bar);
    row->addWidget(goTo);
    m_pageField = new QLineEdit(bar);
    goTo->setBuddy(m_pageField);
    m_pageField->setObjectName(QStringLiteral("pageField"));
    m_pageField->setFixedWidth(70);
    // The validator accepts 1 up to the page count, or only 1 for an empty document, so its range
    // is never inverted.
    m_pageField->setValidator(new QIntValidator(1, std::max(1, pageCount()), m_pageField));
    // Enter parses the field and lets goToPage clamp the number, then empties the field and gives
    // focus back to the view; text that does not parse is simply dropped.
    connect(m_pageField, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int page = m_pageField->text().trimmed().toInt(&ok);
        if (ok)
            goToPage(page);
        m_pageField->clear();
        m_view->setFocus();
    });
    row->addWidget(m_pageField);
    return bar;
}

void ReportPreviewPage::addShortcuts()
{
    const auto on = [this](const QKeySequence& keys, auto fn) {
        auto* s = new QShortcut(keys, this);
        // The keys act only while focus is inside this page, so they do not take keys from other
        // pages.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    // currentPage() is zero-based and goToPage() one-based: on the page shown as 4 (index 3), Page
    // Down asks for 5 (index 4) and Page Up for 3 (index 2).
    on(QKeySequence(Qt::Key_PageDown), [this] { goToPage(currentPage() + 2); });
    on(QKeySequence(Qt::Key_PageUp), [this] { goToPage(currentPage()); });
    on(QKeySequence(Qt::Key_Home), [this] { goToPage(1); });
    on(QKeySequence(Qt::Key_End), [this] { goToPage(pageCount()); });
    on(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomIn(); });
    // Ctrl+= zooms in as well, for keyboards where + needs Shift.
    on(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn(); });
    on(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut(); });
    // Escape closes the preview through its back arrow, as on every page.
}

int ReportPreviewPage::pageCount() const
{
    return m_document->pageCount();
}

int ReportPreviewPage::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

QString ReportPreviewPage::pageText() const
{
    // One is added because the navigator counts pages from zero.
    return QStringLiteral("Page %1 of %2").arg(currentPage() + 1).arg(pageCount());
}

void ReportPreviewPage::showCurrentPage()
{
    m_pageLabel->setText(pageText());
}

void ReportPreviewPage::goToPage(int page)
{
    // An empty document has no page to jump to, and clamping to the range 1..0 would be undefined.
    if (pageCount() == 0)
        return;
    // Numbers out of range go to the nearest end: in a 5-page report, 0 becomes index 0 and 99
    // becomes index 4.
    const int target = std::clamp(page, 1, pageCount()) - 1;
    m_view->pageNavigator()->jump(target, QPointF(), m_view->zoomFactor());
    showCurrentPage();
}

void ReportPreviewPage::setZoom(qreal factor)
{
    // Switching to Custom makes the explicit factor apply in place of fitting to the width.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(factor, kMinZoom, kMaxZoom));
}

void ReportPreviewPage::zoomIn()
{
    setZoom(m_view->zoomFactor() * kZoomStep);
}

void ReportPreviewPage::zoomOut()
{
    setZoom(m_view->zoomFactor() / kZoomStep);
}

void ReportPreviewPage::fitWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

QCoro::Task<> ReportPreviewPage::savePdf()
{
    // Only one save or print runs at a time; a click while busy does nothing.
    if (m_busy)
        co_return;
    m_busy = true;
    // The page may be closed while the dialog is open. self turns null then, and the coroutine
    // stops before touching members. The report is copied so that the write after the await does
    // not read a member.
    QPointer<ReportPreviewPage> self(this);
    const FinishedPdf pdf = m_pdf;
    std::optional<QString> chosen;
    QString failure;
    try {
        auto asking = FileDialogs::require().saveFile(QStringLiteral("Save Report"), pdf.fileName(),
                                                      QStringLiteral("pdf"));
        chosen = co_await std::move(asking);
        // A name typed without a suffix gets .pdf, so "report" is saved as "report.pdf", while
        // "report.v2" already has a suffix and is kept.
        if (chosen && QFileInfo(*chosen).suffix().isEmpty())
            *chosen += QStringLiteral(".pdf");
        if (chosen)
            pdf.saveTo(*chosen);
    } catch (const std::exception& e) {
        // A failure of either the dialog or the write ends up here and becomes one error snack.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_busy = false;
    // A cancelled dialog leaves chosen empty and shows no snack, yet still reports the action
    // finished.
    if (!failure.isEmpty())
        showSnack(this, QStringLiteral("Error saving the PDF: ") + failure, kErrorRed);
    else if (chosen)
        showSnack(this, QStringLiteral("Saved to ") + QDir::toNativeSeparators(*chosen),
                  theme::successGreen);
    emit actionFinished();
}

QCoro::Task<> ReportPreviewPage::print()
{
    if (m_busy)
        co_return;
    // Printing checks for an installed print dialog and reports its absence instead of failing.
    PrintDialog* dialog = PrintDialog::current();
    if (!dialog) {
        showSnack(this, QStringLiteral("Printing is not available here."), kErrorRed);
        emit actionFinished();
        co_return;
    }
    m_busy = true;
    QPointer<ReportPreviewPage> self(this);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(appBar()->title());
    // The whole document is the starting range, which the dialog may narrow.
    printer->setFromTo(1, pageCount());
    // The suggested "Print to File" path is the report's file name in the documents folder, or in
    // the home folder when there is none.
    const QString suggested =
        QDir(DocumentsFolder::path().value_or(QDir::homePath())).filePath(m_pdf.fileName());
    auto asking = dialog->choose(*printer, pageCount(), suggested);
    const bool chosen = co_await std::move(asking);
    // As in savePdf, a page closed while the dialog was open ends the coroutine silently.
    if (!self)
        co_return;
    m_busy = false;
    if (!chosen) {
        showSnack(this, QStringLiteral("Printing was cancelled."));
        emit actionFinished();
        co_return;
    }
    // Where a print to a file goes; the printer writes beside it first.
    const QString target =
        printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    std::unique_ptr<PrintToFile> toFile;
    // A failed redirect ends printing before anything is sent to the printer.
    try {
        toFile = PrintToFile::redirect(*printer);
    } catch (const std::exception& e) {
        showSnack(this, QStringLiteral("Printing failed: ") + QString::fromUtf8(e.what()),
                  kErrorRed);
        emit actionFinished();
        co_return;
    }
    m_busy = true;
    // The progress dialog is window-modal and appears only if printing lasts longer than 800 ms.
    QProgressDialog progress(QStringLiteral("Printing…"), QStringLiteral("Cancel"), 0, pageCount(),
                             this);
    progress.setObjectName(QStringLiteral("printProgress"));
    progress.setWindowTitle(QStringLiteral("Print Report"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(800);
    QString failure;
    PrintOutcome outcome = PrintOutcome::Cancelled;
    try {
        // The callback runs as pages are printed. It may raise the maximum, processes events so
        // that a Cancel click is seen, and returns false to stop printing.
        outcome = printPdf(*m_document, *printer, [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        // The redirected file is completed only for a print that finished, not for a cancelled
        // one.
        if (toFile && outcome == PrintOutcome::Printed)
            toFile->finish();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The progress dialog closes before the result snack appears.
    progress.reset();
    m_busy = false;
    // A failure is reported first, then a cancellation. A finished print to a printer has no
    // target and ends without a snack.
    if (!failure.isEmpty())
        showSnack(this, QStringLiteral("Printing failed: ") + failure, kErrorRed);
    else if (outcome == PrintOutcome::Cancelled)
        showSnack(this, QStringLiteral("Printing was cancelled."));
    else if (!target.isEmpty())
        // A print to a file says where the file went.
        showSnack(this, QStringLiteral("Printed to ") + QDir::toNativeSeparators(target),
                  theme::successGreen);
    emit actionFinished();
}

void ReportPreviewPage::openInViewer()
{
    // The viewer gets a copy under the report's own name in a folder of ours, removed with this
    // page; the documents folder is only written by "Save PDF…".
    if (!m_viewerCopy) {
        // The folder is created on first use and kept, so later opens reuse it. QTemporaryDir
        // replaces the XXXXXX with a unique suffix.
        m_viewerCopy = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                       QStringLiteral("/quenvale-preview-XXXXXX"));
    }
    // An unusable temporary folder gives an empty path, which the throw below turns into the same
    // snack as a failed write.
    const QString path =
        m_viewerCopy->isValid() ? m_viewerCopy->filePath(m_pdf.fileName()) : QString();
    try {
        if (path.isEmpty())
            throw std::runtime_error("no temporary folder");
        // A copy that already exists is not written again, so a second open hands over the same
        // file.
        if (!QFileInfo::exists(path))
            m_pdf.saveTo(path);
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("The report could not be handed to a PDF viewer."),
                  kErrorRed);
        return;
    }
    // A false result means no viewer took the file.
    if (!DesktopOpener::open(path))
        showSnack(this, QStringLiteral("No PDF viewer could open the report."), kErrorRed);
}
