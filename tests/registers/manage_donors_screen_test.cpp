// The donor register driven offscreen on a real ledger: the list and its search, the form's
// validation and duplicate check, and saves and deletes checked in the database afterwards.
#include "registers_fixture.h"

#include "screens/history_screen.h"
#include "screens/manage_donors_screen.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace testing_support;
using Col = DonorsTableModel::Column;

namespace {

// The ledger starts empty for each test. Only the tests that call seedRegister get regions and
// donors, so EmptyRegister sees none.
class ManageDonorsTest : public RegistersFixture {
protected:
    void seedRegister()
    {
        addRegion("r1", "North Ward", "NW");
        addRegion("r2", "South Ward", "SW");
        // The donors are inserted out of code order (112, 7, 1200, 12). The ascending list the
        // tests expect must therefore come from the screen, not from the insertion order.
        addDonor("d-112", 112, "Chacko", QStringLiteral("Kizhakkethil"), QStringLiteral("98470"), QStringLiteral("NW"));
        addDonor("d-7", 7, "Asha Menon", QStringLiteral("Puthenveedu"));
        // "devi" is lower case so that a search in capitals can show that case is ignored.
        addDonor("d-1200", 1200, "devi");
        addDonor("d-12", 12, "Benny", std::nullopt, std::nullopt, QStringLiteral("SW"));
    }

    QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }
    QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    // Returns the codes in the model's current row order, after any search filter.
    std::vector<qint64> shownCodes(ManageDonorsScreen* s)
    {
        std::vector<qint64> codes;
        for (int r = 0; r < s->model()->rowCount(); ++r)
            codes.push_back(s->model()->donorAt(r).donorCode);
        return codes;
    }
    int rowOf(ManageDonorsScreen* s, qint64 code)
    {
        for (int r = 0; r < s->model()->rowCount(); ++r)
            if (s->model()->donorAt(r).donorCode == code)
                return r;
        return -1;
    }
    QDialog* openNewForm(ManageDonorsScreen* s)
    {
        // The "addNewButton" opens the same form as the app bar's addDonorButton used in the add
        // test.
        s->findChild<QPushButton*>(QStringLiteral("addNewButton"))->click();
        return waitForDialog("donorFormDialog");
    }
    QDialog* openEditForm(ManageDonorsScreen* s, qint64 code)
    {
        clickAction(s->view(), rowOf(s, code), Col::Actions, 0, 2);
        return waitForDialog("donorFormDialog");
    }
    void fill(QDialog* dlg, const QString& code, const QString& name)
    {
        edit(dlg, "donorCodeField")->setText(code);
        edit(dlg, "donorNameField")->setText(name);
    }
    // Sorted by donor_code, so positions follow the code order: in the add test the new donor 45
    // is at index 2.
    std::vector<Donor> allDonors()
    {
        return db->runSync([](Sql& sql) { return sql.select<Donor>(QStringLiteral("ORDER BY donor_code")); });
    }
};

TEST_F(ManageDonorsTest, EmptyRegister)
{
    auto* s = open<ManageDonorsScreen>();
    EXPECT_EQ(s->appBar()->title(), "Edit Donor Records");
    // With no search text the count ends in "total"; with a search it ends in "found".
    EXPECT_EQ(text(s, "donorCount"), "0 donors total");
    auto* empty = s->findChild<QLabel*>(QStringLiteral("emptyText"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No donors yet. Tap \"Add Donor\" to create one.");
}

TEST_F(ManageDonorsTest, ListsByCodeAndFiltersAsTheUserTypes)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    // The order is numeric: 112 before 1200. In text order "112" and "1200" would come before "7".
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{7, 12, 112, 1200}));
    EXPECT_EQ(text(s, "donorCount"), "4 donors total");

    QTableView* v = s->view();
    EXPECT_EQ(cell(v, rowOf(s, 112), Col::Region), "NW");
    EXPECT_EQ(cell(v, rowOf(s, 112), Col::Phone), "98470");
    // Empty optional fields show an en dash, coloured register_table::dashGrey.
    EXPECT_EQ(cell(v, rowOf(s, 12), Col::FamilyName), QStringLiteral("–"));
    EXPECT_EQ(cell(v, rowOf(s, 7), Col::Phone), QStringLiteral("–"));
    EXPECT_EQ(cell(v, rowOf(s, 1200), Col::Region), QStringLiteral("–"));
    EXPECT_EQ(v->model()->index(rowOf(s, 12), Col::FamilyName).data(Qt::ForegroundRole).value<QColor>(),
              register_table::dashGrey);

    QLineEdit* search = edit(s, "donorSearch");
    // "12" matches inside the code text of 12, 112 and 1200, but not 7.
    QTest::keyClicks(search, "12");
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{12, 112, 1200}));
    EXPECT_EQ(text(s, "donorCount"), "3 donors found");
    search->clear();
    QTest::keyClicks(search, "DEVI");
    EXPECT_EQ(text(s, "donorCount"), "1 donor found");
    search->clear();
    QTest::keyClicks(search, "puthen");
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{7}));
    search->clear();
    // A lone space is not trimmed away. It matches only "Asha Menon", whose name holds a space.
    QTest::keyClicks(search, " ");
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{7}));
    search->clear();
    // 98470 appears only as donor 112's phone, so the search finds nothing.
    QTest::keyClicks(search, "98470"); // phone numbers are not searched
    EXPECT_EQ(text(s, "donorCount"), "0 donors found");
    auto* empty = s->findChild<QLabel*>(QStringLiteral("emptyText"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No donors match your search.");
    search->clear();
    // Clearing the search brings back all four donors and the "total" wording.
    EXPECT_EQ(text(s, "donorCount"), "4 donors total");
}

TEST_F(ManageDonorsTest, AddStoresTrimmedTextsAndNullsForEmptyOnes)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    s->appBar()->findChild<QPushButton*>(QStringLiteral("addDonorButton"))->click();
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Add New Donor");
    EXPECT_EQ(dlg->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), "Add Donor");
    auto* region = dlg->findChild<QComboBox*>(QStringLiteral("regionCombo"));
    // The region list has three entries: "-- None --" plus the two regions.
    ASSERT_EQ(region->count(), 3);
    EXPECT_EQ(region->itemText(0), "-- None --");
    EXPECT_EQ(region->itemText(1), "North Ward");
    EXPECT_EQ(region->currentIndex(), 0);

    // " +45 " is expected to be stored as code 45, with the spaces trimmed and the plus sign
    // accepted.
    fill(dlg, " +45 ", "  Ravi Kumar ");
    // A family name of only spaces is expected to be stored as NULL.
    edit(dlg, "familyNameField")->setText("   ");
    edit(dlg, "emailField")->setText(" ravi@example.org ");
    // The tax id is kept in capitals, as the department issues it.
    EXPECT_EQ(edit(dlg, "taxIdField")->maxLength(), 20);
    // The tax ID is entered in lower case with padding and is expected to be stored as
    // "ABCPK1234M".
    edit(dlg, "taxIdField")->setText(" abcpk1234m ");
    dlg->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))->setPlainText("Line one\nLine two");
    // Index 2 is South Ward; the donor stores its code, SW.
    region->setCurrentIndex(2);
    waitForLoad(s, [&] { clickButton(dlg, "saveButton"); });
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog("donorFormDialog"); }));

    const auto donors = allDonors();
    ASSERT_EQ(donors.size(), 5u);
    // Index 2 of the code order 7, 12, 45, 112, 1200.
    const Donor& d = donors[2];
    EXPECT_EQ(d.donorCode, 45);
    EXPECT_EQ(d.donorName, "Ravi Kumar");
    EXPECT_EQ(d.donorFamilyName, std::nullopt);
    EXPECT_EQ(d.phoneNumber, std::nullopt);
    EXPECT_EQ(d.email, QStringLiteral("ravi@example.org"));
    EXPECT_EQ(d.address, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(d.regionCode, QStringLiteral("SW"));
    EXPECT_EQ(d.familyPhotoPath, std::nullopt);
    EXPECT_EQ(d.taxId, QStringLiteral("ABCPK1234M"));
    // The register shows it in a column of its own.
    QTableView* table = s->view();
    EXPECT_EQ(table->model()->headerData(Col::TaxId, Qt::Horizontal).toString(), "Tax ID");
    EXPECT_EQ(table->model()->index(2, Col::TaxId).data().toString(), "ABCPK1234M");
    // The pattern is a version 4 UUID in lower case: the version digit is 4 and the variant digit
    // is 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(d.id)
                    .hasMatch())
        << d.id.toStdString();
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{7, 12, 45, 112, 1200}));
    // A successful add shows no message.
    EXPECT_TRUE(snacks(s).empty());
}

TEST_F(ManageDonorsTest, InvalidCodeOrNameKeepsTheFormAndSavesNothing)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openNewForm(s);
    ASSERT_NE(dlg, nullptr);
    // Each case is refused: 0 is not positive, -3 is negative, abc and 5.5 are not whole numbers,
    // one code is empty, and one name is only spaces.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Zero"}, {"-3", "Negative"}, {"abc", "Letters"}, {"", "No code"}, {"50", "   "}, {"5.5", "Fraction"},
    };
    size_t shown = 0;
    for (const auto& [code, name] : cases) {
        fill(dlg, code, name);
        clickButton(dlg, "saveButton");
        ASSERT_TRUE(waitUntil([&] { return snacks(s).size() > shown; })) << code;
        shown = snacks(s).size();
        EXPECT_EQ(snacks(s).back().text, "Donor Code (number) and Name are required.") << code;
        EXPECT_TRUE(dlg->isVisible());
        // The name field keeps what was typed after each refusal.
        EXPECT_EQ(edit(dlg, "donorNameField")->text(), name);
    }
    EXPECT_EQ(count("donors"), 4);
    cancelForm(dlg);
}

TEST_F(ManageDonorsTest, WhatTheBooksCannotKeepIsRefusedByField)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openNewForm(s);
    ASSERT_NE(dlg, nullptr);
    // Every control-character message is the field's label followed by this shared suffix.
    const QString control = QStringLiteral(" contains a control character; remove it to save.");
    struct Case {
        const char* field;
        QString text;
        QString message;
    };
    // Sixteen digits are one over the 15-digit cap. NUL, ESC, BEL (written as \a and \x7) and
    // vertical tab are control characters. 32,768 characters are one over the address limit.
    const std::vector<Case> cases = {
        {"donorCodeField", "1234567890123456", "Donor Code may have at most 15 digits."},
        {"donorNameField", QStringLiteral("Ravi") + QChar(0), "Donor Full Name" + control},
        {"familyNameField", "Menon\x1b", "Family Name / House Name" + control},
        {"phoneField", "98470\a", "Phone Number" + control},
        {"emailField", "a@b\x7", "Email" + control},
        {"addressField", "Line 1\x0b", "Address" + control},
        {"addressField", QString(32768, QLatin1Char('x')), "Address is too long: at most 32,767 characters."},
    };
    size_t shown = 0;
    for (const Case& c : cases) {
        fill(dlg, QStringLiteral("77"), QStringLiteral("Ravi"));
        // All optional fields are cleared each round, so only this case's field carries bad text
        // and its message is the one reported.
        for (const char* name : {"familyNameField", "phoneField", "emailField"})
            edit(dlg, name)->clear();
        dlg->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))->clear();
        // The address is a QPlainTextEdit, so edit() finds no line edit for it and the else branch
        // sets its text.
        if (auto* line = edit(dlg, c.field))
            line->setText(c.text);
        else
            dlg->findChild<QPlainTextEdit*>(QLatin1String(c.field))->setPlainText(c.text);
        clickButton(dlg, "saveButton");
        ASSERT_TRUE(waitUntil([&] { return snacks(s).size() > shown; })) << c.field;
        shown = snacks(s).size();
        EXPECT_EQ(snacks(s).back().text, c.message) << c.field;
        EXPECT_TRUE(dlg->isVisible());
    }
    EXPECT_EQ(count("donors"), 4);
    // Names and codes are capped where typing stops; the longest allowed code saves.
    EXPECT_EQ(edit(dlg, "donorNameField")->maxLength(), 200);
    EXPECT_EQ(edit(dlg, "phoneField")->maxLength(), 100);
    // Fifteen nines is the longest code accepted, and it is stored as the number 999999999999999.
    fill(dlg, QStringLiteral("999999999999999"), QStringLiteral("Largest"));
    for (const char* name : {"familyNameField", "phoneField", "emailField"})
        edit(dlg, name)->clear();
    // Tab and newline are control characters but are accepted in the address and stored as typed.
    dlg->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))->setPlainText("Tab\there\nnext line");
    clickButton(dlg, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return count("donors") == 5; }));
    EXPECT_EQ(allDonors().back().donorCode, 999999999999999);
    EXPECT_EQ(allDonors().back().address, QStringLiteral("Tab\there\nnext line"));
}

TEST_F(ManageDonorsTest, DuplicateCodeIsReportedWithTheParsedNumber)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openNewForm(s);
    ASSERT_NE(dlg, nullptr);
    // "007" parses to 7, Asha Menon's code. The message names 7 while the field still shows "007".
    fill(dlg, "007", "Someone Else");
    edit(dlg, "phoneField")->setText("123");
    clickButton(dlg, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_EQ(snacks(s).back().text, "Donor Code 7 already exists.");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(edit(dlg, "donorCodeField")->text(), "007");
    EXPECT_EQ(edit(dlg, "phoneField")->text(), "123");
    // After the refusal the Save button is enabled, so the user can correct the form and save
    // again.
    EXPECT_TRUE(dlg->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
    EXPECT_EQ(count("donors"), 4);
    cancelForm(dlg);
}

TEST_F(ManageDonorsTest, EditLocksTheCodeAndWritesOnlyTheEditableColumns)
{
    seedRegister();
    // The photo path is set outside the form. The update must leave this column untouched.
    db->runSync([](Sql& sql) { sql.exec("UPDATE donors SET family_photo_path = 'p.jpg' WHERE id = 'd-112'"); });
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openEditForm(s, 112);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Edit Donor");
    EXPECT_EQ(dlg->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), "Update");
    EXPECT_EQ(edit(dlg, "donorCodeField")->text(), "112");
    // When editing, the code field is shown but disabled, and the stored code 112 is written back.
    EXPECT_FALSE(edit(dlg, "donorCodeField")->isEnabled());
    EXPECT_EQ(edit(dlg, "familyNameField")->text(), "Kizhakkethil");
    auto* region = dlg->findChild<QComboBox*>(QStringLiteral("regionCombo"));
    EXPECT_EQ(region->currentText(), "North Ward");

    edit(dlg, "phoneField")->clear();
    edit(dlg, "donorNameField")->setText(" Chacko P ");
    region->setCurrentIndex(0); // -- None --
    waitForLoad(s, [&] { clickButton(dlg, "saveButton"); });

    const auto d = donor("d-112");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->donorCode, 112);
    EXPECT_EQ(d->donorName, "Chacko P");
    EXPECT_EQ(d->donorFamilyName, QStringLiteral("Kizhakkethil"));
    EXPECT_EQ(d->phoneNumber, std::nullopt);
    EXPECT_EQ(d->regionCode, std::nullopt);
    // The photo path survives because the update writes only the columns the form edits.
    EXPECT_EQ(d->familyPhotoPath, QStringLiteral("p.jpg"));
    EXPECT_EQ(cell(s->view(), rowOf(s, 112), Col::Phone), QStringLiteral("–"));
    EXPECT_EQ(cell(s->view(), rowOf(s, 112), Col::Region), QStringLiteral("–"));
}

TEST_F(ManageDonorsTest, StoredNegativeCodeCannotBeSaved)
{
    // A negative code can only be stored directly. The edit form still applies the code check, so
    // even a rename is refused.
    addDonor("d-neg", -4, "Imported");
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openEditForm(s, -4);
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "donorNameField")->setText("Renamed");
    clickButton(dlg, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_EQ(snacks(s).back().text, "Donor Code (number) and Name are required.");
    EXPECT_EQ(donor("d-neg")->donorName, "Imported");
    cancelForm(dlg);
}

TEST_F(ManageDonorsTest, DeleteTakesFamilyMembersAlong)
{
    seedRegister();
    db->runSync([](Sql& sql) {
        // f1 belongs to donor 7 and f2 to donor 12, so deleting donor 7 should leave exactly one
        // member.
        sql.insert(DonorFamiliesCompanion::insert("f1", "d-7", 701, "Child One"));
        sql.insert(DonorFamiliesCompanion::insert("f2", "d-12", 1201, "Child Two"));
    });
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 7), Col::Actions, 1, 2);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(), "Delete Donor");
    EXPECT_EQ(dlg->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              "Delete \"Asha Menon (Puthenveedu)\"?\n\nThis cannot be undone.");
    waitForLoad(s, [&] { clickButton(dlg, dialog_names::confirmButton); });
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_EQ(snacks(s).back().text, "Donor deleted.");
    EXPECT_FALSE(donor("d-7"));
    EXPECT_EQ(count("donor_families"), 1);
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{12, 112, 1200}));
    EXPECT_EQ(text(s, "donorCount"), "3 donors total");
}

TEST_F(ManageDonorsTest, DeleteOfADonorNamedByAVoucherIsRefusedAndExplained)
{
    seedRegister();
    addHead("h", "Donations", "Income");
    // This voucher names donor d-12, which blocks the delete.
    addVoucher({"t1", "h", 100, "2026-05-01", "R-1", QStringLiteral("d-12")});
    auto* s = open<ManageDonorsScreen>();
    QTest::keyClicks(edit(s, "donorSearch"), "benny");
    // After the search "benny", row 0 is the only row left, Benny.
    clickAction(s->view(), 0, Col::Actions, 1, 2);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              "Delete \"Benny ()\"?\n\nThis cannot be undone.");
    clickButton(dlg, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_EQ(snacks(s).back().text, QStringLiteral("Cannot delete — vouchers still refer to this donor."));
    EXPECT_TRUE(donor("d-12"));
    // The filter from the search is kept after the refused delete.
    EXPECT_EQ(shownCodes(s), (std::vector<qint64>{12}));
    EXPECT_EQ(text(s, "donorCount"), "1 donor found");
}

TEST_F(ManageDonorsTest, CancelledDeleteChangesNothing)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 1200), Col::Actions, 1, 2);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    clickButton(dlg, dialog_names::cancelButton);
    // The short wait lets any queued delete run before the table is counted.
    QTest::qWait(50);
    EXPECT_EQ(count("donors"), 4);
    EXPECT_TRUE(snacks(s).empty());
}

TEST_F(ManageDonorsTest, SaveRefusedForAVanishedRegionKeepsTheFormAndSaysWhy)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openNewForm(s);
    ASSERT_NE(dlg, nullptr);
    fill(dlg, "88", "Late Comer");
    dlg->findChild<QComboBox*>(QStringLiteral("regionCombo"))->setCurrentIndex(2); // South Ward, SW
    // Meanwhile the region goes (its donor moves first).
    db->runSync([](Sql& sql) {
        // Donor 12 is moved off SW first so that deleting the region passes the foreign key check.
        sql.exec("UPDATE donors SET region_code = NULL WHERE region_code = 'SW'");
        sql.exec("DELETE FROM regions WHERE region_code = 'SW'");
    });
    clickButton(dlg, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    // The region was still listed when it was chosen. The refusal comes at save, and the form
    // keeps its contents.
    EXPECT_EQ(snacks(s).back().text, QStringLiteral("Cannot save — the chosen region no longer exists."));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(edit(dlg, "donorNameField")->text(), "Late Comer");
    EXPECT_EQ(count("donors"), 4);
    cancelForm(dlg);
}

TEST_F(ManageDonorsTest, ARegionCodeWithoutItsRegionSurvivesAnEdit)
{
    addRegion("r1", "North Ward", "NW");
    // With foreign keys off, donor 5 can be stored with the region code ZZ, which has no region.
    db->runSync([](Sql& sql) { sql.exec("PRAGMA foreign_keys = OFF"); });
    addDonor("d-5", 5, "Orphaned", std::nullopt, std::nullopt, QStringLiteral("ZZ"));
    db->runSync([](Sql& sql) { sql.exec("PRAGMA foreign_keys = ON"); });
    auto* s = open<ManageDonorsScreen>();
    QDialog* dlg = openEditForm(s, 5);
    ASSERT_NE(dlg, nullptr);
    auto* region = dlg->findChild<QComboBox*>(QStringLiteral("regionCombo"));
    // An unknown code is shown in the drop-down as the raw code.
    EXPECT_EQ(region->currentText(), "ZZ");
    edit(dlg, "phoneField")->setText("555");
    // The stored code is written back as it was; the database accepts it as unchanged.
    waitForLoad(s, [&] { clickButton(dlg, "saveButton"); });
    EXPECT_EQ(donor("d-5")->phoneNumber, QStringLiteral("555"));
    EXPECT_EQ(donor("d-5")->regionCode, QStringLiteral("ZZ"));
}

} // namespace

// "History" in the form of a donor being edited closes the form (asking before it throws typing
// away) and opens the History page on that donor's entries only.
TEST_F(ManageDonorsTest, HistoryFromTheFormShowsThatDonorsEntries)
{
    seedRegister();
    auto* s = open<ManageDonorsScreen>();
    // A donor not yet saved has no history button.
    EXPECT_EQ(openNewForm(s)->findChild<QPushButton*>(QStringLiteral("donorHistoryButton")),
              nullptr)
        << "a donor not yet saved has no history";
    cancelForm(visibleDialog("donorFormDialog"));
    ASSERT_TRUE(waitUntil([] { return !visibleDialog("donorFormDialog"); }));

    // Donor 7 and donor 12 are each saved once so that both have history entries. Donor 12's entry
    // must then be absent from donor 7's page.
    QDialog* dlg = openEditForm(s, 7);
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "phoneField")->setText("99999");
    waitForLoad(s, [&] { clickButton(dlg, "saveButton"); });
    QDialog* other = openEditForm(s, 12);
    edit(other, "phoneField")->setText("88888");
    waitForLoad(s, [&] { clickButton(other, "saveButton"); });

    // Typed but not saved: "Keep Editing" keeps the form and opens nothing.
    dlg = openEditForm(s, 7);
    ASSERT_NE(dlg, nullptr);
    // The navigator depth is recorded so the test can check that "Keep Editing" pushes no page.
    const int depth = navigator.depth();
    edit(dlg, "emailField")->setText("asha@example.org");
    clickButton(dlg, "donorHistoryButton");
    QDialog* ask = waitForDialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), "Discard your changes?");
    // The cancel button of the prompt is the "Keep Editing" choice.
    clickButton(ask, "cancelButton");
    ASSERT_TRUE(waitUntil([] { return !visibleDialog("confirmDialog"); }));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(navigator.depth(), depth);

    clickButton(dlg, "donorHistoryButton");
    ask = waitForDialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    clickButton(ask, "confirmButton");
    ASSERT_TRUE(waitUntil([] { return !visibleDialog("donorFormDialog"); }));
    // Confirming the discard closes the form and pushes exactly one page.
    EXPECT_EQ(navigator.depth(), depth + 1);
    auto* page = qobject_cast<HistoryScreen*>(navigator.top());
    ASSERT_NE(page, nullptr);
    opened.push_back(page);
    // The page's entries arrive some time after it opens, so the test waits for them before
    // counting.
    ASSERT_TRUE(waitUntil([&] { return !page->entries().empty(); }));
    ASSERT_EQ(page->entries().size(), 1u) << "the other donor's change is not listed";
    EXPECT_EQ(page->entries()[0].recordId, "d-7");
    // The entry's change text holds the phone number saved earlier, 99999.
    EXPECT_TRUE(page->entries()[0].changes.contains("99999"));
    EXPECT_EQ(donor("d-7")->email, std::nullopt) << "the discarded typing was not saved";
}
