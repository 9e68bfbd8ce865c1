#include "home_fixture.h"

#include "platform/clock.h"
#include "screens/home_entry_form.h"
#include "services/period_ledger.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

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
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return w->hasFocus(); }));
    }
    // Keys go to whichever widget has the focus, as they would from a keyboard.
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    // A list finds an entry by the letters typed in quick succession; a pause starts afresh.
    void typeInList(const QString& text)
    {
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        type(text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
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
};

TEST_F(KeyboardEntryTest, TabFollowsReadingOrderWithNoHiddenStops)
{
    const QStringList order = {"dateInput",      "voucherInput",      "headInput",
                               "addHeadButton",  "descriptionInput",  "amountInput",
                               "donorCodeInput", "searchDonorButton", "addDonorButton",
                               "remarksInput",   "manualRefInput",    "saveButton",
                               "resetButton"};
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
}

TEST_F(KeyboardEntryTest, ThreeVouchersByKeysAlone)
{
    // 1: an income with a donor code, saved by Enter in the code field.
    focus(field("dateInput"));
    tab();
    type("R-1");
    tab();
    typeInList("Don");
    tab(2);
    type("Monthly gift");
    tab();
    type("1,500");
    tab();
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
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("2025-06-15"));

    // 2: an expense, the head found by its first letter, saved by Enter in the remarks.
    type("P-1");
    tab();
    typeInList("R");
    tab(2);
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
    type("01/05/2025");
    tab();
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("2025-05-01"));
    type("R-2");
    tab();
    typeInList("Du");
    tab(2);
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
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("2025-05-01"));
}

TEST_F(KeyboardEntryTest, TypedDateThatIsNoDateIsRefusedAndTheLastGoodOneStays)
{
    struct Case {
        QString typed, shown, snack;
    };
    const QString hint = QStringLiteral("Please enter the date as dd/MM/yyyy or yyyy-MM-dd.");
    const std::vector<Case> cases = {
        {"2025-04-02", "2025-04-02", ""},
        {"31/02/2025", "2025-04-02", hint},
        {"yesterday", "2025-04-02", hint},
        {"", "2025-04-02", hint},
        {"1999-12-31", "2025-04-02", "Date must lie between 2000-01-01 and 2100-01-01."},
        {" 03/04/2025 ", "2025-04-03", ""},
    };
    for (const Case& c : cases) {
        focus(field("dateInput"));
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        type(c.typed);
        const qsizetype before = snacks().size();
        tab();
        EXPECT_EQ(field("dateInput")->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(snacks().mid(before), c.snack.isEmpty() ? QStringList() : QStringList{c.snack})
            << c.typed.toStdString();
    }
    // A refused date typed and then saved by Enter stops the save.
    focus(field("dateInput"));
    press(Qt::Key_A, Qt::ControlModifier);
    type("32/01/2025");
    const qsizetype before = snacks().size();
    press(Qt::Key_Return);
    EXPECT_EQ(snacks().mid(before), QStringList{hint});
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("2025-04-03"));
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

    // A code that names nobody is looked up at save, as before, and the voucher goes without.
    focus(field("voucherInput"));
    type("V-9");
    tab();
    typeInList("Don");
    focus(field("amountInput"));
    type("10");
    tab();
    type("99");
    press(Qt::Key_Return);
    waitForSave(1);
    EXPECT_TRUE(snacks().contains("Donor code not found."));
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
