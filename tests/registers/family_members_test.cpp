// Family members in the donor register, driven offscreen: the member list and form inside the
// donor form, saved with the donor in one go, and the register's member counts and search.
#include "registers_fixture.h"

#include "screens/family_members_section.h"
#include "screens/manage_donors_screen.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace testing_support;
using Col = DonorsTableModel::Column;

namespace {

// Column positions of the member list inside the donor form, used as the column argument of cell()
// and clickAction(). The order must match the section's table, so Actions is column 5 and
// DateOfBirth is column 3.
enum MemberCol { Code, Name, Relation, DateOfBirth, Phone, Actions };

// Every test starts from three relationships, two donors and two members of donor 12, with the
// organisation's date format set to "d MMM yyyy". The expected cell texts such as "30 Jun 1984"
// rely on that pattern.
class FamilyMembersTest : public RegistersFixture {
protected:
    void SetUp() override
    {
        // The scripted picker is installed before any form opens, so pressing F4 in a date field
        // takes the next queued answer instead of showing a real picker. TearDown clears it so it
        // cannot outlive the test.
        DatePicker::setCurrent(&picker);
        // The format is saved before any screen is opened with open<>(), so the member list and
        // the member form both show dates in it.
        ts.scope->globalSettings().save(ts.scope->settings().copyWith({.dateFormat = QStringLiteral("d MMM yyyy")}));
        db->runSync([](Sql& sql) {
            // The tests rely on index 1 of the relation drop-down being Wife (code WI) and index 0
            // being "-- None --". The Relation cells show these names, not the codes.
            sql.insert(RelationshipsCompanion::insert("rel-w", "WI", "Wife"));
            sql.insert(RelationshipsCompanion::insert("rel-s", "SO", "Son"));
            sql.insert(RelationshipsCompanion::insert("rel-h", "HD", "Head of Family"));
        });
        // Donor 7 starts without members and donor 12 with two, so the Members column reads "0"
        // and "2" before anything is changed.
        addDonor("d-7", 7, "Asha Menon", QStringLiteral("Puthenveedu"));
        addDonor("d-12", 12, "Benny");
        // Jose has every optional field and Mary none, so the list shows both filled cells and
        // dashes.
        addMember("m-1", "d-12", 1201, "Jose", QStringLiteral("1984-06-30"), QStringLiteral("555"), QStringLiteral("SO"));
        addMember("m-2", "d-12", 1202, "Mary", std::nullopt, std::nullopt, QStringLiteral("WI"));
    }
    void TearDown() override { DatePicker::setCurrent(nullptr); }

    // Writes a member straight into the database, bypassing the screens. Each optional column is
    // set explicitly from its argument, empty or not.
    void addMember(const QString& id, const QString& donorId, qint64 code, const QString& name,
                   std::optional<QString> dob = std::nullopt, std::optional<QString> phone = std::nullopt,
                   std::optional<QString> relation = std::nullopt)
    {
        DonorFamiliesCompanion c = DonorFamiliesCompanion::insert(id, donorId, code, name);
        c.dateOfBirth = NullableSlot<QString>(std::in_place, dob);
        c.phoneNumber = NullableSlot<QString>(std::in_place, phone);
        c.relationCode = NullableSlot<QString>(std::in_place, relation);
        // The lambda captures by value, so it holds its own copy of the companion when db runs it.
        db->runSync([=](Sql& sql) { sql.insert(c); });
    }
    // Ordered by member code so that index 0 is the lowest code. The assertions after a save index
    // into this order.
    std::vector<DonorFamily> members(const QString& donorId)
    {
        return db->runSync([=](Sql& sql) {
            return sql.select<DonorFamily>(QStringLiteral("WHERE donor_id = ? ORDER BY family_member_code"), {donorId});
        });
    }
    // Ordering by rowid keeps the order stable between calls, so two snapshots can be compared
    // whole with ==.
    std::vector<DonorFamily> allMembers()
    {
        return db->runSync([](Sql& sql) { return sql.select<DonorFamily>(QStringLiteral("ORDER BY rowid")); });
    }
    // findChild searches all descendants, so fields nested in layouts or sub-widgets are still
    // found by object name.
    QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    // A linear scan maps a donor code to its row in the register's model, because sorting and
    // search decide the row. It returns -1 when the code is not shown.
    int rowOf(ManageDonorsScreen* s, qint64 code)
    {
        for (int r = 0; r < s->model()->rowCount(); ++r)
            if (s->model()->donorAt(r).donorCode == code)
                return r;
        return -1;
    }
    // Returns the first FamilyMembersSection under the donor form; the tests use it for the member
    // list view, members() and deleteMember().
    FamilyMembersSection* section(QDialog* donorForm) { return donorForm->findChild<FamilyMembersSection*>(); }

    // Fills the member form that is open and presses its button.
    struct Member {
        // The code and the phone are raw texts typed as given, so callers can pass padding such as
        // " 4501 " to check trimming.
        QString code, name;
        int relation = 0; // index in the drop-down; 0 is "-- None --"
        // A date of birth, when present, is entered through the scripted picker rather than typed.
        std::optional<QDate> dob;
        QString phone;
    };
    // Waits for the member form, fills every field and presses submit. It returns the form, or
    // null if none appeared, and does not wait for the form to close. Callers then expect either a
    // close or a refusal message.
    QDialog* fillMember(const Member& m)
    {
        QDialog* form = waitForDialog("familyMemberForm");
        if (!form)
            return nullptr;
        edit(form, "memberCodeField")->setText(m.code);
        edit(form, "memberNameField")->setText(m.name);
        form->findChild<QComboBox*>(QStringLiteral("memberRelationCombo"))->setCurrentIndex(m.relation);
        if (m.dob) {
            // The answer is queued before F4 opens the picker. Waiting until the queue is empty
            // makes sure the date was taken before the phone is typed and the form is submitted.
            picker.answers.push_back(*m.dob);
            QTest::keyClick(edit(form, "memberDobField"), Qt::Key_F4);
            waitUntil([&] { return picker.answers.empty(); });
        }
        edit(form, "memberPhoneField")->setText(m.phone);
        clickButton(form, "submitButton");
        return form;
    }
    // Returns true only when the member form closes after submit, that is, when the section
    // accepted the member. A refused member leaves the form open and the wait times out to false.
    bool addMemberInForm(QDialog* donorForm, const Member& m)
    {
        clickButton(donorForm, "addMemberButton");
        QPointer<QDialog> form = fillMember(m);
        // QPointer turns null when its dialog is deleted, so "!form" counts a destroyed form as
        // closed.
        return form && waitUntil([&] { return !form || !form->isVisible(); });
    }
    void saveDonorForm(ManageDonorsScreen* s, QDialog* donorForm)
    {
        // Save is clicked inside waitForLoad so that the register's reload after the write has
        // finished before the caller reads its table. The form's disappearance is then checked as
        // well.
        waitForLoad(s, [&] { clickButton(donorForm, "saveButton"); });
        EXPECT_TRUE(waitUntil([&] { return !visibleDialog("donorFormDialog"); }));
    }

    // Answers are consumed in order. requests records each time the picker is shown, with first
    // holding the earliest date it offers.
    ScriptedDatePicker picker;
};

// Member counts appear in a Members column, and the register's search reaches member names.
TEST_F(FamilyMembersTest, RegisterCountsMembersAndFindsADonorByAMembersName)
{
    auto* s = open<ManageDonorsScreen>();
    EXPECT_EQ(s->model()->headerData(Col::Members, Qt::Horizontal).toString(), "Members");
    EXPECT_EQ(cell(s->view(), rowOf(s, 7), Col::Members), "0");
    EXPECT_EQ(cell(s->view(), rowOf(s, 12), Col::Members), "2");

    // "MARY" matches no donor field, only the member Mary of donor 12. The single match therefore
    // shows that the search covers member names and ignores case.
    QTest::keyClicks(edit(s, "donorSearch"), "MARY");
    ASSERT_EQ(s->model()->rowCount(), 1);
    EXPECT_EQ(s->model()->donorAt(0).donorCode, 12);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("donorCount"))->text(), "1 donor found");
}

// Members given to a donor that is not yet saved are kept in the form and written together with
// the donor.
TEST_F(FamilyMembersTest, ANewDonorIsSavedWithTheMembersGivenBeforeItsFirstSave)
{
    auto* s = open<ManageDonorsScreen>();
    s->findChild<QPushButton*>(QStringLiteral("addNewButton"))->click();
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "donorCodeField")->setText("45");
    edit(dlg, "donorNameField")->setText("Ravi Kumar");
    // The code " 4501 " is expected to be stored as 4501 and the name "  Lakshmi " as "Lakshmi". A
    // phone of only spaces is expected to become NULL. Relation index 1 stores WI.
    ASSERT_TRUE(addMemberInForm(dlg, {" 4501 ", "  Lakshmi ", 1, QDate(1979, 2, 3), "  "}));
    ASSERT_TRUE(addMemberInForm(dlg, {"4502", "Arun", 0, std::nullopt, " 98470 12345 "}));

    // Shown in the form, dates in the organisation's format, before anything is written.
    QTableView* list = section(dlg)->view();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(cell(list, 0, Code), "4501");
    EXPECT_EQ(cell(list, 0, Name), "Lakshmi");
    EXPECT_EQ(cell(list, 0, Relation), "Wife");
    EXPECT_EQ(cell(list, 0, DateOfBirth), "3 Feb 1979");
    EXPECT_EQ(cell(list, 0, Phone), QStringLiteral("–"));
    EXPECT_EQ(cell(list, 1, Relation), QStringLiteral("–"));
    // Still only the two members from SetUp: nothing was written while the form was open.
    EXPECT_EQ(allMembers().size(), 2u);

    saveDonorForm(s, dlg);
    // The donor is looked up by its code because its id is generated on save.
    const auto donor = db->runSync([](Sql& sql) { return sql.selectOne<Donor>(QStringLiteral("WHERE donor_code = 45")); });
    ASSERT_TRUE(donor);
    const auto stored = members(donor->id);
    ASSERT_EQ(stored.size(), 2u);
    // stored is ordered by code, so 4501 comes before 4502 whatever order the form keeps.
    EXPECT_EQ(stored[0].familyMemberCode, 4501);
    EXPECT_EQ(stored[0].familyMemberName, "Lakshmi");
    EXPECT_EQ(stored[0].dateOfBirth, QStringLiteral("1979-02-03"));
    EXPECT_EQ(stored[0].phoneNumber, std::nullopt);
    EXPECT_EQ(stored[0].relationCode, QStringLiteral("WI"));
    EXPECT_EQ(stored[1].dateOfBirth, std::nullopt);
    EXPECT_EQ(stored[1].phoneNumber, QStringLiteral("98470 12345"));
    EXPECT_EQ(stored[1].relationCode, std::nullopt);
    // 36 characters is the length of a UUID in its hyphenated text form, so the new member got a
    // generated id.
    EXPECT_EQ(stored[0].id.size(), 36);
    EXPECT_EQ(cell(s->view(), rowOf(s, 45), Col::Members), "2");
    // The picker offers birth dates up to today.
    ASSERT_EQ(picker.requests.size(), 1u);
    // first is the lowest date the picker allows, 1 January 1900.
    EXPECT_EQ(picker.requests[0].first, QDate(1900, 1, 1));
}

// A phone number with its country code and a date of birth in the organisation's format show
// whole in the member list of the donor form as it opens.
TEST_F(FamilyMembersTest, TheMemberListShowsAPhoneWithItsCountryCodeAndTheLongestRelationWhole)
{
    // Thomas carries the longest texts of the list: a phone with a country code, and "Head of
    // Family". Code 1203 puts him in row 2, after Jose and Mary.
    addMember("m-3", "d-12", 1203, "Thomas", QStringLiteral("1978-09-30"),
              QStringLiteral("+91 98470 12345"), QStringLiteral("HD"));
    auto* s = open<ManageDonorsScreen>();
    // Action 0 of the two row actions opens the donor's edit form; action 1 asks to delete the
    // donor.
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    QTableView* list = section(dlg)->view();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The metrics are taken from the list's own font, so the width check follows whatever font the
    // view uses.
    const QFontMetrics fm(list->font());
    for (const auto& [column, text] : {std::pair{int(Phone), QStringLiteral("+91 98470 12345")},
                                       std::pair{int(DateOfBirth), QStringLiteral("30 Sep 1978")},
                                       std::pair{int(Relation), QStringLiteral("Head of Family")}}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(cell(list, 2, column), text);
        // The cells keep 8 px of padding on each side.
        EXPECT_GE(list->columnWidth(column), fm.horizontalAdvance(text) + 16)
            << "the column is " << list->columnWidth(column) << " px wide";
    }
}

// Edits and deletes in the member list stay in the form until Update writes them together with the
// donor.
TEST_F(FamilyMembersTest, EditAndDeleteAreWrittenWithTheDonorOnUpdate)
{
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    QTableView* list = section(dlg)->view();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(cell(list, 0, Name), "Jose");
    EXPECT_EQ(cell(list, 0, Relation), "Son");
    EXPECT_EQ(cell(list, 0, DateOfBirth), "30 Jun 1984");
    EXPECT_EQ(cell(list, 0, Phone), "555");

    // Edit Jose: the form starts with his values; clear the date and the relation.
    clickAction(list, 0, Actions, 0, 2);
    // Action 0 of the two member-row actions opens the edit form filled with Jose's stored values.
    QDialog* form = waitForDialog("familyMemberForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Edit Family Member");
    EXPECT_EQ(edit(form, "memberCodeField")->text(), "1201");
    EXPECT_EQ(edit(form, "memberDobField")->text(), "30 Jun 1984");
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("memberRelationCombo"))->currentText(), "Son");
    // An empty date field and relation index 0 ("-- None --") are both expected to be stored as
    // NULL.
    edit(form, "memberDobField")->clear();
    edit(form, "memberNameField")->setText(" Jose Benny ");
    form->findChild<QComboBox*>(QStringLiteral("memberRelationCombo"))->setCurrentIndex(0);
    // A QPointer keeps the wait valid if the form is deleted as it closes.
    QPointer<QDialog> shown(form);
    clickButton(form, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));

    // Delete Mary, after the confirmation.
    clickAction(list, 1, Actions, 1, 2);
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(), "Delete Family Member");
    EXPECT_EQ(confirm->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
              "Delete family member \"Mary\"?");
    // Confirming removes Mary from the form's list only; the row count drops to 1 while the table
    // still holds both members.
    clickButton(confirm, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
    EXPECT_EQ(members("d-12").size(), 2u); // nothing written before the donor form is saved

    saveDonorForm(s, dlg);
    const auto stored = members("d-12");
    ASSERT_EQ(stored.size(), 1u);
    // Jose keeps his id m-1, so the edit updated his row rather than replacing it. His untouched
    // phone stays "555".
    EXPECT_EQ(stored[0].id, "m-1");
    EXPECT_EQ(stored[0].familyMemberName, "Jose Benny");
    EXPECT_EQ(stored[0].dateOfBirth, std::nullopt);
    EXPECT_EQ(stored[0].relationCode, std::nullopt);
    EXPECT_EQ(stored[0].phoneNumber, QStringLiteral("555"));
    // The register's Members count is refreshed after the update.
    EXPECT_EQ(cell(s->view(), rowOf(s, 12), Col::Members), "1");
}

// A new member starts with the next free code; a date of birth may be typed in any accepted form,
// and one that is no date is refused at its field.
TEST_F(FamilyMembersTest, TheNextFreeCodeAndATypedDateOfBirth)
{
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    clickButton(dlg, "addMemberButton");
    QDialog* form = waitForDialog("familyMemberForm");
    ASSERT_NE(form, nullptr);
    // The maximum is taken over the whole table, not over this donor's members. The suggestion is
    // therefore highest + 1 across all donors, and value_or(0) would give 1 on an empty table.
    const qint64 highest = db->runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT max(family_member_code) FROM donor_families")).value_or(0);
    });
    EXPECT_EQ(edit(form, "memberCodeField")->text(), QString::number(highest + 1));
    EXPECT_EQ(edit(form, "memberCodeField")->placeholderText(), "Digits only");
    edit(form, "memberNameField")->setText("Anu");
    // "31/02/1978" has the shape of a date but 31 February does not exist. The form refuses it
    // with a message, marks the field and stays open.
    edit(form, "memberDobField")->setText("31/02/1978");
    // Counting messages before the click tells the new message apart from earlier ones.
    const size_t before = snacks(s).size();
    clickButton(form, "submitButton");
    ASSERT_EQ(snacks(s).size(), before + 1);
    EXPECT_TRUE(snacks(s).back().text.startsWith("Date of Birth \"31/02/1978\" is not a real date."));
    EXPECT_TRUE(field_marks::isMarked(edit(form, "memberDobField")));
    EXPECT_TRUE(form->isVisible());
    // An ISO text is accepted too, and the list then shows it in the organisation's format as "15
    // Aug 1978".
    edit(form, "memberDobField")->setText("1978-08-15");
    QPointer<QDialog> shown(form);
    clickButton(form, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    QTableView* list = section(dlg)->view();
    EXPECT_EQ(cell(list, list->model()->rowCount() - 1, DateOfBirth), "15 Aug 1978");
    // Cancelling the donor form drops the member added here.
    cancelForm(dlg);
}

TEST_F(FamilyMembersTest, ATakenCodeOrAMissingNameIsRefusedAndTheFormKeepsItsContents)
{
    // Code 701 belongs to donor 7, so the case below checks that member codes must be unique
    // across donors.
    addMember("m-9", "d-7", 701, "Someone");
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);

    struct Case {
        QString code, name, message;
    } const cases[] = {
        {"701", "Newcomer", "Member code 701 already exists."},   // another donor's member
        {"01202", "Newcomer", "Member code 1202 already exists."}, // this donor's, as parsed
        {"", "Newcomer", "Member Code (number) and Name are required."},
        {"0", "Newcomer", "Member Code (number) and Name are required."},
        {"x1", "Newcomer", "Member Code (number) and Name are required."},
        {"1299", "   ", "Member Code (number) and Name are required."},
    };
    // The member form is opened once. Each refused submit leaves it open, so fillMember finds the
    // same form again for the next case.
    clickButton(dlg, "addMemberButton");
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        QDialog* form = fillMember({c.code, c.name, 2, std::nullopt, "777"});
        ASSERT_NE(form, nullptr);
        // Waiting for one more message than already seen ties each assertion to this case's
        // message.
        ASSERT_TRUE(waitUntil([&] { return snacks(s).size() > seen; }));
        seen = snacks(s).size();
        EXPECT_EQ(snacks(s).back().text, c.message);
        EXPECT_TRUE(form->isVisible());
        // Refused input is left as typed: "01202" stays "01202", and the phone and relation are
        // kept too.
        EXPECT_EQ(edit(form, "memberCodeField")->text(), c.code);
        EXPECT_EQ(edit(form, "memberPhoneField")->text(), "777");
        EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("memberRelationCombo"))->currentIndex(), 2);
    }
    cancelForm(visibleDialog("familyMemberForm"));
    // members() is the form's in-memory list; the refused submits added nothing to it.
    EXPECT_EQ(section(dlg)->members().size(), 2u);

    // A code freed in this form may be taken again: Mary's code goes to a new member once she is gone.
    section(dlg)->deleteMember(1);
    // Mary is row 1 because the list is in code order (1201, 1202). The delete still has to be
    // confirmed.
    clickButton(waitForDialog(dialog_names::confirm), dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return section(dlg)->members().size() == 1; }));
    // Mary's row still holds 1202 in the table at this point. Adding a new member with that code
    // is accepted because the duplicate check counts the form's pending delete.
    ASSERT_TRUE(addMemberInForm(dlg, {"1202", "Maria", 0, std::nullopt, ""}));
    saveDonorForm(s, dlg);
    const auto stored = members("d-12");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].familyMemberName, "Maria");
    // Maria is written as a new row with a new id, not as Mary's row reused.
    EXPECT_NE(stored[1].id, "m-2");
}

TEST_F(FamilyMembersTest, ACodeTakenMeanwhileKeepsTheDonorFormAndWritesNothing)
{
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 7), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "donorNameField")->setText("Asha M");
    // 700 is free when the member is added, so the form accepts it.
    ASSERT_TRUE(addMemberInForm(dlg, {"700", "Kid", 0, std::nullopt, ""}));
    // Inserted straight into the database after the form accepted 700, for donor 12, so the clash
    // only shows when Save is pressed.
    addMember("m-late", "d-12", 700, "Late"); // written elsewhere while the form is open
    clickButton(dlg, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !snacks(s).empty(); }));
    EXPECT_EQ(snacks(s).back().text, "Member code 700 already exists.");
    EXPECT_TRUE(dlg->isVisible());
    // The rename of donor 7 is not stored either. The donor and its members are written together
    // or not at all.
    EXPECT_EQ(donor("d-7")->donorName, "Asha Menon"); // the donor's change went back with it
    EXPECT_TRUE(members("d-7").empty());
    cancelForm(dlg);
}

// Found by hand: the form of a donor with members asked "Discard your changes?" when nothing was
// changed, on Cancel and on History alike.
TEST_F(FamilyMembersTest, AnUntouchedDonorWithMembersClosesWithoutAsking)
{
    auto* s = open<ManageDonorsScreen>();
    // Both ways out of an untouched form are checked, opening a fresh form each time.
    for (const char* button : {"cancelButton", "donorHistoryButton"}) {
        clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
        QPointer<QDialog> dlg = waitForDialog("donorFormDialog");
        ASSERT_NE(dlg, nullptr);
        clickButton(dlg, button);
        // The 1000 ms bound means a prompt that keeps the form open fails this check rather than
        // the later, longer wait.
        EXPECT_TRUE(waitUntil([&] { return !dlg || !dlg->isVisible(); }, 1000)) << button;
        EXPECT_EQ(visibleDialog(dialog_names::confirm), nullptr) << button;
        // If a prompt did appear, it is confirmed so that the next iteration starts with no dialog
        // open.
        if (QDialog* ask = visibleDialog(dialog_names::confirm))
            clickButton(ask, dialog_names::confirmButton);
        ASSERT_TRUE(waitUntil([&] { return !dlg || !dlg->isVisible(); }));
    }
}

TEST_F(FamilyMembersTest, CancelWritesNothing)
{
    // This snapshot, in rowid order, is what the table must equal after each cancel.
    const auto before = allMembers();
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(addMemberInForm(dlg, {"1299", "Extra", 0, std::nullopt, ""}));
    // Row 0 is Jose. The form now holds Mary and Extra, two members.
    section(dlg)->deleteMember(0);
    clickButton(waitForDialog(dialog_names::confirm), dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return section(dlg)->members().size() == 2; }));
    QPointer<QDialog> shown(dlg);
    cancelForm(dlg);
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    // The short wait gives any queued write time to run before the table is read.
    QTest::qWait(50);
    EXPECT_EQ(allMembers(), before);

    // A new donor given a member and then cancelled leaves no trace either.
    s->findChild<QPushButton*>(QStringLiteral("addNewButton"))->click();
    dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    edit(dlg, "donorCodeField")->setText("46");
    edit(dlg, "donorNameField")->setText("Never Saved");
    ASSERT_TRUE(addMemberInForm(dlg, {"4601", "Ghost", 0, std::nullopt, ""}));
    cancelForm(dlg);
    QTest::qWait(50);
    EXPECT_EQ(allMembers(), before);
    // Still only the two donors from SetUp, so donor 46 was never written.
    EXPECT_EQ(count("donors"), 2);
}

TEST_F(FamilyMembersTest, ARelationCodeWithoutItsRelationshipSurvivesAnEdit)
{
    // With foreign keys off, a member can be stored with relation code GF, for which no
    // relationship exists.
    db->runSync([](Sql& sql) { sql.exec(QStringLiteral("PRAGMA foreign_keys = OFF")); });
    addMember("m-old", "d-7", 702, "Old Timer", std::nullopt, std::nullopt, QStringLiteral("GF"));
    db->runSync([](Sql& sql) { sql.exec(QStringLiteral("PRAGMA foreign_keys = ON")); });
    auto* s = open<ManageDonorsScreen>();
    clickAction(s->view(), rowOf(s, 7), Col::Actions, 0, 2);
    QDialog* dlg = waitForDialog("donorFormDialog");
    ASSERT_NE(dlg, nullptr);
    // A code with no relationship is shown as the raw code in place of a name.
    EXPECT_EQ(cell(section(dlg)->view(), 0, Relation), "GF");
    clickAction(section(dlg)->view(), 0, Actions, 0, 2);
    QDialog* form = waitForDialog("familyMemberForm");
    ASSERT_NE(form, nullptr);
    // The drop-down shows GF as its current item even though GF is none of the listed
    // relationships.
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("memberRelationCombo"))->currentText(), "GF");
    edit(form, "memberNameField")->setText("Old Timer Sr");
    QPointer<QDialog> shown(form);
    clickButton(form, "submitButton");
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    saveDonorForm(s, dlg);
    const auto stored = members("d-7");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].familyMemberName, "Old Timer Sr");
    // GF is written back as it was, so the update succeeds with foreign keys turned on again.
    EXPECT_EQ(stored[0].relationCode, QStringLiteral("GF"));
}

TEST_F(FamilyMembersTest, DeletingADonorStillTakesItsMembersAlong)
{
    auto* s = open<ManageDonorsScreen>();
    // Action 1 asks to delete the donor; confirming runs inside waitForLoad so the register has
    // reloaded before checking.
    clickAction(s->view(), rowOf(s, 12), Col::Actions, 1, 2);
    QDialog* dlg = waitForDialog(dialog_names::confirm);
    ASSERT_NE(dlg, nullptr);
    waitForLoad(s, [&] { clickButton(dlg, dialog_names::confirmButton); });
    EXPECT_FALSE(donor("d-12"));
    // Donor 12's two members went with it. Donor 7 had none, so the table is empty.
    EXPECT_TRUE(allMembers().empty());
}

} // namespace
