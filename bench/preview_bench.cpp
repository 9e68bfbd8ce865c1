// The preview of a long report: the cash book in date order of a synthetic ledger (100,000
// vouchers by default, about 8,000 pages) is built, then shown in the preview page. Prints how
// long the first page takes to appear once the document is ready, and the program's resident
// memory while the view scrolls page by page and jumps about the document.
//
//   preview_bench [VOUCHERS] [WORK_DIR]
#include "database/app_database.h"
#include "desktop/report_preview_page.h"
#include "services/blocking_wait.h"
#include "services/report_service.h"
#include "synthetic_ledger.h"
#include "widgets/page_navigator.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPdfView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStackedWidget>
#include <cstdio>

namespace {

// Resident and peak resident memory of this process in MB (/proc/self/status).
std::pair<double, double> memoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n')) {
            const auto value = [&] {
                return line.simplified().split(' ').value(1).toDouble() / 1024;
            };
            if (line.startsWith("VmRSS:"))
                rss = value();
            else if (line.startsWith("VmHWM:"))
                hwm = value();
        }
    return {rss, hwm};
}

// True when the view shows any dark pixel: a rendered page has text, a page still being
// rendered is blank.
bool showsText(QWidget* viewport)
{
    const QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(line[x]) < 90 && qGreen(line[x]) < 90 && qBlue(line[x]) < 90)
                return true;
    }
    return false;
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int vouchers = args.size() > 1 ? args[1].toInt() : 100000;
    const QString dir =
        args.size() > 2 ? args[2] : QDir::tempPath() + QStringLiteral("/quenvale-preview-bench");
    QDir().mkpath(dir);
    const QString dbPath = QStringLiteral("%1/ledger-%2.db").arg(dir).arg(vouchers);
    if (!QFile::exists(dbPath))
        writeSyntheticLedger(dbPath, vouchers);

    const GlobalSettings settings =
        GlobalSettings::defaultSettings().copyWith({.periodStart = QDate(2026, 4, 1).startOfDay(),
                                                    .periodEnd = QDate(2027, 3, 31).startOfDay()});
    auto db = AppDatabase::file(dbPath);
    QElapsedTimer t;
    t.start();
    BuiltReport built =
        blockingWait(ReportService::build({ReportKind::CashBookDate}, db, settings));
    const double buildSeconds = t.nsecsElapsed() / 1e9;
    if (!built.pdf) {
        std::fprintf(stderr, "no report\n");
        return 1;
    }
    const auto [rssBuilt, hwmBuilt] = memoryMb();

    // The document is ready: the preview opens.
    QStackedWidget stack;
    stack.resize(1280, 900);
    PageNavigator navigator(&stack);
    t.restart();
    auto* page = new ReportPreviewPage(*built.pdf, navigator);
    auto shown = navigator.push(page);
    stack.show();
    const double openSeconds = t.nsecsElapsed() / 1e9;
    QWidget* viewport = page->view()->viewport();
    while (!showsText(viewport) && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double firstPageSeconds = t.nsecsElapsed() / 1e9;

    // Scroll through the document: 300 steps of one screen, then 200 jumps to random pages.
    double peakRss = 0;
    QScrollBar* bar = page->view()->verticalScrollBar();
    QElapsedTimer scrolling;
    scrolling.start();
    for (int i = 0; i < 300; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        spin(15);
        peakRss = std::max(peakRss, memoryMb().first);
    }
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 200; ++i) {
        page->goToPage(1 + int(random->bounded(page->pageCount())));
        spin(15);
        peakRss = std::max(peakRss, memoryMb().first);
    }
    page->goToPage(page->pageCount());
    spin(200);
    const double scrollSeconds = scrolling.nsecsElapsed() / 1e9;
    const auto [rssEnd, hwmEnd] = memoryMb();

    std::printf("vouchers %d, pages %d, bytes %lld\n", vouchers, page->pageCount(),
                static_cast<long long>(built.pdf->size()));
    std::printf("build the report            %8.3f s   (resident %.1f MB, peak so far %.1f MB)\n",
                buildSeconds, rssBuilt, hwmBuilt);
    std::printf("open the preview            %8.3f s\n", openSeconds);
    std::printf("first page on screen        %8.3f s   (from the document being ready)\n",
                firstPageSeconds);
    std::printf("scroll 300 screens, 200 jumps %6.3f s   (ends on %s)\n", scrollSeconds,
                qPrintable(page->pageText()));
    std::printf("resident while scrolling    %8.1f MB peak, %.1f MB at the end\n", peakRss, rssEnd);
    std::printf("whole run peak (VmHWM)      %8.1f MB\n", hwmEnd);
    page->close();
    return 0;
}
