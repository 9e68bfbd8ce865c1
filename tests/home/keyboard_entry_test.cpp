#include "home_fixture.h"

#include "platform/clock.h"
#include "platform/share_or_save.h"
#include "screens/home_entry_form.h"
#include "services/period_ledger.h"
#include "widgets/field_marks.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <iostream>
#include <map>

using namespace testing_support;

// The entry form driven by key events alone, as a bookkeeper entering a day's vouchers.
class KeyboardEntryTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        Clock::setCurrent(clock.get());
        donations = head(QStringLiteral("Donations"));
        rent = head(QStringLiteral("Rent"), QStringLiteral("Expense"));
        head(QStringLiteral("Dues"));
        ravi = donor(12, QStringLiteral("Ravi"), QStringLiteral("Menon"));
        donor(1, QStringLiteral("Asha"));
        open();
        form = dash->entryForm();
        stack->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    }
    void TearDown() override
    {
        HomeFixture::TearDown();
        Clock::setCurrent(nullptr);
    }

    QWidget* focused() { return QApplication::focusWidget(); }
    QString focusedName() { return focused() ? focused()->objectName() : QString(); }
    QLineEdit* field(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    void focus(QWidget* w)
    {
        // The offscreen platform may leave a closed popup or dialog as the active window; a desk
        // would not.
        if (QApplication::activeWindow() != w->window()) {
            w->window()->activateWindow();
            QApplication::setActiveWindow(w->window());
            EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
        }
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return w->hasFocus(); }));
    }
    // Keys go to whichever widget has the focus, as they would from a keyboard; each is counted.
    void type(const QString& text)
    {
        keys += int(text.size());
        QTest::keyClicks(focused(), text);
    }
    // A list finds an entry by the letters typed in quick succession; a pause starts afresh.
    void typeInList(const QString& text)
    {
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        type(text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        ++keys;
        QTest::keyClick(focused(), key, mods);
    }
    void tab(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            press(Qt::Key_Tab);
    }
    QStringList snacks()
    {
        QStringList out;
        for (const auto& m : SnackBarHost::forWidget(dash)->history())
            out << m.text;
        return out;
    }
    std::vector<Transaction> stored()
    {
        return db->runSync(
            [](Sql& sql) { return sql.select<Transaction>(QStringLiteral("ORDER BY rowid")); });
    }
    // Waits for the save started by a key to write its row and finish.
    void waitForSave(size_t rows)
    {
        ASSERT_TRUE(waitUntil([&] { return stored().size() == rows && !form->isSaving(); }))
            << snacks().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(waitUntil([&] { return snacks().contains("Transaction saved successfully."); }));
    }

    std::unique_ptr<FixedClock> clock;
    QString donations, rent, ravi;
    HomeEntryForm* form = nullptr;
    int keys = 0; // every key typed or pressed
};

// Tab runs through the fields and "Save" only; the other buttons answer to Alt and their letter.
TEST_F(KeyboardEntryTest, TabFollowsReadingOrderWithNoHiddenStops)
{
    const QStringList order = {"dateInput",        "voucherInput",   "headInput",
                               "descriptionInput", "amountInput",    "modeInput",
                               "referenceInput",   "donorCodeInput", "remarksInput",
                               "manualRefInput",   "saveButton"};
    for (int width : {1000, 600}) {
        stack->resize(width, 800);
        focus(field("dateInput"));
        QStringList forward{focusedName()};
        for (int i = 1; i < order.size(); ++i) {
            tab();
            forward << focusedName();
        }
        EXPECT_EQ(forward, order) << width;
        QStringList backward{focusedName()};
        for (int i = 1; i < order.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focusedName();
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, order) << width;
    }
    // The buttons left out of the Tab order keep their keys, and their tooltips say so.
    struct Mnemonic {
        const char* button;
        Qt::Key key;
        const char* tip;
    };
    for (const Mnemonic& m : {Mnemonic{"addDonorButton", Qt::Key_A, "Alt+A"},
                              Mnemonic{"addHeadButton", Qt::Key_H, "Alt+H"},
                              Mnemonic{"searchDonorButton", Qt::Key_S, "Alt+S"}}) {
        auto* b = form->findChild<QPushButton*>(QLatin1String(m.button));
        EXPECT_TRUE(b->toolTip().contains(QLatin1String(m.tip))) << m.button;
        QSignalSpy clicked(b, &QPushButton::clicked);
        focus(field("descriptionInput"));
        // Through the window, as a keyboard types it: the window's shortcuts see it whichever
        // widget the offscreen platform last took for the active one.
        ++keys;
        QTest::keyClick(stack->windowHandle(), m.key, Qt::AltModifier);
        // A mnemonic presses its button as a short animated click.
        EXPECT_TRUE(clicked.count() == 1 || clicked.wait(2000)) << m.button << " focus on " << focusedName().toStdString();
        EXPECT_EQ(clicked.count(), 1) << m.button;
        // Close what the button opened.
        if (QDialog* dlg = visibleDialog())
            dlg->reject();
        if (navigator->depth() > 0)
            navigator->popTop();
        ASSERT_TRUE(waitUntil([&] { return !visibleDialog() && navigator->depth() == 0; }));
        // What was closed goes for good once the event loop has run (deleteLater).
        QTest::qWait(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(KeyboardEntryTest, ThreeVouchersByKeysAlone)
{
    // 1: an income with a donor code, saved by Enter in the code field.
    focus(field("dateInput"));
    tab();
    type("R-1");
    tab();
    typeInList("Don");
    tab();
    type("Monthly gift");
    tab();
    type("1,500");
    tab(3); // past the mode and the reference
    type("12");
    // The donor shows beside the code as soon as the code names one.
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor() && form->foundDonor()->id == ravi; }));
    EXPECT_TRUE(form->findChild<QFrame*>(QStringLiteral("foundDonorBadge"))->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("foundDonorName"))->text(),
              QStringLiteral("Ravi (Menon)"));
    press(Qt::Key_Return);
    waitForSave(1);
    // Ready for the next voucher of the day.
    EXPECT_EQ(focusedName(), QStringLiteral("voucherInput"));
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("15/06/2025"));

    // 2: an expense, the head found by its first letter, saved by Enter in the remarks.
    type("P-1");
    tab();
    typeInList("R");
    tab();
    type("Electricity");
    tab();
    type("800");
    tab(4);
    type("June bill");
    press(Qt::Key_Enter);
    waitForSave(2);
    EXPECT_EQ(focusedName(), QStringLiteral("voucherInput"));

    // 3: a typed date in the organisation's format, saved by Ctrl+S from the amount.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), QStringLiteral("dateInput"));
    press(Qt::Key_A, Qt::ControlModifier);
    type("1/5/2025");
    tab();
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("01/05/2025"));
    type("R-2");
    tab();
    typeInList("Du");
    tab();
    type("Annual dues");
    tab();
    type("250.50");
    press(Qt::Key_S, Qt::ControlModifier);
    waitForSave(3);

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        QString voucher, date, description, remarks;
        double amount;
        std::optional<QString> member;
    };
    const QString dues = dash->ledger().heads.back().id;
    const std::vector<std::pair<Expected, QString>> expected = {
        {{"R-1", "2025-06-15", "Monthly gift", "", 1500, ravi}, donations},
        {{"P-1", "2025-06-15", "Electricity", "June bill", 800, std::nullopt}, rent},
        {{"R-2", "2025-05-01", "Annual dues", "", 250.5, std::nullopt}, dues},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [e, headId] = expected[i];
        EXPECT_EQ(rows[i].voucherNo, e.voucher) << i;
        EXPECT_EQ(rows[i].transactionDate, e.date) << i;
        EXPECT_EQ(rows[i].description, e.description) << i;
        EXPECT_EQ(rows[i].remarks, e.remarks) << i;
        EXPECT_EQ(rows[i].amount, e.amount) << i;
        EXPECT_EQ(rows[i].memberId, e.member) << i;
        EXPECT_EQ(rows[i].headId, headId) << i;
        EXPECT_EQ(rows[i].preDigitizationRef, std::nullopt) << i;
    }
    // The typed date stays for the next voucher.
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("01/05/2025"));
}

// A typed date that is no real date is never replaced: it stays as typed, marked, and saving
// stops with a message naming the forms accepted.
TEST_F(KeyboardEntryTest, ATypedDateThatIsNoDateStaysAsTypedAndStopsTheSave)
{
    struct Case {
        QString typed, shown;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"2025-04-02", "02/04/2025", false},
        {"31-Feb-2025", "31-Feb-2025", true},
        {"05/04/2025", "05/04/2025", false},
        {"yesterday", "yesterday", true},
        {" 3/4/2025 ", "03/04/2025", false},
        {"1999-12-31", "1999-12-31", true},
    };
    for (const Case& c : cases) {
        focus(field("dateInput"));
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        type(c.typed);
        tab();
        EXPECT_EQ(field("dateInput")->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(field_marks::isMarked(field("dateInput")), c.marked) << c.typed.toStdString();
        EXPECT_EQ(focusedName(), QStringLiteral("voucherInput")) << "leaving is never stopped";
    }
    // Saving with a date that is none stops at the date.
    focus(field("dateInput"));
    press(Qt::Key_A, Qt::ControlModifier);
    type("32/01/2025");
    const qsizetype before = snacks().size();
    press(Qt::Key_Return);
    EXPECT_EQ(snacks().mid(before),
              QStringList{"Date \"32/01/2025\" is not a real date. Please enter it as dd/MM/yyyy, "
                          "d/M/yyyy, dd-MMM-yyyy or yyyy-MM-dd."});
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("32/01/2025"));
    EXPECT_EQ(focusedName(), QStringLiteral("dateInput"));
    EXPECT_TRUE(stored().empty());
}

TEST_F(KeyboardEntryTest, TypedDonorCodeLinksAndUnlinksAsItChanges)
{
    donor(125, QStringLiteral("Gita"));
    focus(field("donorCodeInput"));
    type("1");
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor() && form->foundDonor()->donorCode == 1; }));
    type("2");
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor() && form->foundDonor()->id == ravi; }));
    type("3");
    // 123 names nobody: the badge goes at once, and the save rules say the rest.
    EXPECT_FALSE(form->foundDonor());
    QTest::qWait(100);
    EXPECT_FALSE(form->findChild<QFrame*>(QStringLiteral("foundDonorBadge"))->isVisibleTo(form));
    press(Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor() && form->foundDonor()->id == ravi; }));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_FALSE(form->foundDonor());

    // A code that names nobody stops the save; cleared, the voucher goes without a donor.
    focus(field("voucherInput"));
    type("V-9");
    tab();
    typeInList("Don");
    focus(field("amountInput"));
    type("10");
    tab(3);
    type("99");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return snacks().contains("Donor code not found."); }));
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(focusedName(), QStringLiteral("donorCodeInput"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    waitForSave(1);
    EXPECT_EQ(stored().back().memberId, std::nullopt);
}

TEST_F(KeyboardEntryTest, CtrlSSavesFromAnywhereOnTheHomeScreen)
{
    focus(dash->findChild<QTableView*>());
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return snacks().contains("Please select an Account Head."); }));
    // Enter on the closed head list saves as well.
    focus(form->findChild<QComboBox*>(QStringLiteral("headInput")));
    const qsizetype before = snacks().size();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return snacks().size() > before; }));
    EXPECT_EQ(snacks().back(), QStringLiteral("Please select an Account Head."));
}

// "Save & Receipt" and Ctrl+Shift+S save the voucher and hand its receipt to the preview; an
// expense is saved too, and the snack says why it has no receipt.
TEST_F(KeyboardEntryTest, SaveAndReceiptSavesAndShowsTheReceipt)
{
    RecordingShareOrSave preview;
    ShareOrSave::setCurrent(&preview);
    const QString noReceipt =
        QStringLiteral("No receipt: Receipts are made for income vouchers only.");
    struct Case {
        bool byKeys;
        const char* head;
        const char* voucherNo;
        bool receipt;
    };
    const Case cases[] = {
        {false, "Donations", "R-11", true},
        {true, "Donations", "R-12", true},
        {false, "Rent", "E-5", false},
        {true, "Rent", "E-6", false},
    };
    size_t rows = 0;
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voucherNo);
        preview.received.clear();
        auto* heads = form->findChild<QComboBox*>(QStringLiteral("headInput"));
        heads->setCurrentIndex(heads->findText(QLatin1String(c.head)));
        field("amountInput")->setText(QStringLiteral("250"));
        field("voucherInput")->setText(QLatin1String(c.voucherNo));
        if (c.byKeys) {
            focus(field("amountInput"));
            press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            form->findChild<QPushButton*>(QStringLiteral("saveReceiptButton"))->click();
        }
        waitForSave(++rows);
        EXPECT_EQ(stored().back().voucherNo, QLatin1String(c.voucherNo));
        if (c.receipt) {
            ASSERT_TRUE(waitUntil([&] { return preview.received.size() == 1; }, 20000))
                << snacks().join(QStringLiteral(" | ")).toStdString();
            const QString text = testing_support::pdfText(preview.received[0].renderedPath());
            EXPECT_TRUE(text.contains(QStringLiteral("Receipt No"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.voucherNo))) << text.toStdString();
        } else {
            ++refused;
            ASSERT_TRUE(waitUntil([&] { return snacks().count(noReceipt) == refused; }, 20000))
                << snacks().join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(preview.received.empty());
        }
    }
    EXPECT_EQ(snacks().count(QStringLiteral("Transaction saved successfully.")), 4);
    ShareOrSave::setCurrent(nullptr);
}

// Twenty vouchers of a day's work entered by keys alone, each key counted: incomes carry a donor
// code, every fourth voucher a remark, and the date changes three times. The keys per voucher is
// the figure the treasurer's desk is measured by.
TEST_F(KeyboardEntryTest, TwentyVouchersByKeysAloneAndTheKeysTheyTake)
{
    struct Entry {
        const char* head; // first letters, as typed in the head list
        const char* description;
        const char* amount;
        bool donor;
        const char* remark;
    };
    const Entry day[] = {
        {"Do", "Monthly gift", "1500", true, ""},   {"Re", "Hall rent", "12,000", false, ""},
        {"Du", "Annual dues", "250", true, ""},      {"Do", "Festival gift", "5,000", true, "cash"},
        {"Re", "Electricity", "1,840.50", false, ""}, {"Do", "Gift", "500", true, ""},
        {"Du", "Dues", "250", true, ""},             {"Re", "Water", "320", false, "cheque"},
        {"Do", "Gift", "2000", true, ""},            {"Do", "Gift", "750", true, ""},
        {"Re", "Repairs", "6,250.50", false, ""},    {"Du", "Dues", "250", true, "late"},
        {"Do", "Building fund", "10000", true, ""},  {"Re", "Printing", "900", false, ""},
        {"Do", "Gift", "300", true, ""},             {"Du", "Dues", "250", true, "cash"},
        {"Re", "Telephone", "1,180", false, ""},     {"Do", "Gift", "1000", true, ""},
        {"Do", "Gift", "100", true, ""},             {"Re", "Stationery", "415", false, "receipt"},
    };
    const std::map<int, QString> dates = {{0, "2/6/2025"}, {7, "3/6/2025"}, {14, "4/6/2025"}};
    focus(field("voucherInput"));
    keys = 0;
    for (int i = 0; i < 20; ++i) {
        const Entry& e = day[i];
        if (dates.count(i)) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            press(Qt::Key_A, Qt::ControlModifier);
            type(dates.at(i));
            tab();
        }
        type(QStringLiteral("V%1").arg(101 + i));
        tab();
        typeInList(QLatin1String(e.head));
        tab();
        type(QLatin1String(e.description));
        tab();
        type(QLatin1String(e.amount));
        if (e.donor) {
            tab(3);
            type("12");
        }
        if (*e.remark) {
            tab(e.donor ? 1 : 4);
            type(QLatin1String(e.remark));
        }
        press(Qt::Key_Return);
        waitForSave(size_t(i) + 1);
        ASSERT_EQ(focusedName(), QStringLiteral("voucherInput"));
    }
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[4].amount, 1840.5);
    EXPECT_EQ(rows[1].amount, 12000);
    EXPECT_EQ(rows[0].memberId, std::optional<QString>(ravi));
    EXPECT_EQ(rows[1].memberId, std::nullopt);
    EXPECT_EQ(rows[7].transactionDate, QStringLiteral("2025-06-03"));
    EXPECT_EQ(rows[19].transactionDate, QStringLiteral("2025-06-04"));
    const double perVoucher = keys / 20.0;
    RecordProperty("keysPerVoucher", QString::number(perVoucher, 'f', 1).toStdString());
    std::cout << "20 vouchers took " << keys << " keys: " << perVoucher << " a voucher\n";
    // Every key above is one the voucher's own texts or a field change needs: no Tab goes to a
    // button, and no key is spent on leaving or on the donor.
    EXPECT_LE(perVoucher, 30);
}
