// The preview of a finished report: pages, navigation, saving, printing, and what it leaves behind.
#include "report_fixture.h"

#include "desktop/desktop_share_or_save.h"
#include "desktop/report_preview_page.h"
#include "desktop/report_printing.h"
#include "platform/desktop_opener.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "screens/reports_screen.h"
#include "support/test_support.h"
#include "widgets/app_bar.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPageRanges>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace report_testing;
using namespace testing_support;

namespace {

// Every test gets a fresh fixture: a stacked widget driven by the page navigator, scripted file
// and print dialogs, and a desktop opener that records paths. SetUp installs them as the current
// facilities and TearDown removes them, so no test reaches a real dialog or viewer.
struct PreviewFixture : ::testing::Test {
    TestScope ts;
    QStackedWidget stack;
    // Members are built in declaration order, so stack exists before the navigator that drives it,
    // and the navigator exists before desktop, which takes it.
    PageNavigator navigator{&stack};
    DesktopShareOrSave desktop{navigator};
    ScriptedFileDialogs dialogs;
    // The print dialog's lambda reads printScript only when it is called, so each test can set or
    // replace it after the fixture is built; it must be set before anything prints.
    std::function<bool(QPrinter&, int)> printScript;
    ScriptedPrintDialog printDialog{[this](QPrinter& p, int n) { return printScript(p, n); }};
    QStringList opened;
    PinnedToday today;
    // Print output goes here, outside the documents folder, so documentsFiles never sees it.
    QTemporaryDir elsewhere;
    std::shared_ptr<AppDatabase> db = emptyDatabase();
    GlobalSettings s = settings();

    void SetUp() override
    {
        ShareOrSave::setCurrent(&desktop);
        FileDialogs::setCurrent(&dialogs);
        PrintDialog::setCurrent(&printDialog);
        // Each path handed to the opener is recorded, and returning false makes the preview report
        // that no viewer opened it, as the closing test expects.
        DesktopOpener::setOpener([this](const QString& path) {
            opened << path;
            return false;
        });
        // A cash book of several landscape pages.
        write(*db, [](LedgerWriter& w) {
            w.head("gift", "Gifts", "Income", 1);
            w.head("rent", "Rent", "Expense", 2);
            // 120 vouchers give the cash book at least the three pages the first test needs. When
            // i is divisible by 3 the voucher is rent, otherwise a gift. Amounts run from 100 to
            // 219, and the voucher number is i. The month cycles through nine values from 4, so i
            // = 10 gives month 4 + 1 = 5, written "05".
            for (int i = 0; i < 120; ++i)
                w.voucher(QStringLiteral("v%1").arg(i), i % 3 ? "gift" : "rent", 100 + i,
                          QStringLiteral("2026-%1-10").arg(4 + i % 9, 2, 10, QLatin1Char('0')),
                          QString::number(i));
        });
        // A fixed, shown size gives the view real geometry for fitting to width and lets it take
        // key focus.
        stack.resize(1000, 800);
        stack.show();
    }
    void TearDown() override
    {
        // Clearing the current facilities keeps later code from reaching this fixture's objects
        // once they are destroyed.
        ShareOrSave::setCurrent(nullptr);
        FileDialogs::setCurrent(nullptr);
        PrintDialog::setCurrent(nullptr);
        DesktopOpener::setOpener({});
    }

    // Starts a report through the share-or-save facility and waits for its preview.
    ReportPreviewPage* open(ReportKind kind, QCoro::Task<bool>& running)
    {
        // The task from generate goes to the caller's running, which must outlive the wait. The
        // preview appears while the task is still pending, and the tests see the task become ready
        // only after the page closes. After 30 seconds without a preview, open returns null, and
        // callers check for that with ASSERT_TRUE.
        running = ReportService::generate({kind}, db, s);
        waitUntil([&] { return qobject_cast<ReportPreviewPage*>(navigator.top()) != nullptr; },
                  30000);
        return qobject_cast<ReportPreviewPage*>(navigator.top());
    }
    // Runs start and waits up to 60 seconds for the page's actionFinished signal. It returns false
    // only on a timeout, so a cancelled or failed action still counts as finished.
    static bool finishedAction(ReportPreviewPage* page, const std::function<void()>& start)
    {
        // The connection must not outlive `done`: a later action would write to a dead frame.
        bool done = false;
        const auto connection =
            QObject::connect(page, &ReportPreviewPage::actionFinished, page, [&] { done = true; });
        start();
        const bool finished = waitUntil([&] { return done; }, 60000);
        QObject::disconnect(connection);
        return finished;
    }
    QString lastSnack()
    {
        // Text of the newest snack on the stack's host, or an empty string when none has been
        // shown.
        const auto& h = SnackBarHost::forWidget(&stack)->history();
        return h.empty() ? QString() : h.back().text;
    }
    QStringList documentsFiles()
    {
        // Names of the plain files directly in the documents folder. The tests use it to show that
        // previewing, closing and refused saves write nothing there.
        return QDir(ts.documents.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

// Clicks one key, press and release, on w with the given modifiers.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, Qt::Key(key), mods);
}

} // namespace

TEST_F(PreviewFixture, ShowsThePagesMovesThroughThemAndSavesTheGeneratorsBytes)
{
    // The report is also built directly, without a preview, to give the page count and byte size
    // the preview must match. Three pages or more let PageDown, End and PageUp land on different
    // pages.
    const BuiltReport direct = build({ReportKind::CashBookDate}, db, s);
    ASSERT_TRUE(direct.pdf);
    const int n = direct.pdf->pageCount();
    ASSERT_GE(n, 3);

    QCoro::Task<bool> running;
    ReportPreviewPage* page = open(ReportKind::CashBookDate, running);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->title(), "Cash Book");
    EXPECT_EQ(page->pageCount(), n);
    auto* label = page->findChild<QLabel*>("pageLabel");
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of %1").arg(n));
    EXPECT_TRUE(documentsFiles().isEmpty()) << "nothing is written before Save PDF…";

    QWidget* view = page->view();
    view->setFocus();
    press(view, Qt::Key_PageDown);
    EXPECT_EQ(label->text(), QStringLiteral("Page 2 of %1").arg(n));
    press(view, Qt::Key_End);
    EXPECT_EQ(label->text(), QStringLiteral("Page %1 of %1").arg(n));
    press(view, Qt::Key_PageUp);
    // After End has reached page n, PageUp goes back one: with 5 pages the label reads "Page 4 of
    // 5".
    EXPECT_EQ(label->text(), QStringLiteral("Page %1 of %2").arg(n - 1).arg(n));
    press(view, Qt::Key_Home);
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of %1").arg(n));
    auto* field = page->findChild<QLineEdit*>("pageField");
    // Typing a number and pressing Return jumps straight to that page.
    field->setText("3");
    press(field, Qt::Key_Return);
    EXPECT_EQ(label->text(), QStringLiteral("Page 3 of %1").arg(n));

    // The fitted zoom is kept so the tests can check that Ctrl+Plus switches to a larger custom
    // zoom. Ctrl+Minus then goes below that larger value, and the fit-width button goes back to
    // FitToWidth mode.
    const qreal fitted = page->view()->zoomFactor();
    press(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(page->view()->zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_GT(page->view()->zoomFactor(), fitted);
    const qreal larger = page->view()->zoomFactor();
    press(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(page->view()->zoomFactor(), larger);
    page->findChild<QPushButton*>("fitWidthButton")->click();
    EXPECT_EQ(page->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    const QString target = QDir(ts.documents.path()).filePath("kept");
    // The scripted save dialog answers a path with no extension, and the test then expects the
    // file at that path plus ".pdf".
    dialogs.answer(target);
    ASSERT_TRUE(
        finishedAction(page, [&] { page->findChild<QPushButton*>("savePdfButton")->click(); }));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    // The suggested name is the report's name followed by the day pinned by today.
    EXPECT_EQ(dialogs.requests()[0].suggestedName, "CashBook_DateOrder_20261215.pdf");
    EXPECT_EQ(dialogs.requests()[0].extension, "pdf");
    QFile saved(target + ".pdf");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The written file must hold exactly the preview's bytes, and those must be as large as the
    // directly built document.
    EXPECT_EQ(saved.readAll(), page->pdf().bytes());
    EXPECT_EQ(page->pdf().size(), direct.pdf->size()) << "the generator's document, as made";
    EXPECT_EQ(lastSnack(), "Saved to " + QDir::toNativeSeparators(target + ".pdf"));
    EXPECT_EQ(navigator.top(), page) << "the preview stays after saving";

    // Escape closes the preview. Only then does the generate task finish, and the navigator no
    // longer shows the page.
    press(view, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
    EXPECT_NE(navigator.top(), page);
}

TEST_F(PreviewFixture, ClosingWithoutSavingLeavesNoFileBehind)
{
    QCoro::Task<bool> running;
    ReportPreviewPage* page = open(ReportKind::SummaryAlpha, running);
    ASSERT_TRUE(page);
    // The preview works from a rendered temporary file. The test shows that the file exists while
    // the page is open and is gone after the page closes.
    const QString temporary = page->pdf().renderedPath();
    EXPECT_TRUE(QFile::exists(temporary));

    page->findChild<QPushButton*>("openViewerButton")->click();
    ASSERT_EQ(opened.size(), 1);
    // The viewer gets a copy named after the report, outside the documents folder. Closing must
    // remove that copy and its folder as well.
    EXPECT_TRUE(opened[0].endsWith("/Summary_Alpha_20261215.pdf"));
    EXPECT_FALSE(opened[0].startsWith(ts.documents.path()));
    EXPECT_TRUE(QFile::exists(opened[0]));
    EXPECT_EQ(lastSnack(), "No PDF viewer could open the report.");

    dialogs.answer(std::nullopt); // the save dialog is cancelled
    // A cancelled save dialog still ends the action, so finishedAction returns true and nothing is
    // written.
    ASSERT_TRUE(finishedAction(page, [&] { page->savePdf(); }));

    page->close();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
    // Posted deferred deletions are delivered now, so anything scheduled with deleteLater is
    // destroyed before the files are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(documentsFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(opened[0]));
    EXPECT_FALSE(QDir(QFileInfo(opened[0]).path()).exists());
}

// Each case sends the print dialog's output to a PDF file in elsewhere. The expected page count is
// the range's length, or all n pages, times the copies. The pages' width against height shows the
// report's orientation.
TEST_F(PreviewFixture, PrintsTheChosenPagesToAPdfFileInTheReportsOrientation)
{
    const struct Case {
        const char* name;
        ReportKind kind;
        // from and to are 1-based and inclusive.
        int from, to; // 0: all pages
        int copies;
        bool landscape;
    } cases[] = {
        {"cash book, pages 2 to 3", ReportKind::CashBookDate, 2, 3, 1, true},
        {"cash book, all pages", ReportKind::CashBookDate, 0, 0, 1, true},
        {"summary, two copies", ReportKind::SummaryAlpha, 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        QCoro::Task<bool> running;
        ReportPreviewPage* page = open(c.kind, running);
        ASSERT_TRUE(page) << c.name;
        const int n = page->pageCount();
        const QString out = elsewhere.filePath(QStringLiteral("printed-%1.pdf").arg(c.name));
        // The script captures c, n and out by reference and is called during page->print, so it is
        // valid only within this iteration. It also checks that the dialog is told the preview's
        // page count.
        printScript = [&](QPrinter& printer, int pageCount) {
            EXPECT_EQ(pageCount, n);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setResolution(72); // keeps the test quick
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(true);
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setPageRanges(
                    QPageRanges::fromString(QStringLiteral("%1-%2").arg(c.from).arg(c.to)));
            }
            return true;
        };
        ASSERT_TRUE(finishedAction(page, [&] { page->print(); })) << c.name;
        auto doc = Poppler::Document::load(out);
        ASSERT_TRUE(doc) << c.name;
        // Pages 2 to 3 with one copy give (3 - 2 + 1) * 1 = 2 pages. The summary with two copies
        // gives 2n.
        const int pages = (c.from > 0 ? c.to - c.from + 1 : n) * c.copies;
        EXPECT_EQ(doc->numPages(), pages) << c.name;
        for (int i = 0; i < doc->numPages(); ++i) {
            const QSizeF size = doc->page(i)->pageSizeF();
            EXPECT_EQ(size.width() > size.height(), c.landscape) << c.name << " page " << i;
        }
        EXPECT_EQ(navigator.top(), page);
        // Print to File offers the documents folder and the report's own name, and says where
        // the file went.
        EXPECT_EQ(printDialog.suggestedFile,
                  QDir(ts.documents.path()).filePath(page->pdf().fileName()));
        EXPECT_EQ(lastSnack().toStdString(), (QStringLiteral("Printed to ") + QDir::toNativeSeparators(out)).toStdString());
        // Each preview is closed, and its task awaited, before the next case, so the next open
        // finds a new page on top.
        page->close();
        ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
    }
}

TEST_F(PreviewFixture, APrintThatIsCancelledOrFailsSaysSoAndThePreviewStays)
{
    QCoro::Task<bool> running;
    ReportPreviewPage* page = open(ReportKind::CashBookDate, running);
    ASSERT_TRUE(page);

    // A dialog that returns false counts as cancelled, and the page says so.
    printScript = [](QPrinter&, int) { return false; };
    ASSERT_TRUE(
        finishedAction(page, [&] { page->findChild<QPushButton*>("printButton")->click(); }));
    EXPECT_EQ(lastSnack(), "Printing was cancelled.");

    printScript = [](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the printer cannot write the file. The snack starts with
        // "Printing failed: " and goes on with a reason.
        printer.setOutputFileName("/nonexistent-folder/of/report.pdf");
        return true;
    };
    ASSERT_TRUE(finishedAction(page, [&] { page->print(); }));
    EXPECT_TRUE(lastSnack().startsWith("Printing failed: ")) << lastSnack().toStdString();
    EXPECT_EQ(navigator.top(), page);

    // Cancelled from the progress dialog after the first page: no half-printed file remains.
    QPdfDocument document;
    // printPdf is called directly. Its progress callback returns true only while no page is done,
    // so it asks to stop once the first page is printed. The outcome must be Cancelled, and no
    // output file may remain.
    document.load(page->pdf().renderedPath());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(elsewhere.filePath("cancelled.pdf"));
    printer.setResolution(72);
    EXPECT_EQ(printPdf(document, printer, [](int done, int) { return done < 1; }),
              PrintOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("cancelled.pdf")));
    page->close();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
}

// Both the save dialog's answer and the printer's output name point at the database file in the
// documents folder. Each is refused with a message that names the path, and the file's bytes and
// the folder's listing stay as they were.
TEST_F(PreviewFixture, NeitherSavingNorPrintingToAFileWritesOverTheBooks)
{
    ts.scope->actualDatabase()->runSync([](Sql&) {}); // the books are on the disk
    const QString books = ts.documents.filePath("quenvale.db");
    // Reads the database file's bytes, or returns an empty array if it cannot be opened, so a
    // missing file fails the assertion below.
    const auto bytes = [&] {
        QFile f(books);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    QCoro::Task<bool> running;
    ReportPreviewPage* page = open(ReportKind::SummaryAlpha, running);
    ASSERT_TRUE(page);

    dialogs.answer(books);
    ASSERT_TRUE(finishedAction(page, [&] { page->savePdf(); }));
    EXPECT_TRUE(lastSnack().startsWith("Error saving the PDF: " + books + " is the books"))
        << lastSnack().toStdString();

    printScript = [&](QPrinter& printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(books);
        printer.setResolution(72);
        return true;
    };
    ASSERT_TRUE(finishedAction(page, [&] { page->print(); }));
    EXPECT_TRUE(lastSnack().startsWith("Printing failed: " + books + " is the books"))
        << lastSnack().toStdString();
    EXPECT_EQ(bytes(), before);
    // The database is still the only file there, so neither refused attempt left a PDF behind.
    EXPECT_EQ(documentsFiles(), QStringList{"quenvale.db"});
    page->close();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 10000));
}

// pagesToPrint gives 0-based page indexes for a 4-page document, while the ranges are 1-based. For
// example, "2-3,1" gives 0, 1, 2 in ascending order, and "3-9" is clipped to the last page, giving
// 2, 3. LastPageFirst reverses the order. Collated copies repeat the whole set, and uncollated
// copies repeat each page in place.
TEST(PrintPages, RangesOrderAndCopies)
{
    const struct Case {
        const char* name;
        const char* ranges; // empty: all
        bool lastFirst;
        int copies;
        bool collate;
        std::vector<int> pages;
    } cases[] = {
        {"all", "", false, 1, false, {0, 1, 2, 3}},
        {"a range and a page", "2-3,1", false, 1, false, {0, 1, 2}},
        {"beyond the end", "3-9", false, 1, false, {2, 3}},
        {"last page first", "", true, 1, false, {3, 2, 1, 0}},
        {"collated copies", "1-2", false, 2, true, {0, 1, 0, 1}},
        {"uncollated copies", "1-2", false, 2, false, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat); // makes no copies of its own
        // An empty range string sets no range, so the whole document is printed.
        if (*c.ranges) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setPageRanges(QPageRanges::fromString(QString::fromLatin1(c.ranges)));
        }
        printer.setPageOrder(c.lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        EXPECT_EQ(pagesToPrint(printer, 4), c.pages) << c.name;
    }
}

TEST_F(PreviewFixture, AReadyReportOpensItsPreviewOverTheReportsScreen)
{
    // Clicks the report button at index 10 on a screen using the actual database. Its preview must
    // be a one-page Monthly Overview.
    ts.scope->setMode(DbMode::actual);
    auto* screen = new ReportsScreen(*ts.scope, navigator);
    navigator.push(screen);
    screen->reportButtons().at(10)->click();
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<ReportPreviewPage*>(navigator.top()); }, 30000));
    auto* page = qobject_cast<ReportPreviewPage*>(navigator.top());
    EXPECT_EQ(page->appBar()->title(), "Monthly Overview");
    EXPECT_EQ(page->findChild<QLabel*>("pageLabel")->text(), "Page 1 of 1");
    EXPECT_EQ(page->pdf().fileName(), "MonthlyOverview_20261215.pdf");
    page->close();
    // The screen stays busy until the preview closes. After that, the screen is back on top.
    EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 10000));
    EXPECT_EQ(navigator.top(), screen);
}
