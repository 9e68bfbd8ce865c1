#include "home_fixture.h"

#include "platform/clock.h"
#include "screens/add_head_dialog.h"
#include "screens/donor_search_dialog.h"
#include "screens/home_entry_form.h"
#include "screens/home_voucher_table.h"
#include "services/period_ledger.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/eliding_label.h"
#include "widgets/field_marks.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <cmath>
#include <limits>

using namespace testing_support;

namespace {

const QColor kStandard(0x32, 0x32, 0x32);
const QColor kSuccess(0x38, 0x8E, 0x3C);

} // namespace

class EntryFormTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        Clock::setCurrent(clock.get());
        donations = head(QStringLiteral("Donations"));
        rent = head(QStringLiteral("Rent"), QStringLiteral("Expense"));
        open();
        form = dash->entryForm();
    }
    void TearDown() override
    {
        HomeFixture::TearDown();
        Clock::setCurrent(nullptr);
    }

    QLineEdit* field(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QComboBox* heads() { return form->findChild<QComboBox*>(QStringLiteral("headInput")); }
    void chooseHead(const QString& name) { heads()->setCurrentIndex(heads()->findText(name)); }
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
    // Presses "Save" and waits until the save (with its reload) has finished.
    void save()
    {
        form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    }
    void fill(const QString& amount, const QString& voucherNo)
    {
        chooseHead(QStringLiteral("Donations"));
        field("amountInput")->setText(amount);
        field("voucherInput")->setText(voucherNo);
    }

    std::unique_ptr<FixedClock> clock;
    QString donations, rent;
    HomeEntryForm* form = nullptr;
};

TEST_F(EntryFormTest, FieldsLabelsAndHints)
{
    const std::vector<std::tuple<const char*, const char*, const char*>> fields = {
        {"dateField", "dateInput", "Date"},
        {"voucherField", "voucherInput", "Voucher No"},
        {"descriptionField", "descriptionInput", "Description"},
        {"amountField", "amountInput", "0.00"},
        {"donorCodeField", "donorCodeInput", "Code, digits only (if applicable)"},
        {"remarksField", "remarksInput", "Remarks (optional)"},
        {"manualRefField", "manualRefInput", "Manual Ledger Reference"},
    };
    const QStringList labels = {
        "Date",    "Receipt / Voucher No", "Description", "Amount", "Donor Code",
        "Remarks", "Pre-Digitization Ref"};
    for (size_t i = 0; i < fields.size(); ++i) {
        auto [box, input, hint] = fields[i];
        auto* label = form->findChild<QLabel*>(QLatin1String(box) + QStringLiteral("Label"));
        ASSERT_NE(label, nullptr) << box;
        EXPECT_EQ(label->text(), labels[qsizetype(i)]);
        EXPECT_EQ(field(input)->placeholderText(), QLatin1String(hint));
    }
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("headFieldLabel"))->text(),
              QStringLiteral("Account Head"));
    EXPECT_EQ(heads()->placeholderText(), QStringLiteral("-- Select --"));
    EXPECT_EQ(heads()->currentIndex(), -1);
    // In the organisation's format (dd/MM/yyyy by default).
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("15/06/2025"));
    // A date may be typed as well as picked.
    EXPECT_FALSE(field("dateInput")->isReadOnly());
    // The drop-down offers the heads in the order the database returned them.
    ASSERT_EQ(heads()->count(), 2);
    EXPECT_EQ(heads()->itemText(0), QStringLiteral("Donations"));
    EXPECT_EQ(heads()->itemData(1).toString(), rent);
}

// One message for the first failing check, at the field it is about: marked and focused.
TEST_F(EntryFormTest, ValidationStopsAtTheFirstFailingCheck)
{
    struct Case {
        bool head;
        QString amount, voucherNo, message;
        const char* field; // nullptr: the head list
    };
    const std::vector<Case> cases = {
        {false, "", "", "Please select an Account Head.", nullptr},
        {false, "100", "V1", "Please select an Account Head.", nullptr},
        {true, "   ", "", "Please enter an amount.", "amountInput"},
        {true, "abc", "", "Please enter the amount as a number.", "amountInput"},
        {true, "1e14", "", "Please enter the amount as a number.", "amountInput"},
        {true, "100000000000000", "",
         "Amount must lie between -10,000,000,000,000 and 10,000,000,000,000.", "amountInput"},
        {true, "100", "   ", "Please enter a Voucher / Receipt No.", "voucherInput"},
    };
    stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        form->resetForm();
        if (c.head)
            chooseHead(QStringLiteral("Rent"));
        field("amountInput")->setText(c.amount);
        field("voucherInput")->setText(c.voucherNo);
        field("donorCodeInput")->setText(QStringLiteral("12a"));
        const size_t before = SnackBarHost::forWidget(dash)->history().size();
        save();
        const auto& history = SnackBarHost::forWidget(dash)->history();
        ASSERT_EQ(history.size(), before + 1);
        EXPECT_EQ(history.back().text, c.message);
        EXPECT_EQ(history.back().background, kStandard);
        QWidget* about = c.field ? static_cast<QWidget*>(field(c.field)) : heads();
        EXPECT_TRUE(field_marks::isMarked(about));
        EXPECT_TRUE(waitUntil([&] { return about->hasFocus(); }));
        // Nothing written, nothing cleared.
        EXPECT_EQ(field("amountInput")->text(), c.amount);
        EXPECT_EQ(field("donorCodeInput")->text(), QStringLiteral("12a"));
        EXPECT_EQ(form->selectedHeadId().has_value(), c.head);
    }
    EXPECT_TRUE(stored().empty());
}

TEST_F(EntryFormTest, SavedRowHoldsTheTrimmedFieldsAndTheFormClearsExceptTheDate)
{
    fill(QStringLiteral("  250.5  "), QStringLiteral("  R-17 "));
    field("descriptionInput")->setText(QStringLiteral("   "));
    field("manualRefInput")->setText(QStringLiteral("0042"));
    save();

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    const Transaction& t = rows[0];
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(t.id)
            .hasMatch())
        << t.id.toStdString();
    EXPECT_EQ(t.headId, donations);
    EXPECT_EQ(t.amount, 250.5);
    EXPECT_EQ(t.transactionDate, QStringLiteral("2025-06-15"));
    EXPECT_EQ(t.voucherNo, QStringLiteral("R-17"));
    EXPECT_EQ(t.memberId, std::nullopt);
    EXPECT_EQ(t.description, std::optional<QString>(QString()));
    EXPECT_EQ(t.remarks, std::optional<QString>(QString()));
    EXPECT_EQ(t.preDigitizationRef, std::optional<qint64>(42));

    EXPECT_EQ(snacks().back(), QStringLiteral("Transaction saved successfully."));
    EXPECT_EQ(SnackBarHost::forWidget(dash)->history().back().background, kSuccess);
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("15/06/2025"))
        << "the organisation's format";
    for (const char* name : {"descriptionInput", "amountInput", "donorCodeInput", "remarksInput",
                             "manualRefInput", "referenceInput"})
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    // The next number of the series waits, selected, in the voucher field.
    ASSERT_TRUE(waitUntil([&] { return field("voucherInput")->text() == QStringLiteral("R-18"); }));
    EXPECT_EQ(field("voucherInput")->selectedText(), QStringLiteral("R-18"));
    EXPECT_FALSE(form->selectedHeadId());
    EXPECT_EQ(heads()->currentIndex(), -1);
    // The home screen reloaded: the voucher is listed and counted.
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 1);
    EXPECT_EQ(dash->ledger().income, 250.5);
}

TEST_F(EntryFormTest, AmountsAndReferencesThatAreStored)
{
    struct Case {
        QString amountText;
        double amount;
        QString refText;
        std::optional<qint64> ref;
    };
    const std::vector<Case> cases = {
        {"1,500", 1500, "", std::nullopt},
        {"1,50,000", 150000, " 0042 ", 42},
        {"1,500.50", 1500.5, "-7", -7},
        {"-50", -50, "+5", 5},
        {" 250.5 ", 250.5, "999999999999999", 999999999999999},
        {".5", 0.5, "", std::nullopt},
        {"-10000000000000", -1e13, "", std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        fill(cases[i].amountText, QStringLiteral("V%1").arg(i));
        field("manualRefInput")->setText(cases[i].refText);
        save();
    }
    const auto rows = stored();
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows[i].amount, cases[i].amount) << cases[i].amountText.toStdString();
        EXPECT_EQ(rows[i].preDigitizationRef, cases[i].ref) << cases[i].refText.toStdString();
    }
}

TEST_F(EntryFormTest, WhatTheBooksCannotKeepIsRefusedAndNothingIsSaved)
{
    const QString notANumber = QStringLiteral("Please enter the amount as a number.");
    const QString tooLarge =
        QStringLiteral("Amount must lie between -10,000,000,000,000 and 10,000,000,000,000.");
    const QString notWhole = QStringLiteral("Pre-Digitization Ref must be a whole number.");
    struct Case {
        const char* input;
        QString text;
        QString message;
    };
    const std::vector<Case> cases = {
        {"amountInput", "abc", notANumber},
        {"amountInput", "1,5", notANumber},
        {"amountInput", "1.500,50", notANumber},
        {"amountInput", "nan", notANumber},
        {"amountInput", "Infinity", notANumber},
        {"amountInput", "1e5", notANumber},
        {"amountInput", "1e999", notANumber},
        {"amountInput", "+500", notANumber},
        {"amountInput", "10000000000001", tooLarge},
        {"manualRefInput", "A12", notWhole},
        {"manualRefInput", "12b", notWhole},
        {"manualRefInput", "1.5", notWhole},
        {"manualRefInput", "1234567890123456", "Pre-Digitization Ref may have at most 15 digits."},
        {"descriptionInput", QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         "Description contains a control character; remove it to save."},
        {"remarksInput", "bell", "Remarks contains a control character; remove it to save."},
        {"voucherInput", "V",
         "Receipt / Voucher No contains a control character; remove it to save."},
    };
    for (const Case& c : cases) {
        form->resetForm();
        fill(QStringLiteral("100"), QStringLiteral("V1"));
        field(c.input)->setText(c.text);
        const qsizetype before = snacks().size();
        save();
        EXPECT_EQ(snacks().mid(before), QStringList{c.message})
            << c.input << " " << c.text.toStdString();
        EXPECT_EQ(field(c.input)->text(), c.text);
    }
    EXPECT_TRUE(stored().empty());
    // Each text field has a maximum length, tighter for numbers and codes.
    EXPECT_EQ(field("descriptionInput")->maxLength(), 32767);
    EXPECT_EQ(field("remarksInput")->maxLength(), 32767);
    for (const char* name : {"voucherInput", "amountInput", "donorCodeInput", "manualRefInput"})
        EXPECT_EQ(field(name)->maxLength(), 100) << name;
}

// A typed donor code must name a donor: one that is no number, too long or of nobody stops the
// save with its message, marks the code and keeps the form; cleared, the voucher saves without.
TEST_F(EntryFormTest, ADonorCodeThatNamesNoDonorStopsTheSave)
{
    const QString ravi = donor(12, QStringLiteral("Ravi"), QStringLiteral("Menon"));
    struct Case {
        QString code;
        QString message; // empty: saved
        std::optional<QString> member;
    };
    const std::vector<Case> cases = {
        {"12a", "Donor code must be a number.", std::nullopt},
        {"99", "Donor code not found.", std::nullopt},
        {"1234567890123456", "Donor Code may have at most 15 digits.", std::nullopt},
        {"", "", std::nullopt},
        {" 12 ", "", ravi},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.code.toStdString());
        const qsizetype before = snacks().size();
        const size_t rows = stored().size();
        fill(QStringLiteral("10"), QStringLiteral("D%1").arg(i));
        field("donorCodeInput")->setText(c.code);
        save();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(snacks().mid(before), QStringList{c.message});
            EXPECT_EQ(stored().size(), rows);
            EXPECT_EQ(field("donorCodeInput")->text(), c.code);
            EXPECT_EQ(field("voucherInput")->text(), QStringLiteral("D%1").arg(i));
            EXPECT_TRUE(field_marks::isMarked(field("donorCodeInput")));
            EXPECT_TRUE(waitUntil([&] { return field("donorCodeInput")->hasFocus(); }));
            form->resetForm();
            continue;
        }
        EXPECT_EQ(snacks().mid(before), QStringList{"Transaction saved successfully."});
        ASSERT_EQ(stored().size(), rows + 1);
        EXPECT_EQ(stored().back().memberId, c.member);
        EXPECT_FALSE(form->foundDonor());
    }
    // The code field takes digits only, as its hint says.
    QLineEdit* code = field("donorCodeInput");
    code->clear();
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("D0x01"));
    EXPECT_EQ(code->text(), QStringLiteral("001"));
}

// Leaving the code field says at once whether it names a donor.
TEST_F(EntryFormTest, LeavingTheDonorCodeSaysWhetherItNamesADonor)
{
    donor(12, QStringLiteral("Ravi"));
    stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    QLineEdit* code = field("donorCodeInput");
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("77"));
    field("remarksInput")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains("Donor code not found."); }));
    EXPECT_TRUE(field_marks::isMarked(code));
    EXPECT_TRUE(field("remarksInput")->hasFocus()) << "the focus stays where the user took it";
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClicks(code, QStringLiteral("12"));
    field("remarksInput")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));
    EXPECT_FALSE(field_marks::isMarked(code));
}

TEST_F(EntryFormTest, PickedDonorStaysLinkedWhenTheCodeIsEdited)
{
    donor(7, QStringLiteral("Anand"));
    const QString meera = donor(21, QStringLiteral("Meera"), QStringLiteral("Iyer"));
    form->findChild<QPushButton*>(QStringLiteral("searchDonorButton"))->click();
    auto* dlg = qobject_cast<DonorSearchDialog*>(waitForDialog("donorSearchDialog"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Search Donor"));
    EXPECT_EQ(dlg->searchField()->placeholderText(), QStringLiteral("Search by name or code…"));
    EXPECT_EQ(dlg->model()->rowCount(), 2);
    QTest::keyClicks(dlg->searchField(), QStringLiteral("mee"));
    ASSERT_EQ(dlg->model()->rowCount(), 1);
    const QModelIndex first = dlg->model()->index(0, 0);
    EXPECT_EQ(first.data(DonorListModel::FamilyNameRole).toString(), QStringLiteral("Iyer"));
    emit dlg->list()->clicked(first);
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));
    EXPECT_EQ(form->foundDonor()->id, meera);
    EXPECT_EQ(field("donorCodeInput")->text(), QStringLiteral("21"));
    auto* badge = form->findChild<QFrame*>(QStringLiteral("foundDonorBadge"));
    EXPECT_TRUE(badge->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("foundDonorName"))->text(),
              QStringLiteral("Meera (Iyer)"));

    field("donorCodeInput")->setText(QStringLiteral("7"));
    fill(QStringLiteral("10"), QStringLiteral("P1"));
    save();
    EXPECT_EQ(stored().back().memberId, std::optional<QString>(meera));
    EXPECT_FALSE(badge->isVisibleTo(form));
}

TEST_F(EntryFormTest, ALongDonorNameInTheBadgeEndsAfterAWholeWord)
{
    const QString name = QStringLiteral("Shrimati Annapurna Venkataraman Subramaniam");
    donor(5, name, QStringLiteral("Krishnamurthy"));
    form->openDonorSearchDialog();
    auto* dlg = qobject_cast<DonorSearchDialog*>(waitForDialog("donorSearchDialog"));
    ASSERT_NE(dlg, nullptr);
    emit dlg->list()->clicked(dlg->model()->index(0, 0));
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));
    auto* label = form->findChild<ElidingLabel*>(QStringLiteral("foundDonorName"));
    ASSERT_NE(label, nullptr);
    const QString whole = name + QStringLiteral(" (Krishnamurthy)");
    EXPECT_EQ(label->text(), whole);
    label->resize(label->fontMetrics().horizontalAdvance(QStringLiteral("Shrimati Annapurna Venk")),
                  label->height());
    const QString shown = label->shownText();
    ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    const QString kept = shown.chopped(1);
    EXPECT_TRUE(whole.startsWith(kept + QLatin1Char(' '))) << shown.toStdString();
    EXPECT_EQ(label->toolTip(), whole);
}

TEST_F(EntryFormTest, BadgeCloseIconUnlinksTheDonor)
{
    donor(3, QStringLiteral("Lata"));
    form->openDonorSearchDialog();
    auto* dlg = qobject_cast<DonorSearchDialog*>(waitForDialog("donorSearchDialog"));
    ASSERT_NE(dlg, nullptr);
    emit dlg->list()->clicked(dlg->model()->index(0, 0));
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("foundDonorName"))->text(),
              QStringLiteral("Lata"));
    form->findChild<QToolButton*>(QStringLiteral("clearDonorButton"))->click();
    EXPECT_FALSE(form->foundDonor());
    EXPECT_TRUE(field("donorCodeInput")->text().isEmpty());
    EXPECT_FALSE(form->findChild<QFrame*>(QStringLiteral("foundDonorBadge"))->isVisibleTo(form));
}

TEST_F(EntryFormTest, SearchCancelLinksNothing)
{
    donor(3, QStringLiteral("Lata"));
    form->openDonorSearchDialog();
    QDialog* dlg = waitForDialog("donorSearchDialog");
    ASSERT_NE(dlg, nullptr);
    clickButton(dlg, dialog_names::cancelButton);
    QTest::qWait(50);
    EXPECT_FALSE(form->foundDonor());
    EXPECT_TRUE(field("donorCodeInput")->text().isEmpty());
}

TEST(DonorSearchFilter, NameInAnyCaseOrCodeDigits)
{
    auto d = [](qint64 code, const char* name) {
        Donor x;
        x.id = QString::number(code);
        x.donorCode = code;
        x.donorName = QString::fromUtf8(name);
        return x;
    };
    DonorListModel model(
        {d(1, "Anand"), d(12, "Shanthi"), d(25, "Ravi"), d(31, "ANIL"), d(40, "Joseph")});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto shown = [&](const QString& q) {
        model.setQuery(q);
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r)
            names << model.index(r, 0).data().toString();
        return names;
    };
    EXPECT_EQ(shown(QString()).size(), 5);
    EXPECT_EQ(shown(QStringLiteral("an")), (QStringList{"Anand", "Shanthi", "ANIL"}));
    EXPECT_EQ(shown(QStringLiteral("1")), (QStringList{"Anand", "Shanthi", "ANIL"}));
    // The query is used as typed: a trailing blank matches nobody here.
    EXPECT_TRUE(shown(QStringLiteral("ravi ")).isEmpty());
    EXPECT_EQ(shown(QStringLiteral("RAV")), (QStringList{"Ravi"}));
}

TEST_F(EntryFormTest, OutOfPeriodDateAnsweredBothWays)
{
    donor(12, QStringLiteral("Ravi"));
    ScriptedPickerInUse scripted;
    ScriptedDatePicker& picker = scripted.picker;
    picker.answers = {std::nullopt, QDate(2024, 12, 31)};
    // Cancelled from the keyboard: nothing changes.
    QTest::keyClick(field("dateInput"), Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return picker.requests.size() == 1; }));
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("15/06/2025"));
    EXPECT_EQ(picker.requests.at(0).dateFormat, QStringLiteral("dd/MM/yyyy"));
    // Alt+Down picks a date outside the period.
    QTest::keyClick(field("dateInput"), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(
        waitUntil([&] { return field("dateInput")->text() == QStringLiteral("31/12/2024"); }));
    // Today is preselected, not the date in the field.
    EXPECT_EQ(picker.requests.at(1).initial, QDate(2025, 6, 15));
    EXPECT_EQ(picker.requests.at(1).first, QDate(2000, 1, 1));
    EXPECT_EQ(picker.requests.at(1).last, QDate(2100, 1, 1));

    fill(QStringLiteral("75"), QStringLiteral("OUT-1"));
    field("donorCodeInput")->setText(QStringLiteral("12"));
    form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>(dialog_names::title)->text(),
              QStringLiteral("Date Outside Accounting Period"));
    EXPECT_EQ(confirm->findChild<QLabel*>(dialog_names::message)->text(),
              QStringLiteral("The transaction date 31/12/2024 is outside the current accounting "
                             "period\n(01/04/2025 — "
                             "31/03/2026).\n\nDo you want to save it anyway?"));
    EXPECT_EQ(confirm->findChild<QPushButton*>(dialog_names::cancelButton)->text(),
              QStringLiteral("Change Date"));
    EXPECT_EQ(confirm->findChild<QPushButton*>(dialog_names::confirmButton)->text(),
              QStringLiteral("Save Anyway"));
    // "Save" is disabled while this save waits.
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
    clickButton(confirm, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(field("amountInput")->text(), QStringLiteral("75"));
    EXPECT_EQ(field("voucherInput")->text(), QStringLiteral("OUT-1"));
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("31/12/2024"));
    ASSERT_TRUE(form->foundDonor());
    EXPECT_EQ(form->foundDonor()->donorCode, 12);
    EXPECT_TRUE(form->findChild<QFrame*>(QStringLiteral("foundDonorBadge"))->isVisibleTo(form));

    form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    clickButton(confirm, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].transactionDate, QStringLiteral("2024-12-31"));
    EXPECT_EQ(snacks().back(), QStringLiteral("Transaction saved successfully."));
    // Outside the period: saved but not listed; the date stays for the next voucher.
    EXPECT_EQ(dash->voucherTable()->model()->rowCount(), 0);
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("31/12/2024"));
}

TEST_F(EntryFormTest, SavePressedTwiceWritesOneVoucher)
{
    fill(QStringLiteral("10"), QStringLiteral("ONCE"));
    auto* button = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
    button->click();
    button->click();
    form->saveTransactionRecord();
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(button->isEnabled());
}

// A head or donor deleted elsewhere after the form listed or linked it: nothing is saved, the
// form keeps what was typed, and the snack says which one is gone.
TEST_F(EntryFormTest, AHeadOrDonorGoneMeanwhileIsRefusedAndTheFormKeepsItsFields)
{
    const QString ravi = donor(12, QStringLiteral("Ravi"));
    const struct {
        const char* table;
        QString id;
        QString snack;
    } cases[] = {
        {"donors", ravi,
         QStringLiteral("The donor no longer exists. Clear the donor code or enter another.")},
        {"account_heads", donations,
         QStringLiteral("The account head no longer exists. Choose another.")},
    };
    for (const auto& c : cases) {
        fill(QStringLiteral("10"), QStringLiteral("GONE"));
        // Only the donor's case links one: a typed code that names no donor stops the save itself.
        if (QLatin1String(c.table) == QLatin1String("donors")) {
            QTest::keyClicks(field("donorCodeInput"), QStringLiteral("12"));
            ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));
        }
        db->runSync([&](Sql& sql) {
            sql.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(c.table)),
                     {c.id});
        });
        save();
        EXPECT_EQ(snacks().value(snacks().size() - 1), c.snack);
        EXPECT_EQ(field("voucherInput")->text(), QStringLiteral("GONE"));
        EXPECT_EQ(field("amountInput")->text(), QStringLiteral("10"));
        field("donorCodeInput")->clear();
    }
    EXPECT_TRUE(stored().empty());
}

TEST_F(EntryFormTest, ResetClearsEverythingButTheDate)
{
    donor(3, QStringLiteral("Lata"));
    fill(QStringLiteral("10"), QStringLiteral("X"));
    for (const char* name : {"descriptionInput", "remarksInput", "manualRefInput"})
        field(name)->setText(QStringLiteral("typed"));
    form->openDonorSearchDialog();
    auto* dlg = qobject_cast<DonorSearchDialog*>(waitForDialog("donorSearchDialog"));
    ASSERT_NE(dlg, nullptr);
    emit dlg->list()->clicked(dlg->model()->index(0, 0));
    ASSERT_TRUE(waitUntil([&] { return form->foundDonor().has_value(); }));

    form->findChild<QPushButton*>(QStringLiteral("resetButton"))->click();
    for (const char* name : {"voucherInput", "descriptionInput", "amountInput", "donorCodeInput",
                             "remarksInput", "manualRefInput", "referenceInput"})
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    EXPECT_EQ(field("dateInput")->text(), QStringLiteral("15/06/2025"))
        << "the organisation's format";
    EXPECT_FALSE(form->selectedHeadId());
    EXPECT_FALSE(form->foundDonor());
    EXPECT_TRUE(stored().empty());
}

TEST_F(EntryFormTest, AddAccountHeadDialog)
{
    form->findChild<QPushButton*>(QStringLiteral("addHeadButton"))->click();
    auto* dlg = qobject_cast<AddAccountHeadDialog*>(waitForDialog("addHeadDialog"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->categoryField()->currentText(), QStringLiteral("Income"));
    EXPECT_EQ(dlg->categoryField()->itemText(1), QStringLiteral("Expense"));

    // A blank name: nothing happens and the dialog stays open.
    dlg->nameField()->setText(QStringLiteral("   "));
    clickButton(dlg, "addButton");
    QTest::qWait(50);
    EXPECT_TRUE(dlg->isVisible());

    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    dlg->nameField()->setText(QStringLiteral("  Building Fund "));
    dlg->categoryField()->setCurrentIndex(1);
    clickButton(dlg, "addButton");
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(visibleDialog("addHeadDialog"), nullptr);
    const auto all = db->runSync([](Sql& sql) { return sql.select<AccountHead>(); });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.back().headName, QStringLiteral("Building Fund"));
    EXPECT_EQ(all.back().category, QStringLiteral("Expense"));
    EXPECT_EQ(all.back().sequence, 0);
    EXPECT_EQ(heads()->count(), 3);
    EXPECT_NE(heads()->findText(QStringLiteral("Building Fund")), -1);
    EXPECT_EQ(heads()->currentIndex(), -1);
    EXPECT_FALSE(form->selectedHeadId());
}

// A head named as one that exists (trimmed, in any letter case) is asked about; "No", the
// default, writes nothing and keeps the dialog; "Yes" adds the second head.
TEST_F(EntryFormTest, AHeadNamedAsAnotherIsAskedAbout)
{
    form->showAddAccountHeadDialog();
    auto* dlg = qobject_cast<AddAccountHeadDialog*>(waitForDialog("addHeadDialog"));
    ASSERT_NE(dlg, nullptr);
    dlg->nameField()->setText(QStringLiteral(" rent "));
    clickButton(dlg, "addButton");
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(dialog_names::message)->text(),
              QStringLiteral("A head named \"Rent\" already exists. Add another?"));
    ASSERT_TRUE(waitUntil([&] { return ask->focusWidget() != nullptr; }));
    QTest::keyClick(ask->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(waitUntil([&] { return field_marks::isMarked(dlg->nameField()); }));
    EXPECT_EQ(db->runSync([](Sql& sql) { return sql.select<AccountHead>(); }).size(), 2u);

    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    clickButton(dlg, "addButton");
    ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    clickButton(ask, dialog_names::confirmButton);
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(db->runSync([](Sql& sql) { return sql.select<AccountHead>(); }).size(), 3u);
}

TEST_F(EntryFormTest, AddHeadCancelWritesNothing)
{
    form->showAddAccountHeadDialog();
    QDialog* dlg = waitForDialog("addHeadDialog");
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QLineEdit*>(QStringLiteral("headNameInput"))->setText(QStringLiteral("Never"));
    clickButton(dlg, dialog_names::cancelButton);
    QTest::qWait(50);
    EXPECT_EQ(db->runSync([](Sql& sql) { return sql.select<AccountHead>(); }).size(), 2u);
}

TEST_F(EntryFormTest, NarrowAndWideLayoutsKeepTypedText)
{
    ASSERT_TRUE(form->isWide());
    QLineEdit* amount = field("amountInput");
    amount->setText(QStringLiteral("123"));
    field("remarksInput")->setText(QStringLiteral("kept"));
    chooseHead(QStringLiteral("Rent"));
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("dateField"))->width(), 160);

    stack->resize(600, 800);
    ASSERT_TRUE(waitUntil([&] { return !form->isWide(); }));
    EXPECT_EQ(field("amountInput"), amount);
    EXPECT_EQ(amount->text(), QStringLiteral("123"));
    EXPECT_EQ(field("remarksInput")->text(), QStringLiteral("kept"));
    EXPECT_EQ(form->selectedHeadId(), std::optional<QString>(rent));
    // Date and voucher number share the first row equally.
    QTest::qWait(20);
    auto* date = form->findChild<QWidget*>(QStringLiteral("dateField"));
    auto* voucherNo = form->findChild<QWidget*>(QStringLiteral("voucherField"));
    EXPECT_NEAR(date->width(), voucherNo->width(), 2);
    EXPECT_EQ(date->y(), voucherNo->y());

    stack->resize(700, 800);
    ASSERT_TRUE(waitUntil([&] { return form->isWide(); }));
    EXPECT_EQ(amount->text(), QStringLiteral("123"));
}

TEST_F(EntryFormTest, AddOpensTheDonorRegisterAndClosingItDoesNotReload)
{
    form->findChild<QPushButton*>(QStringLiteral("addDonorButton"))->click();
    ASSERT_EQ(navigator->depth(), 1);
    QSignalSpy spy(dash, &DashboardScreen::reloaded);
    navigator->popTop();
    QTest::qWait(100);
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST(EntryParsing, TypedDatesInTheOrganisationsPatternOrIso)
{
    const std::tuple<const char*, const char*, QDate> cases[] = {
        {"05/04/2026", "dd/MM/yyyy", QDate(2026, 4, 5)},
        {" 2026-04-05 ", "dd/MM/yyyy", QDate(2026, 4, 5)},
        {"04/05/2026", "MM/dd/yyyy", QDate(2026, 4, 5)},
        {"05-Apr-2026", "dd-MMM-yyyy", QDate(2026, 4, 5)},
        {"2026-04-05", "yyyy-MM-dd", QDate(2026, 4, 5)},
        {"31/02/2026", "dd/MM/yyyy", QDate()},
        {"05/04/2026", "MM/dd/yyyy", QDate(2026, 5, 4)},
        {"2026/04/05", "dd/MM/yyyy", QDate()},
        {"tomorrow", "dd/MM/yyyy", QDate()},
        {"", "dd/MM/yyyy", QDate()},
    };
    for (const auto& [text, pattern, expected] : cases)
        EXPECT_EQ(entry_parsing::typedDate(QString::fromUtf8(text), QString::fromUtf8(pattern))
                      .value_or(QDate()),
                  expected)
            << text << " " << pattern;
}

// How the voucher was paid comes after the amount, is saved with it, and comes back for a
// correction; a mode the list does not offer (from a workbook) is shown and kept.
TEST_F(EntryFormTest, ModeAndReferenceFollowTheAmountAndAreSavedAndCorrected)
{
    auto* mode = form->findChild<QComboBox*>(QStringLiteral("modeInput"));
    ASSERT_NE(mode, nullptr);
    QStringList offered;
    for (int i = 0; i < mode->count(); ++i)
        offered << mode->itemText(i);
    EXPECT_EQ(offered, (QStringList{"", "Cash", "Cheque", "Bank Transfer", "UPI", "Card", "In Kind",
                                    "Other"}));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("referenceFieldLabel"))->text(),
              QStringLiteral("Cheque / Reference No"));
    EXPECT_EQ(field("amountInput")->nextInFocusChain(), mode);
    EXPECT_EQ(mode->nextInFocusChain(), field("referenceInput"));
    EXPECT_EQ(field("referenceInput")->nextInFocusChain(), field("donorCodeInput"));

    fill(QStringLiteral("5000"), QStringLiteral("R1"));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Cheque")));
    field("referenceInput")->setText(QStringLiteral("  004512 "));
    save();
    fill(QStringLiteral("20"), QStringLiteral("R2"));
    save();
    auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].paymentMode, QStringLiteral("Cheque"));
    EXPECT_EQ(rows[0].referenceNo, QStringLiteral("004512"));
    EXPECT_EQ(rows[1].paymentMode, std::nullopt);
    EXPECT_EQ(rows[1].referenceNo, std::nullopt);
    EXPECT_EQ(mode->currentIndex(), 0) << "the form empties after a save";

    // A correction shows them and writes them back, changed or cleared.
    db->runSync([&](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE transactions SET payment_mode = 'NEFT' WHERE id = ?"),
                 {rows[1].id});
    });
    rows = stored();
    form->startCorrecting(rows[0], std::nullopt);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Cheque"));
    EXPECT_EQ(field("referenceInput")->text(), QStringLiteral("004512"));
    mode->setCurrentIndex(mode->findText(QStringLiteral("UPI")));
    field("referenceInput")->clear();
    save();
    form->startCorrecting(stored()[1], std::nullopt);
    EXPECT_EQ(mode->currentText(), QStringLiteral("NEFT"));
    field("descriptionInput")->setText(QStringLiteral("kept"));
    save();
    rows = stored();
    EXPECT_EQ(rows[0].paymentMode, QStringLiteral("UPI"));
    EXPECT_EQ(rows[0].referenceNo, std::nullopt);
    EXPECT_EQ(rows[1].paymentMode, QStringLiteral("NEFT"));
    EXPECT_EQ(rows[1].description, QStringLiteral("kept"));
}

// The number after the last voucher of the chosen kind, selected so that typing replaces it; a
// number typed by hand is never replaced.
TEST_F(EntryFormTest, TheNextNumberOfTheSeriesIsSuggestedForTheKindChosen)
{
    voucher(donations, 100, QStringLiteral("2025-06-01"), QStringLiteral("R010"));
    voucher(rent, 50, QStringLiteral("2025-06-02"), QStringLiteral("0099"));
    QLineEdit* no = field("voucherInput");
    chooseHead(QStringLiteral("Donations"));
    ASSERT_TRUE(waitUntil([&] { return no->text() == QStringLiteral("R011"); }));
    EXPECT_EQ(no->selectedText(), QStringLiteral("R011"));
    chooseHead(QStringLiteral("Rent"));
    ASSERT_TRUE(waitUntil([&] { return no->text() == QStringLiteral("0100"); }));
    // Typing replaces the selected suggestion; the typed number stays when the head changes.
    QTest::keyClicks(no, QStringLiteral("X5"));
    EXPECT_EQ(no->text(), QStringLiteral("X5"));
    chooseHead(QStringLiteral("Donations"));
    QTest::qWait(200);
    EXPECT_EQ(no->text(), QStringLiteral("X5"));

    // A series without a number at its end suggests nothing.
    no->clear();
    voucher(donations, 100, QStringLiteral("2025-06-03"), QStringLiteral("Cash"));
    chooseHead(QStringLiteral("Rent"));
    ASSERT_TRUE(waitUntil([&] { return no->text() == QStringLiteral("0100"); }));
    chooseHead(QStringLiteral("Donations"));
    ASSERT_TRUE(waitUntil([&] { return no->text().isEmpty(); }));
}

// A number a voucher of the same kind has already is asked about, with that voucher's date.
TEST_F(EntryFormTest, ANumberAlreadyUsedIsAskedAboutBeforeSaving)
{
    voucher(donations, 100, QStringLiteral("2025-06-25"), QStringLiteral("R001"));
    voucher(rent, 100, QStringLiteral("2025-06-26"), QStringLiteral("P1"));
    fill(QStringLiteral("75"), QStringLiteral("R001"));
    form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>(dialog_names::title)->text(),
              QStringLiteral("Voucher No Already Used"));
    EXPECT_EQ(confirm->findChild<QLabel*>(dialog_names::message)->text(),
              QStringLiteral("Voucher no R001 already exists (25/06/2025). Save anyway?"));
    EXPECT_EQ(confirm->findChild<QPushButton*>(dialog_names::cancelButton)->text(),
              QStringLiteral("Change Number"));
    EXPECT_EQ(confirm->findChild<QPushButton*>(dialog_names::confirmButton)->text(),
              QStringLiteral("Save Anyway"));
    clickButton(confirm, dialog_names::cancelButton);
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(field("voucherInput")->text(), QStringLiteral("R001"));

    form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    clickButton(confirm, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_EQ(stored().size(), 3u);

    // Another kind's number, and a correction keeping its own number, save without a question.
    fill(QStringLiteral("10"), QStringLiteral("P1"));
    save();
    EXPECT_EQ(stored().size(), 4u);
    form->startCorrecting(stored()[3], std::nullopt);
    field("amountInput")->setText(QStringLiteral("11"));
    save();
    EXPECT_EQ(stored()[3].amount, 11);
    EXPECT_EQ(visibleDialog(dialog_names::confirm), nullptr);
}
