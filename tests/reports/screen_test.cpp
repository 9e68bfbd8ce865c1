// The reports screen driven offscreen: buttons, banner, prompts, busy overlay, failures.
#include "report_fixture.h"

#include "platform/file_dialogs.h"
#include "screens/home_period_bar.h"
#include "screens/reports_screen.h"
#include "support/test_support.h"
#include "widgets/date_picker.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace report_testing;
using namespace testing_support;

namespace {

// A facility that refuses every document.
class FailingShareOrSave : public ShareOrSave {
public:
    QCoro::Task<> handOff(FinishedPdf) override
    {
        ++calls;
        throw std::runtime_error("disk full");
        // The co_return makes this function a coroutine, so the exception is stored in the
        // returned task and raised when the task is awaited, not when handOff is called.
        co_return;
    }
    // Counted before the throw, so a test can tell that the hand-off was reached even when its
    // failure is never shown.
    int calls = 0;
};

// Each test gets a fresh scope, a shown stack with the reports screen pushed onto it, a recorder
// as the share-or-save facility, and today pinned to 15 December 2026 by PinnedToday's default.
struct ScreenFixture : ::testing::Test {
    TestScope ts;
    QStackedWidget stack;
    PageNavigator navigator{&stack};
    RecordingShareOrSave recorder;
    PinnedToday today;
    // Set to null by a test that closes the screen.
    ReportsScreen* screen = nullptr;

    void SetUp() override
    {
        // Installed before the screen exists, so every hand-off during the test lands in recorder.
        ShareOrSave::setCurrent(&recorder);
        ts.scope->setMode(DbMode::actual);
        // Seeds the actual database. Gifts of the test and alms are income heads and rent is an
        // expense. Donor 101 belongs to region N. v2 is dated 2020, outside the 2026–27 period,
        // and v3 has no donor.
        write(*ts.scope->actualDatabase(), [](LedgerWriter& w) {
            w.head("gift", "Gifts of the test", "Income", 1);
            w.head("alms", "alms", "Income", 2);
            w.head("rent", "Rent", "Expense", 1);
            w.region("rn", "North", "N");
            w.region("re", "East", "E");
            w.donor("d1", 101, "Asha", QStringLiteral("Menon"), QStringLiteral("N"));
            w.voucher("v1", "gift", 500, "2026-05-01", "1", QStringLiteral("d1"));
            w.voucher("v2", "alms", 50, "2020-05-01", "2", QStringLiteral("d1"));
            w.voucher("v3", "rent", 70, "2026-05-02", "3");
        });
        stack.resize(800, 900);
        // The stack has to be shown because QWidget::isVisible is false for any child of a hidden
        // window, and the tests judge the overlay and the dialogs by their visibility.
        stack.show();
        screen = new ReportsScreen(*ts.scope, navigator);
        navigator.push(screen);
    }
    // Unhooks the recorder before it is destroyed along with the fixture.
    void TearDown() override { ShareOrSave::setCurrent(nullptr); }
    // Indexes follow the tile order checked in the first test. For example, 2 is Cash Book – Date
    // Order, 4 is Ledger – Income, 6 is the donor statement and 9 is the head ledger for a region.
    QPushButton* button(int i) const { return screen->reportButtons().at(size_t(i)); }
    bool waitIdle()
    {
        // Polls for up to 20 seconds because a report runs asynchronously. The tests after a
        // success find the PDF already handed off once this returns.
        return waitUntil([&] { return !screen->isBusy(); }, 20000);
    }
};

} // namespace

TEST_F(ScreenFixture, ShowsTheOrganisationTheModeAndTheReportsInOrder)
{
    EXPECT_EQ(screen->findChild<QLabel*>("orgName")->text(), ts.scope->settings().orgName);
    const QStringList labels{"Summary of Accounts (Alphabetical)",
                             "Summary of Accounts (Sequence)",
                             "Cash Book – Date Order",
                             "Cash Book – Manual Ledger Order",
                             "Ledger – Income",
                             "Ledger – Expense",
                             "Donor / Member Statement",
                             "Region Summary",
                             "Region Account Head Summary",
                             "Account Head Ledger for a Region",
                             "Monthly Overview",
                             "Edit Log",
                             "Receipts",
                             "Annual Donation Statement",
                             "Donations List (CSV)"};
    // There are fifteen tiles. Each has its label in exactly this order and a non-null icon.
    ASSERT_EQ(screen->reportButtons().size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(button(i)->text(), labels[i]);
        EXPECT_FALSE(button(i)->icon().isNull());
    }
    auto* banner = screen->findChild<QLabel*>("modeBannerText");
    EXPECT_EQ(banner->text(), "ACTUAL DATABASE — Your Real Data");
    // The banner follows the mode change at once, without the screen being reopened.
    ts.scope->setMode(DbMode::sample);
    EXPECT_TRUE(banner->text().startsWith("SAMPLE DATABASE"));
    EXPECT_TRUE(banner->text().contains("demo data"));
}

// The reports cover the accounting period, shown and changed here as on the home screen.
TEST_F(ScreenFixture, ShowsAndChangesTheAccountingPeriod)
{
    // Each click on a period box takes its date from picker.answers instead of asking the user.
    ScriptedDatePicker picker;
    DatePicker::setCurrent(&picker);
    // A known period is set first, so the starting label reads 01/04/2026 in dd/MM/yyyy form.
    ts.scope->globalSettings().updatePeriod(QDate(2026, 4, 1).startOfDay(),
                                            QDate(2027, 3, 31).startOfDay());
    auto* bar = screen->findChild<AccountingPeriodBar*>(QStringLiteral("periodBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->startBox()->findChild<QLabel*>("periodStartBoxDate")->text(), "01/04/2026");
    picker.answers = {QDate(2026, 1, 1)};
    bar->startBox()->click();
    // The new start is stored asynchronously, so the test waits for the setting to change before
    // it reads the label again.
    ASSERT_TRUE(
        waitUntil([&] { return ts.scope->settings().periodStart.date() == QDate(2026, 1, 1); }));
    EXPECT_EQ(bar->startBox()->findChild<QLabel*>("periodStartBoxDate")->text(), "01/01/2026");
    DatePicker::setCurrent(nullptr);
}

TEST_F(ScreenFixture, RunsOneReportAtATimeBehindTheOverlay)
{
    // The click marks the screen busy before it returns, so the checks right after it see the
    // running state.
    button(2)->click();
    EXPECT_TRUE(screen->isBusy());
    for (auto* b : screen->reportButtons())
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget*>("busyOverlay")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("busyText")->text(), "Generating PDF…");
    // A second run while busy must not start. If it did, its exception would surface as a snack,
    // which the check at the end rules out.
    screen->_run([]() -> QCoro::Task<> {
        throw std::runtime_error("must not start");
        co_return;
    });
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(button(0)->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>("busyOverlay")->isVisible());
    ASSERT_EQ(recorder.received.size(), 1u);
    // The file name joins the report's name with the pinned date as yyyyMMdd, so 15 December 2026
    // gives 20261215.
    EXPECT_EQ(recorder.received[0].fileName(), "CashBook_DateOrder_20261215.pdf");
    EXPECT_TRUE(SnackBarHost::forWidget(screen)->history().empty()) << "no message on success";
}

TEST_F(ScreenFixture, AFailureBecomesARedSnackAndTheScreenStaysUsable)
{
    FailingShareOrSave failing;
    ShareOrSave::setCurrent(&failing);
    button(0)->click();
    ASSERT_TRUE(waitIdle());
    const auto& history = SnackBarHost::forWidget(screen)->history();
    ASSERT_EQ(history.size(), 1u);
    // The exception's message follows a fixed prefix and is shown on red. The tile is enabled
    // again so the user can retry.
    EXPECT_EQ(history[0].text, "Error generating report: disk full");
    EXPECT_EQ(history[0].background, QColor(0xF4, 0x43, 0x36));
    EXPECT_TRUE(button(0)->isEnabled());
}

TEST_F(ScreenFixture, DonorPromptTrimsAcceptsWholeNumbersOnly)
{
    button(6)->click();
    QDialog* dlg = waitForDialog("donorCodeDialog");
    ASSERT_TRUE(dlg);
    auto* field = dlg->findChild<QLineEdit*>("donorCodeField");
    // Blank, mixed and alphabetic input each leave the dialog open without starting anything.
    for (const char* refused : {"", "12a", "abc"}) {
        field->setText(refused);
        clickButton(dlg, "generateButton");
        EXPECT_TRUE(dlg->isVisible()) << refused;
    }
    EXPECT_FALSE(screen->isBusy()) << "no busy flag while the prompt is open";
    // Surrounding spaces are trimmed, so this reaches donor 101, and the file is named after that
    // code.
    field->setText("  101 ");
    clickButton(dlg, "generateButton");
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }, 20000))
        << screen->isBusy() << " " << SnackBarHost::forWidget(screen)->history().size();
    EXPECT_EQ(recorder.received[0].fileName(), "DonorStatement_101_20261215.pdf");
    ASSERT_TRUE(waitIdle());

    // The second opening checks Cancel: the dialog closes, no run starts and the count stays at
    // one.
    button(6)->click();
    dlg = waitForDialog("donorCodeDialog");
    ASSERT_TRUE(dlg);
    clickButton(dlg, "cancelButton");
    EXPECT_TRUE(waitUntil([] { return !visibleDialog("donorCodeDialog"); }));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(recorder.received.size(), 1u);
}

TEST_F(ScreenFixture, RegionPromptOffersHeadsWithDonorVouchersOfAnyDate)
{
    button(9)->click();
    QDialog* dlg = waitForDialog("regionHeadDialog");
    ASSERT_TRUE(dlg);
    auto* regions = dlg->findChild<QComboBox*>("regionCombo");
    auto* heads = dlg->findChild<QComboBox*>("headCombo");
    auto* generate = dlg->findChild<QPushButton*>("generateButton");
    // Both seeded regions are listed, with East (E) first. East has no donor, so the notice shows
    // and Generate stays disabled until another region is chosen.
    ASSERT_EQ(regions->count(), 2);
    EXPECT_EQ(regions->itemText(0), "East (E)");
    EXPECT_FALSE(dlg->findChild<QWidget*>("noDonorNotice")->isHidden());
    EXPECT_FALSE(generate->isEnabled());
    // North holds donor 101, whose vouchers are under gift and alms. Rent is not offered because
    // its voucher v3 has no donor.
    regions->setCurrentIndex(1);
    EXPECT_TRUE(dlg->findChild<QWidget*>("noDonorNotice")->isHidden());
    EXPECT_EQ(dlg->findChild<QLabel*>("headLabel")->text(),
              "Account Head (2 with donor transactions)");
    EXPECT_EQ(heads->itemText(0), "Gifts of the test") << "capitals before lower case";
    // Gifts before alms shows an order with capitals first. alms is offered even though its only
    // voucher, v2, is dated 2020.
    EXPECT_EQ(heads->itemText(1), "alms")
        << "a head with vouchers only outside the period is offered";
    EXPECT_TRUE(generate->isEnabled());
    heads->setCurrentIndex(1);
    generate->click();
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }, 20000));
    // The file is named after the region code. The PDF's total line names the chosen head together
    // with the region.
    EXPECT_EQ(recorder.received[0].fileName(), "RegionHeadLedger_N_20261215.pdf");
    EXPECT_TRUE(pdfText(recorder.received[0].renderedPath()).contains("Total alms – North (N)"));
    ASSERT_TRUE(waitIdle());
}

// Calls the static filter directly. It returns the heads whose vouchers belong to donors of the
// given region, with capitals sorted first.
TEST(ReportsScreenHeads, FilteredHeadsOfARegion)
{
    const std::vector<AccountHead> heads{
        {"a", "b-head", "Income", 0}, {"b", "A-head", "Income", 0}, {"c", "C", "Expense", 0}};
    std::vector<Donor> donors(2);
    donors[0].id = "d1";
    donors[0].regionCode = QString("N");
    donors[1].id = "d2";
    std::vector<Transaction> vouchers(3);
    vouchers[0].headId = "a";
    vouchers[0].memberId = QString("d1");
    vouchers[1].headId = "b";
    vouchers[1].memberId = QString("d1");
    vouchers[2].headId = "c";
    vouchers[2].memberId = QString("d2");
    auto names = [&](const std::optional<QString>& region) {
        QStringList out;
        for (const auto& h : ReportsScreen::_filteredHeads(region, heads, donors, vouchers))
            out << h.headName;
        return out;
    };
    // d1 is in N and owns the vouchers of heads a and b, so their names come back as A-head then
    // b-head. Head c's voucher belongs to d2, which has no region.
    EXPECT_EQ(names(QString("N")), QStringList({"A-head", "b-head"}));
    EXPECT_TRUE(names(QString("S")).isEmpty());
    // An unknown region gives no heads. No region at all also gives none, even though d2 has no
    // region either.
    EXPECT_TRUE(names(std::nullopt).isEmpty());
}

TEST_F(ScreenFixture, RegionPromptWithoutRegionsShowsTheNoticeAndCannotGenerate)
{
    // Vouchers are deleted first, then donors, then regions, so no remaining row refers to a
    // deleted one.
    write(*ts.scope->actualDatabase(), [](LedgerWriter& w) {
        w.sql.exec("DELETE FROM transactions");
        w.sql.exec("DELETE FROM donors");
        w.sql.exec("DELETE FROM regions");
    });
    button(9)->click();
    QDialog* dlg = waitForDialog("regionHeadDialog");
    ASSERT_TRUE(dlg);
    // With nothing to choose, the notice carries a fixed text and the prompt can only be
    // cancelled.
    EXPECT_EQ(dlg->findChild<QComboBox*>("regionCombo")->count(), 0);
    EXPECT_FALSE(dlg->findChild<QWidget*>("noDonorNotice")->isHidden());
    EXPECT_EQ(dlg->findChild<QLabel*>("noDonorNoticeText")->text(),
              "No donor-linked transactions found for this region.");
    EXPECT_FALSE(dlg->findChild<QPushButton*>("generateButton")->isEnabled());
    clickButton(dlg, "cancelButton");
    EXPECT_TRUE(waitUntil([] { return !visibleDialog("regionHeadDialog"); }));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(recorder.received.empty());
}

TEST_F(ScreenFixture, AfterAModeSwitchTheNextReportReadsTheOtherDatabase)
{
    button(0)->click();
    ASSERT_TRUE(waitIdle());
    // The mode is switched between the two runs. Each report reads the database of the mode
    // current when it starts, and the sample one lacks the seeded head.
    ts.scope->setMode(DbMode::sample);
    button(0)->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_TRUE(pdfText(recorder.received[0].renderedPath()).contains("Gifts of the test"));
    EXPECT_FALSE(pdfText(recorder.received[1].renderedPath()).contains("Gifts of the test"))
        << "the Sample database has no such head";
}

TEST_F(ScreenFixture, ClosingTheScreenDuringAReportStillHandsItOff)
{
    button(4)->click();
    ASSERT_TRUE(screen->isBusy());
    // The screen is closed mid-run and the pointer is cleared so that nothing later touches it.
    // The report is still handed off.
    screen->close();
    screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() == 1; }, 20000));
    EXPECT_EQ(recorder.received[0].fileName(), "Ledger_Income_20261215.pdf");

    FailingShareOrSave failing;
    ShareOrSave::setCurrent(&failing);
    // A QPointer turns null when the screen object is destroyed, and the wait below uses that to
    // see it gone.
    QPointer<ReportsScreen> second = new ReportsScreen(*ts.scope, navigator);
    navigator.push(second);
    second->reportButtons().at(0)->click();
    second->close();
    // The failure of a closed screen is dropped without a message or a crash. Waits for what
    // the run needs (the hand-off, the screen gone), not for a time it might take.
    ASSERT_TRUE(waitUntil([&] { return failing.calls == 1 && !second; }, 20000));
    // Puts the recorder back before failing goes out of scope.
    ShareOrSave::setCurrent(&recorder);
}

// "Donations List (CSV)" asks where and writes the period's list there; "Receipts" hands over a
// receipt for each income voucher of the period and records each one as issued.
TEST_F(ScreenFixture, SavesTheDonationsListAndIssuesTheReceipts)
{
    ScriptedFileDialogs dialogs;
    FileDialogs::setCurrent(&dialogs);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.csv");
    // The next save request is answered with a path in a temporary directory. The wait then needs
    // both the file on disk and the screen idle.
    dialogs.answer(path);
    screen->findChild<QPushButton*>("donationsCsvButton")->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path) && !screen->isBusy(); }, 20000));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].suggestedName, "Donations_20261215.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds a header and one row, both ending in CRLF. Only v1 counts for donor 101,
    // giving 1 donation of 500.00 with the same first and last date: v2 is from 2020 and v3 has no
    // donor.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "Donor Code,Name,Family Name,Address,Tax ID,Mode,Donations,Total Amount,First "
              "Date,Last Date\r\n101,Asha,Menon,,,,1,500.00,2026-05-01,2026-05-01\r\n");
    dialogs.answer(std::nullopt); // cancelled: nothing written, nothing said
    screen->findChild<QPushButton*>("donationsCsvButton")->click();
    // For the cancelled save, only the second request is awaited.
    EXPECT_TRUE(waitUntil([&] { return dialogs.requests().size() == 2; }));
    FileDialogs::setCurrent(nullptr);

    screen->findChild<QPushButton*>("receiptsButton")->click();
    QDialog* ask = waitForDialog("donorCodeDialog");
    ASSERT_TRUE(ask);
    // Receipts asks for a donor first. Generating with the field left empty covers every donor of
    // the period.
    clickButton(ask, "generateButton");
    ASSERT_TRUE(
        waitUntil([&] { return recorder.received.size() == 1 && !screen->isBusy(); }, 20000));
    // There is one page because v1 is the only income voucher in the period: v2 is dated 2020 and
    // v3 is rent.
    EXPECT_EQ(recorder.received[0].pageCount(), 1);
    // Issuing a receipt is logged in edit_log against the voucher id. A missing count reads as 0.
    const qint64 issued = ts.scope->actualDatabase()->runSync([](Sql& sql) {
        return sql
            .scalarInt("SELECT count(*) FROM edit_log WHERE operation = 'Receipt issued' "
                       "AND record_id = 'v1'")
            .value_or(0);
    });
    EXPECT_EQ(issued, 1);
}

// "Receipts" and "Annual Donation Statement" ask for a donor first: empty prints every donor of
// the period (receipts also the vouchers without a donor), a code only that donor's, a code of
// nobody says so and prints nothing, and Cancel does nothing.
TEST_F(ScreenFixture, ReceiptsAndStatementsAskForOneDonorOrEvery)
{
    // Adds donor 202 with a gift in the period, an alms voucher with no donor, and donor 303, who
    // has no voucher.
    write(*ts.scope->actualDatabase(), [](LedgerWriter& w) {
        w.donor("d2", 202, "Ravi", QStringLiteral("Kumar"));
        w.voucher("v4", "gift", 300, "2026-06-01", "4", QStringLiteral("d2"));
        w.voucher("v5", "alms", 20, "2026-06-02", "5", std::nullopt, QStringLiteral("Temple box"));
        w.donor("d3", 303, "Mini", QStringLiteral("Joseph")); // gave nothing
    });
    struct Case {
        const char* tile;
        const char* typed;
        int pages;                // 0: no report, and this message instead
        QStringList shows, hides; // in the PDF's text
        const char* message = "";
    };
    // Receipts with empty input give three pages, for v1, v4 and the donorless v5. Statements give
    // one page each for Asha and Ravi. 999 and 0 match no donor, and 303 exists but has nothing to
    // print.
    const Case cases[] = {
        {"receiptsButton", "", 3, {"Asha", "Ravi", "Temple box"}, {}},
        {"receiptsButton", " 202 ", 1, {"Ravi"}, {"Asha", "Temple box"}},
        {"receiptsButton", "999", 0, {}, {}, "Donor code not found."},
        {"receiptsButton", "303", 0, {}, {}, "No income voucher to make a receipt for."},
        {"donationStatementsButton", "", 2, {"Asha", "Ravi"}, {}},
        {"donationStatementsButton", "101", 1, {"Asha"}, {"Ravi"}},
        {"donationStatementsButton", "0", 0, {}, {}, "Donor code not found."},
        {"donationStatementsButton", "303", 0, {}, {}, "The donor 303 gave nothing in the period."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " '" + c.typed + "'");
        recorder.received.clear();
        // Counting the snacks before the click lets each case expect exactly one new message,
        // whatever earlier cases left behind.
        const size_t snacksBefore = SnackBarHost::forWidget(screen)->history().size();
        screen->findChild<QPushButton*>(c.tile)->click();
        QDialog* dlg = waitForDialog("donorCodeDialog");
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(dlg->findChild<QLabel*>("donorCodeHint")
                        ->text()
                        .contains("empty for every donor of the accounting period"));
        dlg->findChild<QLineEdit*>("donorCodeField")->setText(c.typed);
        clickButton(dlg, "generateButton");
        if (c.pages == 0) {
            const auto& history = SnackBarHost::forWidget(screen)->history();
            // A case that prints nothing must end with its message and no hand-off. Waiting for
            // idle keeps the next case from clicking while the screen is still busy.
            ASSERT_TRUE(waitUntil([&] { return history.size() == snacksBefore + 1; }, 20000));
            EXPECT_EQ(history.back().text, c.message);
            EXPECT_TRUE(recorder.received.empty());
            EXPECT_TRUE(waitIdle());
            continue;
        }
        ASSERT_TRUE(
            waitUntil([&] { return recorder.received.size() == 1 && !screen->isBusy(); }, 20000));
        EXPECT_EQ(recorder.received[0].pageCount(), c.pages);
        const QString text = pdfText(recorder.received[0].renderedPath());
        for (const QString& shown : c.shows)
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
        for (const QString& hidden : c.hides)
            EXPECT_FALSE(text.contains(hidden)) << hidden.toStdString();
    }

    recorder.received.clear();
    // A final Cancel on the receipts prompt must start nothing.
    screen->findChild<QPushButton*>("receiptsButton")->click();
    QDialog* dlg = waitForDialog("donorCodeDialog");
    ASSERT_TRUE(dlg);
    clickButton(dlg, "cancelButton");
    EXPECT_TRUE(waitUntil([] { return !visibleDialog("donorCodeDialog"); }));
    // A short wait after the dialog closes, so that a run started by mistake would show as busy or
    // as a hand-off.
    QTest::qWait(100);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(recorder.received.empty());
}
