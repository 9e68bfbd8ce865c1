// The transactions browser driven offscreen on a real ledger: what it lists, how the searches
// narrow it, and edits and deletes through the real dialogs, checked in the database afterwards.
#include "registers_fixture.h"

#include "providers/global_settings.h"
#include "books/closing.h"
#include "books/log_texts.h"
#include "database/edit_log.h"
#include "database/field_limits.h"
#include "screens/transaction_edit_dialog.h"
#include "screens/view_transactions_screen.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"
#include "widgets/row_menu.h"
#include "platform/clock.h"
#include "platform/share_or_save.h"
#include "widgets/theme.h"


#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace testing_support;
using Col = TransactionsTableModel::Column;

namespace {

class ViewTransactionsTest : public RegistersFixture {
protected:
    // Each test installs the fixture's scripted picker as the current one, so F4 in a date field
    // is answered from `picker.answers` and logged in `picker.requests` rather than opening a real
    // calendar.
    void SetUp() override { DatePicker::setCurrent(&picker); }
    // Cleared before the fixture, and with it `picker`, is destroyed, so the next test never sees
    // a pointer to a picker that no longer exists.
    void TearDown() override { DatePicker::setCurrent(nullptr); }

    // Rent (expense) and donations (income); three donors' worth of vouchers in the period and
    // one on each side of it.
    void seedLedger()
    {
        // The two heads fix the voucher types. `h-rent` is an expense and `h-don` is an income;
        // the vouchers below refer to them by these ids.
        addHead("h-rent", "Building Rent", "Expense");
        addHead("h-don", "Donations", "Income");
        // The donor number 17 is what the DonorId column shows and what ends the gift's
        // description in parentheses.
        addDonor("d-17", 17, "Donor One", QStringLiteral("Family One"));
        // Dated the day before the period's first day, so the list must leave it out.
        addVoucher({"t-before", "h-rent", 10, "2026-03-31", "V-0"});
        // The only voucher with a description, remarks and pre-digitization ref (42) all set; the
        // edit tests change and clear these fields.
        addVoucher({"t-rent", "h-rent", 1500.25, "2026-06-15", "V-1", std::nullopt, QStringLiteral("June rent"),
                    QStringLiteral("paid by cheque"), 42});
        // Same date as `t-rent` but inserted after it, so the list shows it above the rent. Its
        // donor link is what the edit test checks is kept.
        addVoucher({"t-gift", "h-don", 99.5, "2026-06-15", "R-2", QStringLiteral("d-17"), QStringLiteral("Monthly gift")});
        // Its head and donor ids match nothing in the ledger. This voucher exercises how the table
        // shows a missing head and a missing donor.
        addDanglingVoucher({"t-ghost", "h-gone", 150.75, "2026-04-01", "R-3", QStringLiteral("d-missing")});
        // On the period's last day, so it is listed; `t-after` is one day later and is not.
        addVoucher({"t-last", "h-don", 5, "2027-03-31", "R-4"});
        addVoucher({"t-after", "h-don", 5, "2027-04-01", "R-5"});
    }

    // Looks the label up by object name and dereferences it, so the named label must exist on the
    // widget.
    QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }
    // Returns null when no line edit has that object name.
    QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    // Reads voucher ids in display order from the screen's model. After a search the model holds
    // only the matching rows, so this is what the user sees.
    std::vector<QString> shownIds(ViewTransactionsScreen* s)
    {
        std::vector<QString> ids;
        for (int r = 0; r < s->model()->rowCount(); ++r)
            ids.push_back(s->model()->voucherAt(r).tx.id);
        return ids;
    }
    // Returns -1 when the id is not among the shown rows; tests use this to prove that a row left
    // the list.
    int rowOf(ViewTransactionsScreen* s, const QString& id)
    {
        for (int r = 0; r < s->model()->rowCount(); ++r)
            if (s->model()->voucherAt(r).tx.id == id)
                return r;
        return -1;
    }

    // Scripted answers are handed out in order, and every request the dialog makes (initial date,
    // range, format) is recorded for checking.
    ScriptedDatePicker picker;
};

TEST_F(ViewTransactionsTest, EmptyPeriodShowsItsTextAndZeroRecords)
{
    // Nothing is seeded here, so both the record count and the empty-period text come from a
    // ledger with no vouchers.
    auto* s = open<ViewTransactionsScreen>();
    EXPECT_EQ(text(s, "recordCount"), "0 records");
    auto* empty = s->findChild<QLabel*>(QStringLiteral("emptyText"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No transactions in this period.");
    EXPECT_EQ(text(s, "periodLine"), QStringLiteral("Showing: 01/04/2026 — 31/03/2027"));
    EXPECT_EQ(text(s, "noticeText"), "Type, Account Head and Amount cannot be edited. To correct these, delete the "
                                     "record and re-enter from the Dashboard.");
}

TEST_F(ViewTransactionsTest, ListsThePeriodNewestFirstWithItsCells)
{
    // Six vouchers are seeded; only four fall inside the period that the screen opens on.
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    // Both ends of the period included; same date: the later insert first.
    EXPECT_EQ(shownIds(s), (std::vector<QString>{"t-last", "t-gift", "t-rent", "t-ghost"}));
    EXPECT_EQ(text(s, "recordCount"), "4 records");
    EXPECT_FALSE(s->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisible());

    QTableView* v = s->view();
    const int gift = rowOf(s, "t-gift"), rent = rowOf(s, "t-rent"), ghost = rowOf(s, "t-ghost");
    // The Type text comes from the head's kind: the donations head gives Income and the rent head
    // gives Expense.
    EXPECT_EQ(cell(v, gift, Col::Type), "Income");
    EXPECT_EQ(cell(v, rent, Col::Type), "Expense");
    // Expense rows carry a badge colour in `BadgeRole`, read as a `QColor`, for the delegate to
    // paint.
    EXPECT_EQ(v->model()->index(rent, Col::Type).data(register_table::BadgeRole).value<QColor>(), QColor(0xFFCDD2));
    EXPECT_EQ(cell(v, gift, Col::Date), "15/06/2026");
    EXPECT_EQ(cell(v, gift, Col::Description), "Monthly gift Donor One Family One (17)");
    // Table amounts are rounded to whole units with thousands separators: 99.5 shows as ₹100,
    // 1500.25 as ₹1,500 and, below, 150.75 as ₹151.
    EXPECT_EQ(cell(v, gift, Col::Amount), QStringLiteral("₹100"));
    EXPECT_EQ(cell(v, rent, Col::Amount), QStringLiteral("₹1,500"));
    // An expense amount gets its own foreground colour through `Qt::ForegroundRole`.
    EXPECT_EQ(v->model()->index(rent, Col::Amount).data(Qt::ForegroundRole).value<QColor>(), QColor(0xD32F2F));
    // A voucher with a donor shows the donor number; one without shows an en dash instead of
    // leaving the cell blank.
    EXPECT_EQ(cell(v, gift, Col::DonorId), "17");
    EXPECT_EQ(cell(v, rent, Col::DonorId), QStringLiteral("–"));
    // The rent's ref 42 is shown as is; the gift has no ref and gets the same dash.
    EXPECT_EQ(cell(v, rent, Col::LedgerRef), "42");
    EXPECT_EQ(cell(v, gift, Col::LedgerRef), QStringLiteral("–"));
    // A missing head shows as "Unknown" income; a missing donor as "?" and no donor details.
    EXPECT_EQ(cell(v, ghost, Col::Head), "Unknown");
    EXPECT_EQ(cell(v, ghost, Col::Type), "Income");
    EXPECT_EQ(cell(v, ghost, Col::Amount), QStringLiteral("₹151"));
    EXPECT_EQ(cell(v, ghost, Col::DonorId), "?");
    // The "?" for a missing donor is coloured, so it stands out from the dash shown for no donor
    // at all.
    EXPECT_EQ(v->model()->index(ghost, Col::DonorId).data(Qt::ForegroundRole).value<QColor>(), QColor(0xEF5350));
    EXPECT_EQ(cell(v, ghost, Col::Description), "");
    // The icon columns have no text, only tool tips. The Delete column's header is shortened to
    // "Del".
    EXPECT_EQ(cell(v, 0, Col::Edit, Qt::ToolTipRole), "Edit");
    EXPECT_EQ(cell(v, 0, Col::Delete, Qt::ToolTipRole), "Delete");
    EXPECT_EQ(v->model()->headerData(Col::Delete, Qt::Horizontal).toString(), "Del");
}

TEST_F(ViewTransactionsTest, AmountColumnUsesTheOrganisationsCurrencySymbol)
{
    seedLedger();
    // Copies the current settings, so only the symbol changes when they are saved back.
    GlobalSettings dollars = ts.scope->settings();
    dollars.currencySymbol = QStringLiteral("$");
    // Saved before the screen opens, so its first load already formats amounts with the new
    // symbol.
    ts.scope->globalSettings().save(dollars);
    auto* s = open<ViewTransactionsScreen>();
    EXPECT_EQ(cell(s->view(), rowOf(s, "t-rent"), Col::Amount), QStringLiteral("$1,500"));
    EXPECT_EQ(cell(s->view(), rowOf(s, "t-gift"), Col::Amount), QStringLiteral("$100"));
}

TEST_F(ViewTransactionsTest, TypingFiltersOnEveryKeystrokeAndCountsMatches)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    QLineEdit* search = edit(s, "textSearch");
    QLineEdit* date = edit(s, "dateSearch");

    // `keyClicks` types one key at a time. Upper-case "RENT" matching only the rent voucher shows
    // that the text search ignores case.
    QTest::keyClicks(search, "RENT");
    EXPECT_EQ(shownIds(s), (std::vector<QString>{"t-rent"}));
    EXPECT_EQ(text(s, "recordCount"), "1 record");

    QTest::keyClick(search, Qt::Key_Backspace); // "REN" still only the rent
    EXPECT_EQ(text(s, "recordCount"), "1 record");
    search->clear();
    // Matches the donor's name, which appears only in the gift's description.
    QTest::keyClicks(search, "donor one");
    EXPECT_EQ(shownIds(s), (std::vector<QString>{"t-gift"}));

    // The date search narrows together with the text search: only vouchers matching both are kept,
    // and none is dated in that month.
    QTest::keyClicks(date, "2026-05");
    EXPECT_EQ(text(s, "recordCount"), "0 records");
    auto* empty = s->findChild<QLabel*>(QStringLiteral("emptyText"));
    EXPECT_TRUE(empty->isVisible());
    // This message differs from the empty-period one, so the user can tell "nothing in the period"
    // from "nothing matches".
    EXPECT_EQ(empty->text(), "No records match your search.");

    search->clear();
    date->clear();
    // The leading space is part of what is matched, so this finds nothing even though the year
    // alone would match.
    QTest::keyClicks(date, " 2026");
    EXPECT_EQ(text(s, "recordCount"), "0 records");
    date->clear();
    // "-06-" only appears in the stored yyyy-MM-dd form, not in the dd/MM/yyyy shown in the table.
    // The date search therefore compares against the stored date text.
    QTest::keyClicks(date, "-06-");
    EXPECT_EQ(shownIds(s), (std::vector<QString>{"t-gift", "t-rent"}));
    EXPECT_EQ(text(s, "recordCount"), "2 records");
}

TEST_F(ViewTransactionsTest, EditWritesTrimmedFieldsAndNullsAndLeavesTheRestAlone)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    // The search is typed before editing, to check afterwards that it survives the reload the
    // update triggers.
    QTest::keyClicks(edit(s, "textSearch"), "r");
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lockedSummary"))->text(),
              QStringLiteral("Type: Expense  |  Account Head: Building Rent  |  Amount: ₹1,500.25"));
    EXPECT_EQ(edit(dlg, "editDate")->text(), "15/06/2026") << "in the organisation's format";
    EXPECT_EQ(edit(dlg, "editRemarks")->text(), "paid by cheque");
    EXPECT_EQ(edit(dlg, "editLedgerRef")->text(), "42");

    // Padded and blank values are entered so the saved record shows what is trimmed and what
    // becomes NULL.
    edit(dlg, "editVoucher")->setText("  V-1a  ");
    edit(dlg, "editDescription")->setText("   ");
    edit(dlg, "editRemarks")->setText(" cash ");
    // A reference that is no whole number of at most 15 digits is refused and nothing is written.
    for (const auto& [ref, message] :
         {std::pair{"12b", "Pre-Digitization Ref must be a whole number."},
          std::pair{"A12", "Pre-Digitization Ref must be a whole number."},
          std::pair{"1234567890123456", "Pre-Digitization Ref may have at most 15 digits."}}) {
        // Each bad ref is tried in turn with the other fields still padded. Every refusal leaves
        // the dialog open and the stored ref at 42.
        edit(dlg, "editLedgerRef")->setText(ref);
        clickButton(dlg, "updateButton");
        ASSERT_FALSE(snacks(s).empty());
        EXPECT_EQ(snacks(s).back().text, message);
        EXPECT_TRUE(visibleDialog("editTransactionDialog"));
        EXPECT_EQ(voucher("t-rent")->preDigitizationRef, 42);
    }
    // A control character (BEL) in the description is refused with its own message, and again
    // nothing is written.
    edit(dlg, "editDescription")->setText(QStringLiteral("bell\a"));
    clickButton(dlg, "updateButton");
    EXPECT_EQ(snacks(s).back().text, "Description contains a control character; remove it to save.");
    EXPECT_EQ(voucher("t-rent")->preDigitizationRef, 42);
    // Reset to blanks so the last, accepted update also proves that a blank description is stored
    // as NULL.
    edit(dlg, "editDescription")->setText("   ");
    // An empty reference stays NULL.
    edit(dlg, "editLedgerRef")->setText("  ");
    // `waitForLoad` wraps the click, so the test continues only after the screen has reloaded its
    // rows following the write.
    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));

    const auto tx = voucher("t-rent");
    ASSERT_TRUE(tx);
    // The voucher number is trimmed. Below, the blank description and blank ref become nullopt and
    // the remarks are trimmed; head, amount and the empty donor link keep their seeded values.
    EXPECT_EQ(tx->voucherNo, "V-1a");
    EXPECT_EQ(tx->transactionDate, "2026-06-15");
    EXPECT_EQ(tx->description, std::nullopt);
    EXPECT_EQ(tx->remarks, QStringLiteral("cash"));
    EXPECT_EQ(tx->preDigitizationRef, std::nullopt);
    EXPECT_EQ(tx->headId, "h-rent");
    EXPECT_EQ(tx->amount, 1500.25);
    EXPECT_EQ(tx->memberId, std::nullopt);
    // The search typed before the update still applies to the reloaded rows.
    EXPECT_EQ(edit(s, "textSearch")->text(), "r");
    // "r" matches all four shown vouchers: the R- receipt numbers, "Building Rent" and "Donor
    // One". So the reapplied search still shows the whole period.
    EXPECT_EQ(shownIds(s), (std::vector<QString>{"t-last", "t-gift", "t-rent", "t-ghost"}));
    ASSERT_FALSE(snacks(s).empty());
    EXPECT_EQ(snacks(s).back().text, "Transaction updated.");
    // A successful update is announced on the success-green snack background.
    EXPECT_EQ(snacks(s).back().background, theme::successGreen);
}

TEST_F(ViewTransactionsTest, EditKeepsTheDonorLinkAndAcceptsASignedRef)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-gift"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    // Spaces around a minus sign are trimmed, and the negative whole number is accepted.
    edit(dlg, "editLedgerRef")->setText(" -7 ");
    // Enter in a field is "Update".
    waitForLoad(s, [&] { QTest::keyClick(edit(dlg, "editLedgerRef"), Qt::Key_Return); });
    const auto tx = voucher("t-gift");
    EXPECT_EQ(tx->preDigitizationRef, -7);
    // Fields the edit did not touch come back unchanged: the donor link and description keep their
    // values, and the remarks stay NULL.
    EXPECT_EQ(tx->memberId, QStringLiteral("d-17"));
    EXPECT_EQ(tx->description, QStringLiteral("Monthly gift"));
    EXPECT_EQ(tx->remarks, std::nullopt);
}

// Mode and cheque / reference are edited as the entry form has them: the same list (a mode an
// import brought kept), the same limit, empties written as NULL, and the change in the edit log.
TEST_F(ViewTransactionsTest, EditChangesAndClearsTheModeAndTheReference)
{
    seedLedger();
    // One character over the reference limit, made of digits.
    const QString tooLong(FieldLimits::kMaxReference + 1, QLatin1Char('7'));
    // These states are written with SQL directly, because the dialog itself would not create them.
    db->runSync([&](Sql& sql) {
        sql.exec(
            QStringLiteral("UPDATE transactions SET payment_mode = 'Cash' WHERE id = 't-gift'"));
        // As a workbook may bring them: a mode the list lacks and a reference over the limit.
        sql.exec(QStringLiteral("UPDATE transactions SET payment_mode = 'Demand Draft', "
                                "reference_no = ? WHERE id = 't-rent'"),
                 {tooLong});
    });
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-gift"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    auto* mode = dlg->findChild<QComboBox*>(QStringLiteral("editMode"));
    ASSERT_NE(mode, nullptr);
    // The combo opens on the stored mode.
    EXPECT_EQ(mode->currentText(), "Cash");
    QStringList items;
    for (int i = 0; i < mode->count(); ++i)
        items << mode->itemText(i);
    // The first, empty entry stands for "no mode"; choosing it is how a mode is cleared later in
    // this test.
    EXPECT_EQ(items, (QStringList{"", "Cash", "Cheque", "Bank Transfer", "UPI", "Card", "In Kind",
                                  "Other"}));
    // The stored reference is NULL, so the field starts empty.
    EXPECT_EQ(edit(dlg, "editReference")->text(), "");
    EXPECT_EQ(edit(dlg, "editReference")->maxLength(), FieldLimits::kMaxReference);
    // After the description in the Tab order, before the remarks.
    QStringList tabOrder;
    // Walks the focus chain from the description, keeping only widgets that take Tab focus, until
    // four names are collected.
    for (QWidget* w = edit(dlg, "editDescription"); tabOrder.size() < 4; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder << w->objectName();
    EXPECT_EQ(tabOrder,
              (QStringList{"editDescription", "editMode", "editReference", "editRemarks"}));

    mode->setCurrentIndex(mode->findText("Cheque"));
    // The value is trimmed but otherwise kept as text, so its leading zeros survive.
    edit(dlg, "editReference")->setText("  004512 ");
    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));
    EXPECT_EQ(voucher("t-gift")->paymentMode, QStringLiteral("Cheque"));
    EXPECT_EQ(voucher("t-gift")->referenceNo, QStringLiteral("004512"));
    const edit_log::Entry logged =
        db->runSync([](Sql& sql) { return edit_log::read(sql, {}, 1).front(); });
    EXPECT_EQ(logged.operation, QStringLiteral("Voucher corrected"));
    EXPECT_EQ(logged.recordId, QStringLiteral("t-gift"));
    // Only the changed fields are listed. A former NULL shows as an en dash, and the unchanged
    // description and ref do not appear.
    EXPECT_EQ(books::changesText(logged.changes),
              QStringLiteral("payment_mode: Cash → Cheque; reference_no: – → 004512"));

    // Cleared: both NULL again.
    clickAction(s->view(), rowOf(s, "t-gift"), Col::Edit);
    dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(edit(dlg, "editReference")->text(), "004512");
    // Index 0 is the empty entry, which clears the mode.
    dlg->findChild<QComboBox*>(QStringLiteral("editMode"))->setCurrentIndex(0);
    edit(dlg, "editReference")->setText("   ");
    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));
    EXPECT_EQ(voucher("t-gift")->paymentMode, std::nullopt);
    EXPECT_EQ(voucher("t-gift")->referenceNo, std::nullopt);

    // An imported mode is shown and kept; a reference over the limit is refused by name.
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    // A mode missing from the standard list is still shown, so saving other fields does not
    // silently replace it.
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("editMode"))->currentText(),
              "Demand Draft");
    EXPECT_EQ(edit(dlg, "editReference")->text(), tooLong);
    // Another field is changed as well, so it is visible whether anything was written when the
    // reference is refused.
    edit(dlg, "editRemarks")->setText("checked");
    clickButton(dlg, "updateButton");
    ASSERT_FALSE(snacks(s).empty());
    // The message names the field and the limit, and the field is marked.
    EXPECT_EQ(snacks(s).back().text, "Cheque / Reference No is too long: at most 40 characters.");
    EXPECT_TRUE(field_marks::isMarked(edit(dlg, "editReference")));
    EXPECT_TRUE(visibleDialog("editTransactionDialog"));
    // The refused update left the stored remarks as seeded.
    EXPECT_EQ(voucher("t-rent")->remarks, QStringLiteral("paid by cheque"));
    // A reference within the limit lets the same update through, and the imported mode is kept.
    edit(dlg, "editReference")->setText("CHQ 1");
    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));
    EXPECT_EQ(voucher("t-rent")->paymentMode, QStringLiteral("Demand Draft"));
    EXPECT_EQ(voucher("t-rent")->referenceNo, QStringLiteral("CHQ 1"));
    EXPECT_EQ(voucher("t-rent")->remarks, QStringLiteral("checked"));
}

// An empty voucher number or a date that is none keeps the dialog open, says so and marks the
// field; Escape and Cancel ask before they throw the corrections away.
TEST_F(ViewTransactionsTest, WhatCannotBeWrittenKeepsTheDialogAtItsField)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    // Each case names the field, the text typed into it and the snack text expected for it.
    struct Case {
        const char* field;
        QString typed, message;
    };
    const std::vector<Case> cases = {
        {"editVoucher", "   ", "Please enter a Voucher / Receipt No."},
        {"editDate", "31-Feb-2026",
         "Date \"31-Feb-2026\" is not a real date. Please enter it as dd/MM/yyyy, d/M/yyyy, "
         "dd-MMM-yyyy or yyyy-MM-dd."},
    };
    for (const Case& c : cases) {
        // The valid text is kept and restored after the case, so the next case fails on its own
        // field alone.
        const QString kept = edit(dlg, c.field)->text();
        edit(dlg, c.field)->setText(c.typed);
        // Counting snacks before the click proves that exactly one message is shown per refused
        // update.
        const size_t before = snacks(s).size();
        clickButton(dlg, "updateButton");
        // The short wait gives a dialog that wrongly closed time to do so before the visibility
        // check.
        QTest::qWait(50);
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_EQ(snacks(s).size(), before + 1);
        EXPECT_EQ(snacks(s).back().text, c.message);
        EXPECT_TRUE(field_marks::isMarked(edit(dlg, c.field)));
        EXPECT_EQ(edit(dlg, c.field)->text(), c.typed) << "never replaced";
        edit(dlg, c.field)->setText(kept);
    }
    // Neither refused case wrote anything.
    EXPECT_EQ(voucher("t-rent")->voucherNo, "V-1");
    // A real correction is made, so closing the dialog has something to throw away and must ask
    // first.
    edit(dlg, "editVoucher")->setText("V-77");
    // Escape goes to the dialog as the active window, as it does at the desk.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    QTest::keyClick(dlg, Qt::Key_Escape);
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    // Answering Cancel to the question means "keep editing", so the edit dialog stays open.
    clickButton(ask, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    QTest::qWait(100); // the answer reaches the dialog once the question has closed
    EXPECT_TRUE(dlg->isVisible());
    // The dialog's own Cancel asks the same question; confirming it discards the correction.
    clickButton(dlg, "cancelButton");
    ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    clickButton(ask, dialog_names::confirmButton);
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));
    // The discarded "V-77" was never written.
    EXPECT_EQ(voucher("t-rent")->voucherNo, "V-1");
}

// A date typed in any accepted form is taken; the stored text stays yyyy-MM-dd.
TEST_F(ViewTransactionsTest, ATypedDateIsTaken)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(edit(dlg, "editDate")->text(), "15/06/2026");
    // The d/M/yyyy form without leading zeros is accepted. It is stored as yyyy-MM-dd, with the
    // day and month padded.
    edit(dlg, "editDate")->setText("1/7/2026");
    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_EQ(voucher("t-rent")->transactionDate, "2026-07-01");
}

TEST_F(ViewTransactionsTest, DatePickerFillsTheDateAndMovingOutOfThePeriodDropsTheRow)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    QLineEdit* date = edit(dlg, "editDate");

    // The first F4 gets nullopt, meaning the picker was cancelled. The second gets a date past the
    // period's end.
    picker.answers = {std::nullopt, QDate(2027, 5, 2)};
    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_TRUE(waitUntil([&] { return picker.requests.size() == 1; }));
    EXPECT_EQ(date->text(), "15/06/2026"); // cancelled
    ASSERT_EQ(picker.requests.size(), 1u);
    // The picker opens at the field's date, with a fixed range and the organisation's display
    // format.
    EXPECT_EQ(picker.requests[0].initial, QDate(2026, 6, 15));
    EXPECT_EQ(picker.requests[0].first, QDate(2000, 1, 1));
    EXPECT_EQ(picker.requests[0].last, QDate(2100, 1, 1));
    EXPECT_EQ(picker.requests[0].dateFormat, "dd/MM/yyyy");
    QTest::keyClick(date, Qt::Key_F4);
    // The chosen date is written into the field in the display format.
    EXPECT_TRUE(waitUntil([&] { return date->text() == "02/05/2027"; }));

    waitForLoad(s, [&] { clickButton(dlg, "updateButton"); });
    EXPECT_EQ(voucher("t-rent")->transactionDate, "2027-05-02");
    // The new date lies outside the period, so the reloaded list no longer shows the voucher.
    EXPECT_EQ(rowOf(s, "t-rent"), -1);
    EXPECT_EQ(snacks(s).back().text, "Transaction updated.");
}

TEST_F(ViewTransactionsTest, RefusedUpdateKeepsTheDialogAndSaysWhy)
{
    seedLedger();
    db->runSync([](Sql& sql) {
        // Every UPDATE on transactions now aborts with the trigger's message, so the refusal comes
        // from the database itself.
        sql.exec("CREATE TRIGGER no_edits BEFORE UPDATE ON transactions BEGIN SELECT RAISE(ABORT, 'books are closed'); END");
    });
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "editVoucher")->setText("V-99");
    clickButton(dlg, "updateButton");
    // The refusal is awaited rather than expected at once after the click.
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_TRUE(dlg->isVisible());
    // The typed correction is kept in the dialog, so it can be retried without retyping.
    EXPECT_EQ(edit(dlg, "editVoucher")->text(), "V-99");
    EXPECT_TRUE(snacks(s).back().text.startsWith("Could not update the transaction: "));
    EXPECT_TRUE(snacks(s).back().text.contains("books are closed"));
    EXPECT_EQ(voucher("t-rent")->voucherNo, "V-1");
    // The Update button is usable for another try after the failure.
    EXPECT_TRUE(dlg->findChild<QPushButton*>(QStringLiteral("updateButton"))->isEnabled());
    cancelForm(dlg);
}

TEST_F(ViewTransactionsTest, DeleteAsksFirstAndOnlyTheConfirmButtonDeletes)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    // This search stays in place through the delete, to check that it is still applied to the
    // reloaded rows.
    QTest::keyClicks(edit(s, "textSearch"), "r");

    clickAction(s->view(), rowOf(s, "t-gift"), Col::Delete);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(), "Delete Transaction");
    // The question names the voucher number, the displayed date and the rounded amount.
    EXPECT_EQ(dlg->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              "Delete voucher \"R-2\" dated 15/06/2026 for ₹100?\n\nThis cannot be undone.");
    // "Cancel" is the default answer.
    EXPECT_TRUE(dlg->findChild<QPushButton*>(dialog_names::cancelButton)->isDefault());
    clickButton(dlg, dialog_names::cancelButton);
    // A short wait, so that a delete, if one had been started, would have landed before the check.
    QTest::qWait(50);
    EXPECT_TRUE(voucher("t-gift"));

    clickAction(s->view(), rowOf(s, "t-gift"), Col::Delete);
    dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    QTest::keyClick(dlg, Qt::Key_Escape); // dismissed counts as no
    QTest::qWait(50);
    EXPECT_TRUE(voucher("t-gift"));
    // No snack at all, since neither answer did anything.
    EXPECT_TRUE(snacks(s).empty());

    clickAction(s->view(), rowOf(s, "t-gift"), Col::Delete);
    dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    waitForLoad(s, [&] { clickButton(dlg, dialog_names::confirmButton); });
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_FALSE(voucher("t-gift"));
    // All six seeded rows stay in the table except the deleted one (6 − 1 = 5), including the two
    // outside the period.
    EXPECT_EQ(count("transactions"), 5);
    EXPECT_EQ(rowOf(s, "t-gift"), -1);
    EXPECT_EQ(edit(s, "textSearch")->text(), "r");
    // With "r" still applied, the three remaining in-period vouchers all match.
    EXPECT_EQ(text(s, "recordCount"), "3 records");
    EXPECT_EQ(snacks(s).back().text, "Transaction deleted.");
    // Deleting uses the standard snack background, not the success green of an update.
    EXPECT_EQ(snacks(s).back().background, theme::snackStandard);
}

// After a search the table's rows are a subset of the loaded ones: edit and delete must reach the
// voucher shown in the clicked row, not the one at that place in the whole period.
TEST_F(ViewTransactionsTest, EditAndDeleteAfterANarrowingSearchActOnTheShownRow)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    // Only the rent's description contains "June", so the one shown row is `t-rent`, not the
    // period's first voucher.
    QTest::keyClicks(edit(s, "textSearch"), "june");
    ASSERT_EQ(shownIds(s), (std::vector<QString>{"t-rent"}));
    // Row 0 of the narrowed table. In the whole period, row 0 would be `t-last`.
    clickAction(s->view(), 0, Col::Edit);
    QDialog* dlg = waitForDialog("editTransactionDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lockedSummary"))->text(),
              QStringLiteral("Type: Expense  |  Account Head: Building Rent  |  Amount: ₹1,500.25"));
    EXPECT_EQ(edit(dlg, "editVoucher")->text(), "V-1");
    EXPECT_EQ(edit(dlg, "editRemarks")->text(), "paid by cheque");
    cancelForm(dlg);
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("editTransactionDialog"); }));

    edit(s, "textSearch")->clear();
    // "Monthly" matches only the gift's description.
    QTest::keyClicks(edit(s, "textSearch"), "monthly");
    ASSERT_EQ(shownIds(s), (std::vector<QString>{"t-gift"}));
    clickAction(s->view(), 0, Col::Delete);
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    // The question names R-2, the shown voucher, not R-4 at row 0 of the whole period.
    EXPECT_EQ(confirm->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              "Delete voucher \"R-2\" dated 15/06/2026 for ₹100?\n\nThis cannot be undone.");
    waitForLoad(s, [&] { clickButton(confirm, dialog_names::confirmButton); });
    EXPECT_FALSE(voucher("t-gift"));
    // The voucher at row 0 of the whole period is untouched.
    EXPECT_TRUE(voucher("t-last"));
    EXPECT_TRUE(shownIds(s).empty());
}

// A right-click on a line offers what its icons do, and what is listed later joins them.
TEST_F(ViewTransactionsTest, ARightClickOnALineOffersItsActions)
{
    seedLedger();
    auto* s = open<ViewTransactionsScreen>();
    // `QSignalSpy` stores arguments in `QVariant`s, so `QMenu*` must be registered before the spy
    // is made.
    qRegisterMetaType<QMenu*>();
    QSignalSpy opened(s->rowMenu(), &RowMenu::opened);
    const int gift = rowOf(s, "t-gift");
    // The point is the centre of column 3 of the gift's row, where a user would right-click.
    const QPoint at = s->view()->visualRect(s->view()->model()->index(gift, 3)).center();
    // The event is sent straight to the viewport, as a mouse right-click there would deliver it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, s->view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(s->view()->viewport(), &click);
    ASSERT_EQ(opened.count(), 1);
    auto* menu = opened[0][0].value<QMenu*>();
    // The signal's second argument is the row the menu was opened for.
    EXPECT_EQ(opened[0][1].toInt(), gift);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Edit…", "Delete…", "Correct…", "Receipt", "History"}));
    // The action is found by object name, so this test does not depend on the action's label.
    menu->findChild<QAction*>(QStringLiteral("deleteRowAction"))->trigger();
    menu->close();
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    // The question is about the right-clicked voucher, R-2.
    EXPECT_TRUE(confirm->findChild<QLabel*>(QLatin1String(dialog_names::message))->text().contains("R-2"));
    clickButton(confirm, dialog_names::cancelButton);

    int printed = -1;
    // An action added after the screen has opened still appears in menus built afterwards; the
    // callback receives the row.
    s->rowMenu()->add({QStringLiteral("Print…"), QStringLiteral("printRowAction"),
                       [&](int row) { printed = row; }, {}});
    // `menuFor` builds a fresh menu that the test owns and frees through the `unique_ptr`.
    std::unique_ptr<QMenu> later(s->rowMenu()->menuFor(gift, s));
    // The five built-in actions plus the added Print… make six.
    ASSERT_EQ(later->actions().size(), 6);
    later->actions().back()->trigger();
    EXPECT_EQ(printed, gift);
}

TEST_F(ViewTransactionsTest, RefusedDeleteLeavesTheRowAndSaysWhy)
{
    seedLedger();
    db->runSync([](Sql& sql) {
        // Every DELETE on transactions aborts with the trigger's message.
        sql.exec("CREATE TRIGGER keep_all BEFORE DELETE ON transactions BEGIN SELECT RAISE(ABORT, 'audit hold'); END");
    });
    auto* s = open<ViewTransactionsScreen>();
    clickAction(s->view(), rowOf(s, "t-rent"), Col::Delete);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    clickButton(dlg, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_TRUE(voucher("t-rent"));
    // The refused voucher is still in the database and still listed.
    EXPECT_NE(rowOf(s, "t-rent"), -1);
    EXPECT_EQ(snacks(s).back().text, "Could not delete the transaction: audit hold");
}

} // namespace

namespace {

// The picker opens at the field's date; a date the picker cannot show starts at the nearest end
// of its range, and text that is no date starts at today.
TEST(TransactionEditDialogDate, PickerStartsAtAShowableDate)
{
    // This test uses no fixture, so it sets up and later removes its own picker and clock.
    ScriptedDatePicker picker;
    DatePicker::setCurrent(&picker);
    // A fixed "today" gives the text that is no date a known starting point for the picker.
    FixedClock clock(QDateTime(QDate(2026, 8, 9), QTime(10, 0)));
    Clock::setCurrent(&clock);
    struct Case {
        const char* stored;
        QDate initial;
        const char* shown;
    };
    // A date before the range starts at its first day and one after it at its last day. The field
    // keeps showing the stored date, converted to dd/MM/yyyy where it parses.
    const Case cases[] = {
        {"1999-05-01", QDate(2000, 1, 1), "01/05/1999"},
        {"2150-01-01", QDate(2100, 1, 1), "01/01/2150"},
        {"not a date", QDate(2026, 8, 9), "not a date"},
        {"2026-07-04", QDate(2026, 7, 4), "04/07/2026"},
    };
    for (const Case& c : cases) {
        Transaction tx;
        tx.transactionDate = QString::fromUtf8(c.stored);
        tx.voucherNo = "V";
        // The dialog is built alone, with a placeholder head, default settings and no parent.
        TransactionEditDialog dlg(tx, placeholderHead(), GlobalSettings::defaultSettings(),
                                  nullptr);
        // The dialog is a stack object, so it must not delete itself when closed.
        dlg.setAttribute(Qt::WA_DeleteOnClose, false);
        dlg.show();
        // Cleared for each case, so `requests[0]` is this case's request.
        picker.requests.clear();
        QTest::keyClick(dlg.findChild<QLineEdit*>(QStringLiteral("editDate")), Qt::Key_F4);
        ASSERT_TRUE(waitUntil([&] { return !picker.requests.empty(); })) << c.stored;
        EXPECT_EQ(picker.requests[0].initial, c.initial) << c.stored;
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("editDate"))->text(), QString::fromUtf8(c.shown));
        // Left as it was, a stored date is written back as stored.
        ASSERT_TRUE(dlg.change() || std::string(c.stored) == "not a date") << c.stored;
        // With no change made, the stored date comes back exactly as stored.
        if (dlg.change()) {
            EXPECT_EQ(dlg.change()->transactionDate, QString::fromUtf8(c.stored));
        }
    }
    // Both globals pointed at objects local to this test and are cleared before those objects go
    // out of scope.
    Clock::setCurrent(nullptr);
    DatePicker::setCurrent(nullptr);
}

} // namespace

namespace {

// A voucher of the closed period shows a padlock where its edit and delete icons were, and its
// row menu offers only its history; the open ones keep theirs.
TEST_F(ViewTransactionsTest, ClosedVouchersShowAPadlockInsteadOfEditAndDelete)
{
    seedLedger();
    // Closes the books up to and including the two same-dated vouchers, and the test waits for the
    // result to be ok.
    ASSERT_TRUE(await(books::closing::closeUntil(ts.scope->books(), QDate(2026, 6, 15),
                                                 books::Source::settings()))
                    .ok());
    auto* s = open<ViewTransactionsScreen>();
    // Reads raw role data from the model for a voucher id, rather than the displayed text.
    const auto cell = [&](const char* id, int column, int role) {
        return s->model()->index(rowOf(s, id), column).data(role);
    };
    // All three vouchers dated on or before the closing date are locked. The gift and rent fall on
    // that date itself, so the close includes it.
    for (const char* id : {"t-rent", "t-gift", "t-ghost"})
        for (int column : {Col::Edit, Col::Delete}) {
            // "closed" replaces the edit or delete action name, and the tool tip explains the
            // lock.
            EXPECT_EQ(cell(id, column, register_table::ActionsRole).toStringList(),
                      QStringList{"closed"})
                << id;
            EXPECT_TRUE(cell(id, column, Qt::ToolTipRole)
                            .toString()
                            .startsWith("The books are closed up to "))
                << id;
        }
    // The voucher after the closing date keeps its ordinary actions.
    EXPECT_EQ(cell("t-last", Col::Edit, register_table::ActionsRole).toStringList(),
              QStringList{"edit"});
    EXPECT_EQ(cell("t-last", Col::Delete, register_table::ActionsRole).toStringList(),
              QStringList{"delete"});

    // A click on the padlock opens nothing.
    clickAction(s->view(), rowOf(s, "t-gift"), Col::Edit);
    clickAction(s->view(), rowOf(s, "t-gift"), Col::Delete);
    QTest::qWait(50);
    // With no name given, `visibleDialog` reports any dialog; none opened.
    EXPECT_EQ(visibleDialog(), nullptr);

    qRegisterMetaType<QMenu*>();
    // A new spy for each call. If no menu opens, an empty list is returned, so the check fails
    // without a crash.
    const auto menuOf = [&](const char* id) {
        QSignalSpy opened(s->rowMenu(), &RowMenu::opened);
        const QPoint at =
            s->view()->visualRect(s->view()->model()->index(rowOf(s, id), 3)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                                s->view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s->view()->viewport(), &click);
        QStringList texts;
        if (opened.count() == 1) {
            auto* menu = opened[0][0].value<QMenu*>();
            for (QAction* a : menu->actions())
                texts << a->text();
            // The menu is closed, so the next call starts with none open.
            menu->close();
        }
        return texts;
    };
    // The closed voucher loses Edit, Delete and Correct but keeps Receipt and History.
    EXPECT_EQ(menuOf("t-gift"), (QStringList{"Receipt", "History"}));
    EXPECT_EQ(menuOf("t-last"), (QStringList{"Edit…", "Delete…", "Correct…", "Receipt", "History"}));
}

// "Receipt" is for income above zero: an expense's or a zero income's is greyed out and says
// why; an income's makes the receipt in the preview.
TEST_F(ViewTransactionsTest, TheReceiptActionIsForIncomeOnlyAndSaysWhyNot)
{
    seedLedger();
    // An income voucher with a zero amount, for the "above zero" refusal.
    addVoucher({"t-zero", "h-don", 0, "2026-06-16", "R-6"});
    auto* s = open<ViewTransactionsScreen>();
    // Output that would be shared or saved is recorded here instead, so the rendered receipt can
    // be inspected.
    RecordingShareOrSave preview;
    ShareOrSave::setCurrent(&preview);
    const struct {
        const char* id;
        QString whyNot; // empty: enabled
    } cases[] = {
        {"t-rent", "Receipts are made for income vouchers only."},
        {"t-zero", "A receipt needs an amount above zero."},
        {"t-gift", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<QMenu> menu(s->rowMenu()->menuFor(rowOf(s, c.id), s));
        auto* receipt = menu->findChild<QAction*>(QStringLiteral("receiptRowAction"));
        ASSERT_NE(receipt, nullptr);
        EXPECT_EQ(receipt->isEnabled(), c.whyNot.isEmpty());
        // An enabled action's tool tip is its own text; a greyed one carries the reason.
        EXPECT_EQ(receipt->toolTip(), c.whyNot.isEmpty() ? receipt->text() : c.whyNot);
        // Only the enabled gift receipt is triggered, so exactly one output is expected.
        if (c.whyNot.isEmpty())
            receipt->trigger();
    }
    // A generous wait of up to 20 seconds, since the receipt is rendered to a PDF before being
    // handed over.
    ASSERT_TRUE(waitUntil([&] { return preview.received.size() == 1; }, 20000));
    // The receipt names the gift's voucher number.
    EXPECT_TRUE(pdfText(preview.received[0].renderedPath()).contains("R-2"));
    // The recorder is local to this test and is removed before it goes out of scope.
    ShareOrSave::setCurrent(nullptr);
}

} // namespace
