#pragma once

#include "platform/share_or_save.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <memory>

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QTemporaryDir;

// A finished report on screen before anything is written: its pages in one scrolling column,
// "Page n of N" with a field to jump to a page, zoom, and "Save PDF…", "Print…" and "Open in
// PDF Viewer". The document is read from the report's temporary file; closing the page without
// saving leaves no file behind.
class ReportPreviewPage : public ScreenPage {
    Q_OBJECT
public:
    ReportPreviewPage(FinishedPdf pdf, PageNavigator& navigator, QWidget* parent = nullptr);
    ~ReportPreviewPage() override;

    const FinishedPdf& pdf() const { return m_pdf; }
    QPdfView* view() const { return m_view; }
    int pageCount() const;
    // 0-based, the page at the top of the view.
    int currentPage() const;
    // "Page n of N".
    QString pageText() const;

    // 1-based; out-of-range pages are brought into range.
    void goToPage(int page);
    void zoomIn();
    void zoomOut();
    void fitWidth();

    // Asks for a file and writes the report there (the toolbar's "Save PDF…").
    QCoro::Task<> savePdf();
    // Asks the print dialog and prints the chosen pages (the toolbar's "Print…").
    QCoro::Task<> print();
    // Hands a copy with the report's file name to the desktop's PDF viewer.
    void openInViewer();

signals:
    // Saving or printing has finished (tests wait for it).
    void actionFinished();

private:
    QWidget* buildToolbar();
    void addShortcuts();
    void showCurrentPage();
    void setZoom(qreal factor);

    FinishedPdf m_pdf;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_pageField = nullptr;
    std::unique_ptr<QTemporaryDir> m_viewerCopy;
    bool m_busy = false;
};
