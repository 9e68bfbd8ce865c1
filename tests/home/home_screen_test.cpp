/*
 * Checks the home screen that HomeFixture opens. The fixture's head, donor and voucher helpers
 * write rows, open() shows the DashboardScreen, and each test reads its voucher table model,
 * balance bar, period bar, row menu and ledger. Reloads finish asynchronously, so tests wait on
 * the reloaded signal or poll with waitUntil before asserting. Dialogs are found by name with
 * waitForDialog and answered with clickButton. Date pickers are replaced by a scripted picker
 * whose queued answers drive the period and closing checks, and whose recorded requests are
 * checked too.
 */
#include "home_fixture.h"

#include "screens/db_mode_bar.h"
#include "screens/home_balance_bar.h"
#include "screens/home_entry_form.h"
#include "screens/home_period_bar.h"
#include "screens/home_voucher_table.h"
#include "screens/view_transactions_screen.h"
#include "books/closing.h"
#include "books/vouchers.h"
#include "screens/voucher_actions.h"
#include "widgets/date_field.h"
#include "widgets/app_bar.h"
#include "services/period_ledger.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/row_menu.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace testing_support;

namespace {

// Reads a cell's display-role value as text, so numbers and dates are compared in the form the
// table shows them.
QString cell(VoucherTableModel* m, int row, int column)
{
    return m->index(row, column).data().toString();
}

// Walks rows from 0 upward, so comparing the result with a list checks the table's order as well
// as its contents.
QStringList column(VoucherTableModel* m, int column)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << cell(m, r, column);
    return out;
}

} // namespace

// The stored period here runs from 2025-04-01 to 2026-03-31, as the period bar test shows. Both
// edge days are listed and the days outside are not. Newer dates come first, and on the same date
// the voucher written later comes first.
TEST_F(HomeFixture, PeriodEdgesAndOrderDecideWhichVouchersAreListed)
{
    const QString h = head(QStringLiteral("Donations"));
    // Amounts are powers of two, so any income total tells exactly which vouchers it counted.
    voucher(h, 1, QStringLiteral("2025-03-31"), QStringLiteral("before"));
    voucher(h, 2, QStringLiteral("2025-04-01"), QStringLiteral("first day"));
    voucher(h, 4, QStringLiteral("2025-06-10"), QStringLiteral("same day, earlier"));
    voucher(h, 8, QStringLiteral("2025-06-10"), QStringLiteral("same day, later"));
    voucher(h, 16, QStringLiteral("2026-03-31"), QStringLiteral("last day"));
    voucher(h, 32, QStringLiteral("2026-04-01"), QStringLiteral("after"));
    open();

    auto* model = dash->voucherTable()->model();
    // The tester watches every signal the model sends from here on and aborts the test at the
    // first inconsistency, so the reload below is checked as well as the first load.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(model, VoucherTableModel::Voucher),
              (QStringList{"last day", "same day, later", "same day, earlier", "first day"}));
    // A reload that adds a row, watched by the tester.
    voucher(h, 64, QStringLiteral("2025-07-01"), QStringLiteral("added"));
    reload();
    EXPECT_EQ(model->rowCount(), 5);
    // 2 + 4 + 8 + 16 + 64 = 94: the five vouchers inside the period, without 1 and 32 from outside
    // it.
    EXPECT_EQ(dash->ledger().income, 94);
    EXPECT_EQ(dash->ledger().expense, 0);
    EXPECT_TRUE(dash->voucherTable()->emptyLabel()->isHidden());
}

// Rows come newest first: M1 is row 0, O1 row 1 and R1 row 2.
TEST_F(HomeFixture, CategoryDecidesKindAndMissingHeadCountsAsIncome)
{
    const QString rent = head(QStringLiteral("Rent"), QStringLiteral("Expense"));
    // The category is written in lower case; the checks below show this head listed and summed as
    // an expense, so the lowercase spelling is not taken as income.
    const QString odd = head(QStringLiteral("Odd"), QStringLiteral("income"));
    voucher(rent, 1500, QStringLiteral("2025-05-01"), QStringLiteral("R1"));
    voucher(odd, 200, QStringLiteral("2025-05-02"), QStringLiteral("O1"));
    // The final argument is set where a voucher refers to a row that does not exist, here a head
    // id that no head has.
    voucher(QStringLiteral("no-such-head"), 700, QStringLiteral("2025-05-03"), QStringLiteral("M1"),
            std::nullopt, std::nullopt, true);
    open();

    auto* model = dash->voucherTable()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // A voucher whose head is gone shows "Unknown" and is typed as income.
    EXPECT_EQ(cell(model, 0, VoucherTableModel::Head), QStringLiteral("Unknown"));
    EXPECT_EQ(cell(model, 0, VoucherTableModel::Type), QStringLiteral("Income"));
    // Income amounts are green and expense amounts red.
    EXPECT_EQ(model->index(0, VoucherTableModel::Amount).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0x38, 0x8E, 0x3C));
    EXPECT_EQ(cell(model, 1, VoucherTableModel::Type), QStringLiteral("Expense"));
    EXPECT_EQ(model->index(1, VoucherTableModel::Amount).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(cell(model, 2, VoucherTableModel::Type), QStringLiteral("Expense"));
    EXPECT_EQ(dash->ledger().income, 700);
    // Expense 1700 = 1500 for Rent plus 200 for the lowercase "income" head.
    EXPECT_EQ(dash->ledger().expense, 1700);
    // The bar's sums, by aggregate, count the gone head as income too.
    EXPECT_EQ(dash->totals().income, 700);
    EXPECT_EQ(dash->totals().expense, 1700);

    // Income 700, expense 1700: a negative balance in red; alternate line backgrounds.
    EXPECT_EQ(dash->balanceBar()->balanceLabel()->text(), QStringLiteral("-₹1,000"));
    EXPECT_TRUE(
        dash->balanceBar()->balanceLabel()->styleSheet().contains(QStringLiteral("#d32f2f")));
    // Row backgrounds alternate, starting with grey: rows 0 and 2 are #FAFAFA and row 1 is white.
    EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0xFA, 0xFA, 0xFA));
    EXPECT_EQ(model->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(model->index(2, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0xFA, 0xFA, 0xFA));
}

// The description column joins the voucher's description, the donor's name, the family name and
// the donor code in parentheses. An empty or absent description leaves only the donor part, and an
// empty family name is dropped. A missing donor leaves the description alone, and with neither the
// result is a null string.
TEST_F(HomeFixture, ComputedDescriptions)
{
    const QString h = head(QStringLiteral("Donations"));
    const QString withFamily = donor(17, QStringLiteral("Donor One"), QStringLiteral("Family One"));
    const QString noFamily = donor(5, QStringLiteral("Donor Two"));
    const QString emptyFamily = donor(6, QStringLiteral("Donor Three"), QString(""));
    struct Case {
        std::optional<QString> description;
        std::optional<QString> member;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Rent"), std::nullopt, QStringLiteral("Rent")},
        {QStringLiteral("Monthly gift"), withFamily,
         QStringLiteral("Monthly gift Donor One Family One (17)")},
        {QString(""), noFamily, QStringLiteral("Donor Two (5)")},
        {std::nullopt, emptyFamily, QStringLiteral("Donor Three (6)")},
        {QStringLiteral("Gone"), QStringLiteral("missing-donor"), QStringLiteral("Gone")},
        {std::nullopt, std::nullopt, QString()},
    };
    // Oldest first, so the table lists them in reverse.
    for (size_t i = 0; i < cases.size(); ++i)
        voucher(h, 1, QStringLiteral("2025-05-%1").arg(10 + int(i)), QString::number(i),
                cases[i].description, cases[i].member,
                cases[i].member == QStringLiteral("missing-donor"));
    open();

    auto* model = dash->voucherTable()->model();
    ASSERT_EQ(model->rowCount(), int(cases.size()));
    // Case i was dated 2025-05-(10+i), so the last case is newest and sits at row 0, and case i is
    // at row size-1-i.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cell(model, int(cases.size() - 1 - i), VoucherTableModel::Description),
                  cases[i].expected)
            << i;
}

TEST_F(HomeFixture, EmptyPeriodShowsPlaceholderAndZeroFigures)
{
    // The only voucher is dated before the period starts, so the list is empty although the books
    // are not.
    voucher(head(QStringLiteral("Donations")), 100, QStringLiteral("2024-05-01"));
    open();
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 0);
    EXPECT_FALSE(dash->voucherTable()->emptyLabel()->isHidden());
    EXPECT_EQ(dash->voucherTable()->emptyLabel()->text(), QStringLiteral("No transactions yet."));
    // Each figure formats zero as "₹0", with no decimals.
    EXPECT_EQ(dash->balanceBar()->incomeLabel()->text(), QStringLiteral("₹0"));
    EXPECT_EQ(dash->balanceBar()->expenseLabel()->text(), QStringLiteral("₹0"));
    EXPECT_EQ(dash->balanceBar()->balanceLabel()->text(), QStringLiteral("₹0"));
    // A zero balance is purple.
    EXPECT_TRUE(
        dash->balanceBar()->balanceLabel()->styleSheet().contains(QStringLiteral("#6a1b9a")));
}

TEST_F(HomeFixture, TableIsLaidOutAtFullHeightInsideThePageScroll)
{
    const QString h = head(QStringLiteral("Donations"));
    // Sixty vouchers on one date.
    for (int i = 0; i < 60; ++i)
        voucher(h, 10, QStringLiteral("2025-07-01"), QString::number(i));
    open();
    auto* view = dash->voucherTable()->view();
    // The view is sized to its header plus every row, so with 60 rows it never scrolls itself; the
    // page's scroll area scrolls instead.
    EXPECT_EQ(view->height(),
              view->horizontalHeader()->sizeHint().height() + 60 * view->rowHeight());
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Relative widths 1,1,1,2,3,1.
    const int date = view->columnWidth(VoucherTableModel::Date);
    // Head is twice and Description three times the Date width; the tolerance of 2 and 3 pixels
    // allows for integer rounding when the widths are shared out.
    EXPECT_NEAR(view->columnWidth(VoucherTableModel::Head), 2 * date, 2);
    EXPECT_NEAR(view->columnWidth(VoucherTableModel::Description), 3 * date, 3);
    // Column 3 is the head column, titled "Acct Head".
    EXPECT_EQ(dash->voucherTable()->model()->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("Acct Head"));
}

// Dates show in the organisation's format on screen, in the list as in the period bar.
TEST_F(HomeFixture, DateColumnAndThePeriodBarFollowTheDateFormat)
{
    voucher(head(QStringLiteral("Donations")), 10, QStringLiteral("2025-04-01"));
    open();
    // The default format is day/month/year.
    EXPECT_EQ(cell(dash->voucherTable()->model(), 0, VoucherTableModel::Date),
              QStringLiteral("01/04/2025"));
    auto* start =
        dash->periodBar()->startBox()->findChild<QLabel*>(QStringLiteral("periodStartBoxDate"));
    EXPECT_EQ(start->text(), QStringLiteral("01/04/2025"));

    GlobalSettings s = scope().settings();
    s.dateFormat = QStringLiteral("yyyy.MM.dd");
    s.currencySymbol = QStringLiteral("$");
    // Saving the global settings is all that happens; no reload is asked for before the checks
    // below.
    scope().globalSettings().save(s);
    EXPECT_EQ(start->text(), QStringLiteral("2025.04.01"));
    EXPECT_EQ(cell(dash->voucherTable()->model(), 0, VoucherTableModel::Date),
              QStringLiteral("2025.04.01"));
    // Amounts follow the settings at once, without a reload.
    EXPECT_EQ(cell(dash->voucherTable()->model(), 0, VoucherTableModel::Amount),
              QStringLiteral("$10"));
    EXPECT_EQ(dash->balanceBar()->incomeLabel()->text(), QStringLiteral("$10"));
}

TEST_F(HomeFixture, ReloadsOnHomeAndRightAfterAConfirmedModeSwitch)
{
    const QString h = head(QStringLiteral("Donations"));
    open();
    // Written after open(), this voucher is not listed until the Home button reloads.
    voucher(h, 50, QStringLiteral("2025-08-01"));
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 0);

    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    dash->findChild<QPushButton*>(QStringLiteral("navHome"))->click();
    // The signal may already have fired inside click(); checking the count first avoids waiting
    // for a second emission that would not come.
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);

    // A cancelled switch changes nothing and reloads nothing.
    spy.clear();
    // requestSwitch asks for confirmation in a dialog before changing the mode.
    dash->modeBar()->requestSwitch();
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    clickButton(confirm, dialog_names::cancelButton);
    // A short wait lets any wrongly started reload reach the spy before it is counted.
    QTest::qWait(100);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(scope().dbMode().mode(), DbMode::actual);

    // A confirmed switch to Sample reloads at once: the figures are the demo data's, not ours.
    dash->modeBar()->requestSwitch();
    confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    clickButton(confirm, dialog_names::confirmButton);
    // Polled, as the switch may finish after the click returns.
    ASSERT_TRUE(waitUntil([&] { return scope().dbMode().mode() == DbMode::sample; }));
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    // The sample data holds no row of the head made here, so any such row would mean the ledger
    // still shows the actual books.
    ASSERT_TRUE(waitUntil([&] {
        const PeriodLedger& ledger = dash->ledger();
        for (size_t i = 0; i < ledger.size(); ++i)
            if (ledger.transaction(i).headId == h)
                return false;
        return true;
    }));
}

TEST_F(HomeFixture, ClosingAnAppBarPageReloads)
{
    const QString h = head(QStringLiteral("Donations"));
    open();
    voucher(h, 50, QStringLiteral("2025-08-01"));
    dash->findChild<QPushButton*>(QStringLiteral("navReports"))->click();
    // Reports opens as a page above the dashboard, at depth 1; popping it back to the dashboard is
    // what reloads.
    ASSERT_EQ(navigator->depth(), 1);
    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    navigator->popTop();
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);
}

TEST_F(HomeFixture, FailedReloadKeepsWhatIsShown)
{
    voucher(head(QStringLiteral("Donations")), 50, QStringLiteral("2025-08-01"));
    open();
    // Closing the database makes the next reload fail.
    db->close();
    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    dash->refreshDatabaseState();
    QTest::qWait(200);
    // A failed reload emits no reloaded signal and leaves the rows and figures as they were: one
    // row and ₹50.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);
    EXPECT_EQ(dash->balanceBar()->incomeLabel()->text(), QStringLiteral("₹50"));
}

TEST_F(HomeFixture, OverlappingReloadsShowTheLatest)
{
    const QString h = head(QStringLiteral("Donations"));
    open();
    voucher(h, 50, QStringLiteral("2025-08-01"));
    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    // Two reloads are started back to back, with a further voucher written between them.
    dash->refreshDatabaseState();
    voucher(h, 25, QStringLiteral("2025-08-02"));
    dash->refreshDatabaseState();
    ASSERT_TRUE(waitUntil([&] { return dash->ledger().size() == 2; }));
    // The extra wait gives the first reload, which read only one row, time to finish late. The
    // income must still be 75 = 50 + 25, so an older result never replaces a newer one.
    QTest::qWait(100);
    EXPECT_EQ(dash->ledger().income, 75);
}

TEST_F(HomeFixture, PeriodBarPicksStoreThePeriodAndReload)
{
    const QString h = head(QStringLiteral("Donations"));
    voucher(h, 10, QStringLiteral("2025-05-01"));
    voucher(h, 20, QStringLiteral("2025-09-01"));
    open();
    ASSERT_EQ(dash->voucherTable()->model()->rowCount(), 2);

    ScriptedPickerInUse scripted;
    ScriptedDatePicker& picker = scripted.picker;
    // Answers are used one per picker request. The first click is cancelled, the second sets the
    // start to 2025-06-01, and the third offers an end before that start.
    picker.answers = {std::nullopt, QDate(2025, 6, 1), QDate(2025, 3, 1)};

    // Cancelled: nothing changes.
    dash->periodBar()->startBox()->click();
    QTest::qWait(50);
    EXPECT_EQ(scope().settings().periodStartText(), QStringLiteral("2025-04-01"));
    ASSERT_EQ(picker.requests.size(), 1u);
    // The start picker opens at the current start and is bounded by 2000-01-01 and the current
    // end.
    EXPECT_EQ(picker.requests[0].initial, QDate(2025, 4, 1));
    EXPECT_EQ(picker.requests[0].first, QDate(2000, 1, 1));
    EXPECT_EQ(picker.requests[0].last, QDate(2026, 3, 31)); // the start never passes the end

    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    dash->periodBar()->startBox()->click();
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    // Preferences store the start as a date-time string; its first ten characters are the date.
    EXPECT_EQ(
        scope().preferences().get(QStringLiteral("period_start")).value_or(QString()).left(10),
        QStringLiteral("2025-06-01"));
    // Only the 2025-09-01 voucher lies in the new period; the 2025-05-01 one now falls before its
    // start.
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);

    // The end picker starts at the start date and the start picker ends at the end date; an end
    // before the start is refused and the period stays as it was.
    spy.clear();
    dash->periodBar()->endBox()->click();
    QTest::qWait(100);
    // The end picker opens at the current end, and its lower bound is the new start, 2025-06-01.
    EXPECT_EQ(picker.requests.back().initial, QDate(2026, 3, 31));
    EXPECT_EQ(picker.requests.back().first, QDate(2025, 6, 1));
    EXPECT_EQ(picker.requests.back().last, QDate(2100, 1, 1));
    // The 2025-03-01 answer is before the start, so no reload happens and the stored end stays
    // 2026-03-31.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(scope().settings().periodEndText(), QStringLiteral("2026-03-31"));
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);

    // A start of 2026-05-01 passes the end. The scripted picker returns it though it lies beyond
    // the request's last date, and the screen still refuses it.
    picker.answers = {QDate(2026, 5, 1)};
    dash->periodBar()->startBox()->click();
    QTest::qWait(100);
    EXPECT_EQ(picker.requests.back().first, QDate(2000, 1, 1));
    EXPECT_EQ(picker.requests.back().last, QDate(2026, 3, 31));
    EXPECT_EQ(scope().settings().periodStartText(), QStringLiteral("2025-06-01"));
}

// No fixture here: the preferences are set before AppScope reads them. The dashboard's first
// reload, with no open(), must therefore use the 2030 period.
TEST(PeriodLedgerLoader, FirstReloadUsesTheStoredPeriod)
{
    TestScope ts;
    ts.prefs->set(QStringLiteral("period_start"), QStringLiteral("2030-01-01T00:00:00.000"));
    ts.prefs->set(QStringLiteral("period_end"), QStringLiteral("2030-12-31T00:00:00.000"));
    ts.prefs->set(QStringLiteral("db_mode"), QStringLiteral("actual"));
    AppScope scope(ts.prefs);
    auto db = scope.database();
    const QString h = QStringLiteral("h1");
    // t2 is dated 2029, outside the stored period, so only t1 is loaded.
    db->runSync([&](Sql& sql) {
        sql.insert(AccountHeadsCompanion::insert(h, QStringLiteral("Donations"),
                                                 QStringLiteral("Income")));
        sql.insert(TransactionsCompanion::insert(
            QStringLiteral("t1"), h, 5, QStringLiteral("2030-06-01"), QStringLiteral("A")));
        sql.insert(TransactionsCompanion::insert(
            QStringLiteral("t2"), h, 7, QStringLiteral("2029-06-01"), QStringLiteral("B")));
    });
    QStackedWidget stack;
    PageNavigator nav(&stack);
    auto* dash = new DashboardScreen(scope, nav, &stack);
    stack.addWidget(dash);
    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    ASSERT_EQ(dash->ledger().size(), 1u);
    EXPECT_EQ(dash->ledger().transaction(0).id, QStringLiteral("t1"));
}

// A right-click on a voucher of the home list offers what the browser's row icons do; "Delete…"
// names the voucher's amount and Cancel (the default) keeps it.
// "Receipt" in the voucher table's menu: greyed out with the reason for an expense, open for an
// income.
TEST_F(HomeFixture, TheReceiptActionIsForIncomeOnly)
{
    voucher(head(QStringLiteral("Donations")), 500, QStringLiteral("2025-06-10"),
            QStringLiteral("R-9"));
    voucher(head(QStringLiteral("Rent"), QStringLiteral("Expense")), 700,
            QStringLiteral("2025-06-11"), QStringLiteral("E-3"));
    open();
    QAbstractItemModel* model = dash->voucherTable()->model();
    // Rows are newest first, E-3 then R-9; the loop tells them apart by voucher number, not by
    // row.
    ASSERT_EQ(model->rowCount(), 2);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString no = model->index(row, VoucherTableModel::Voucher).data().toString();
        SCOPED_TRACE(no.toStdString());
        // The test owns the returned menu and deletes it at the end of each pass.
        std::unique_ptr<QMenu> menu(dash->rowMenu()->menuFor(row, dash));
        auto* receipt = menu->findChild<QAction*>(QStringLiteral("receiptRowAction"));
        ASSERT_NE(receipt, nullptr);
        const bool income = no == QStringLiteral("R-9");
        EXPECT_EQ(receipt->isEnabled(), income);
        if (!income) {
            // Only the expense's disabled action carries the reason as its tooltip.
            EXPECT_EQ(receipt->toolTip(), "Receipts are made for income vouchers only.");
        }
    }
}

TEST_F(HomeFixture, ARightClickOnAVoucherOffersItsActions)
{
    const QString h = head(QStringLiteral("Donations"));
    // The amount has a fraction; the confirm message shows it rounded to whole rupees with digit
    // grouping, so 6250.5 becomes ₹6,251.
    voucher(h, 6250.5, QStringLiteral("2025-06-10"), QStringLiteral("R-9"));
    open();
    RowMenu* menuOf = dash->rowMenu();
    ASSERT_NE(menuOf, nullptr);
    // Registration lets QSignalSpy store the QMenu* argument of opened.
    qRegisterMetaType<QMenu*>();
    QSignalSpy opened(menuOf, &RowMenu::opened);
    QTableView* view = dash->voucherTable()->view();
    // The event goes to the viewport at the centre of row 0's voucher cell, as a mouse right-click
    // would.
    const QPoint at = view->visualRect(view->model()->index(0, VoucherTableModel::Voucher)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    ASSERT_EQ(opened.count(), 1);
    auto* menu = opened[0][0].value<QMenu*>();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Edit…", "Delete…", "Correct…", "Receipt", "History"}));

    // The first pass cancels and keeps the row; the second confirms and expects a reload with no
    // rows left.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        std::unique_ptr<QMenu> again(menuOf->menuFor(0, dash));
        again->findChild<QAction*>(QStringLiteral("deleteRowAction"))->trigger();
        QDialog* confirm = waitForDialog(dialog_names::confirm);
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(confirm->findChild<QLabel*>(QLatin1String(dialog_names::message))
                        ->text()
                        .contains(QStringLiteral("\"R-9\" dated 10/06/2025 for ₹6,251")));
        // Cancel is the default button, so Enter alone keeps the voucher.
        EXPECT_TRUE(
            confirm->findChild<QPushButton*>(QLatin1String(dialog_names::cancelButton))->isDefault());
        if (!yes) {
            clickButton(confirm, dialog_names::cancelButton);
            ASSERT_TRUE(waitUntil([&] { return !confirm->isVisible(); }));
            EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);
            continue;
        }
        QSignalSpy reloaded(dash, &DashboardScreen::reloaded);
        clickButton(confirm, dialog_names::confirmButton);
        ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));
        EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 0);
    }
}

// The browser opened from the home screen shows the rows the home screen loaded, without reading
// them again; once the books change, it reads them anew.
TEST_F(HomeFixture, TheBrowserSharesTheHomeScreensLedgerUntilTheBooksChange)
{
    const QString h = head(QStringLiteral("Gifts"));
    const QString first = voucher(h, 10, QStringLiteral("2025-05-01"), QStringLiteral("V1"));
    voucher(h, 20, QStringLiteral("2025-06-01"), QStringLiteral("V2"));
    open();
    clickButton(dash->appBar(), "navData");
    clickButton(navigator->top(), "menuTransactions");
    auto* browser = qobject_cast<ViewTransactionsScreen*>(navigator->top());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(waitUntil([&] { return browser->browserData() != nullptr; }));
    // The browser's rows pointer is the very ledger object the dashboard holds, so the rows were
    // not read a second time.
    EXPECT_EQ(browser->browserData()->rows.get(), &dash->ledger()) << "no second load";
    EXPECT_EQ(browser->model()->rowCount(), 2);

    // The removal goes through the books API with the browser as its source. Afterwards load()
    // must read a new ledger of one row rather than reuse the dashboard's.
    ASSERT_TRUE(await(books::vouchers::remove(scope().books(), first, books::Source::browser())).ok());
    QSignalSpy loaded(browser, &ViewTransactionsScreen::loaded);
    browser->load();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    EXPECT_NE(browser->browserData()->rows.get(), &dash->ledger());
    EXPECT_EQ(browser->model()->rowCount(), 1);
}

// While the books are closed up to a date, the date pickers of the entry form and of "Edit
// Transaction" offer only later dates; reopened, the whole range again.
TEST_F(HomeFixture, DatePickersOfferOnlyDatesTheBooksAreOpenFor)
{
    const QString h = head(QStringLiteral("Donations"));
    voucher(h, 10, QStringLiteral("2025-09-01"));
    open();
    ScriptedPickerInUse scripted;
    ScriptedDatePicker& picker = scripted.picker;
    auto* date = dash->findChild<QLineEdit*>(QStringLiteral("dateInput"));
    // Opens the date field's picker with F4 and returns the first date it allows, or an invalid
    // date if no request was ever recorded.
    const auto firstOffered = [&] {
        const size_t before = picker.requests.size();
        QTest::keyClick(date, Qt::Key_F4);
        EXPECT_TRUE(waitUntil([&] { return picker.requests.size() > before; }));
        return picker.requests.empty() ? QDate() : picker.requests.back().first;
    };
    // Waits for a books change to succeed, then reloads the dashboard so the form sees the new
    // closing date.
    const auto reloadAfter = [&](QFuture<books::Outcome> change) {
        ASSERT_TRUE(await(change).ok());
        QSignalSpy spy(dash, &DashboardScreen::reloaded);
        dash->refreshDatabaseState();
        ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    };
    EXPECT_EQ(firstOffered(), QDate(2000, 1, 1));

    reloadAfter(
        books::closing::closeUntil(scope().books(), QDate(2025, 6, 30), books::Source::settings()));
    // With the books closed through 2025-06-30, the first date offered is the day after.
    EXPECT_EQ(firstOffered(), QDate(2025, 7, 1));
    // Typed, a closed date is still read, so that saving can say why it is refused.
    date->setText(QStringLiteral("15/05/2025"));
    EXPECT_EQ(qobject_cast<DateField*>(date)->problem(), std::nullopt);

    // Opens "Edit Transaction" for ledger row 0 with a completion callback that does nothing.
    voucher_actions::edit(dash, scope(), dash->ledger().view(0), books::Source::homeList(),
                          []() -> QCoro::Task<> { co_return; });
    QDialog* dialog = waitForDialog("editTransactionDialog");
    ASSERT_NE(dialog, nullptr);
    auto* editDate = dialog->findChild<QLineEdit*>(QStringLiteral("editDate"));
    // The closed date is read once the dialog is open.
    ASSERT_TRUE(waitUntil([&] {
        const size_t before = picker.requests.size();
        QTest::keyClick(editDate, Qt::Key_F4);
        return waitUntil([&] { return picker.requests.size() > before; }) &&
               picker.requests.back().first == QDate(2025, 7, 1);
    }));
    // Closes the edit dialog unsaved, so the reopen below starts from the same books.
    cancelForm(dialog);

    reloadAfter(books::closing::reopen(scope().books(), books::Source::settings()));
    // Reopening lifts the limit, back to the 2000-01-01 lower bound.
    EXPECT_EQ(firstOffered(), QDate(2000, 1, 1));
}
