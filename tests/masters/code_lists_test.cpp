/*
 * Runs one set of tests against two code-list pages, regions and relationships, through a
 * value-parameterised fixture. Each Kind bundles what differs between the pages: the expected
 * texts, the code length limit, and functions that insert rows, read them back in rowid order, and
 * add a row in another table that refers to a code. The fixture takes its Kind from GetParam,
 * seeds rows with ids id1, id2 and so on, and waits for the screen's loaded signal after each
 * saving action. A last plain test checks that the data management menu opens each master screen.
 */
#include "masters_harness.h"

#include "screens/data_management_screen.h"
#include "screens/manage_regions_screen.h"
#include "screens/manage_relationships_screen.h"
#include "widgets/app_bar.h"
#include "widgets/flex_table_view.h"
#include "widgets/form_dialog.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace masters_test;

namespace {

// What differs between the two pages, as the tests see it.
struct Kind {
    const char* name;
    // Builds the page for a harness context; the fixture hands the new page to Harness::open.
    CodeListScreen* (*make)(ScreenContext);
    const char* title;
    const char* nameHeader;
    const char* emptyText;
    const char* addTitle;
    const char* editTitle;
    const char* codeLabel;
    const char* nameLabel;
    const char* deleteTitle;
    int codeMax; // 0: no limit
    // The code as typed, next to the code as it must be stored after trimming and upper-casing.
    const char* typedCode;
    const char* storedCode;
    const char* inUse;
    // The snack text expected when a second row with code R1 is added.
    const char* duplicateOfR1;
    // Rows as (code, name), in load order.
    QList<QPair<QString, QString>> (*stored)(Sql&);
    void (*insert)(Sql&, const QString& id, const QString& code, const QString& name);
    // A row in another table that refers to `code`.
    void (*refer)(Sql&, const QString& code);
};

// Returns (code, name) pairs in insertion order; the two readers differ only in which fields they
// take.
QList<QPair<QString, QString>> storedRegions(Sql& sql) {
    QList<QPair<QString, QString>> out;
    for (const Region& r : sql.select<Region>(QStringLiteral("ORDER BY rowid")))
        out.append({r.regionCode, r.regionName});
    return out;
}
QList<QPair<QString, QString>> storedRelationships(Sql& sql) {
    QList<QPair<QString, QString>> out;
    for (const Relationship& r : sql.select<Relationship>(QStringLiteral("ORDER BY rowid")))
        out.append({r.relationCode, r.relation});
    return out;
}

const Kind kRegions{
    "regions",
    [](ScreenContext c) -> CodeListScreen* { return new ManageRegionsScreen(c); },
    "Edit Regions",
    "Region Name",
    "No regions yet.",
    "Add Region",
    "Edit Region",
    "Region Code (e.g. R01)",
    "Region Name *",
    "Delete Region",
    0,
    "  r07 ",
    "R07",
    "Cannot delete — donors still belong to this region.",
    "Region code R1 already exists.",
    storedRegions,
    [](Sql& sql, const QString& id, const QString& code, const QString& name) {
        // RegionsCompanion::insert takes the name before the code, so this lambda reorders the
        // arguments to fit the common (id, code, name) signature.
        sql.insert(RegionsCompanion::insert(id, name, code));
    },
    [](Sql& sql, const QString& code) {
        // A donor whose region_code is the given code keeps that region in use.
        DonorsCompanion d =
            DonorsCompanion::insert(QStringLiteral("d1"), 101, QStringLiteral("Asha"));
        d.regionCode = std::optional<QString>(code);
        sql.insert(d);
    },
};

const Kind kRelationships{
    "relationships",
    [](ScreenContext c) -> CodeListScreen* { return new ManageRelationshipsScreen(c); },
    "Edit Relationships",
    "Relation",
    "No relationships yet.",
    "Add Relationship",
    "Edit Relationship",
    "Relation Code (2 letters, e.g. WI)",
    "Relation Label *",
    "Delete Relationship",
    2,
    "wi",
    "WI",
    "Cannot delete — family members still have this relationship.",
    "Relation code R1 already exists.",
    storedRelationships,
    [](Sql& sql, const QString& id, const QString& code, const QString& name) {
        sql.insert(RelationshipsCompanion::insert(id, code, name));
    },
    [](Sql& sql, const QString& code) {
        // The family row needs an existing donor, so donor d1 is inserted first and the family row
        // points to it.
        sql.insert(DonorsCompanion::insert(QStringLiteral("d1"), 101, QStringLiteral("Asha")));
        DonorFamiliesCompanion f = DonorFamiliesCompanion::insert(
            QStringLiteral("f1"), QStringLiteral("d1"), 10101, QStringLiteral("Ravi"));
        f.relationCode = std::optional<QString>(code);
        sql.insert(f);
    },
};

class CodeListTest : public ::testing::TestWithParam<const Kind*> {
protected:
    Harness h;
    // Bound once per test from the suite parameter, which is either kRegions or kRelationships.
    const Kind& k = *GetParam();

    void seed(const QList<QPair<QString, QString>>& rows) {
        h.db->runSync([this, rows](Sql& sql) {
            // Ids are numbered from 1 in list order, so the first seeded row gets 'id1'; the edit
            // test relies on this.
            int n = 0;
            for (const auto& [code, name] : rows)
                k.insert(sql, QStringLiteral("id%1").arg(++n), code, name);
        });
    }
    QList<QPair<QString, QString>> stored() {
        return h.db->runSync([this](Sql& sql) { return k.stored(sql); });
    }
    CodeListScreen* open() { return h.open(k.make(h.ctx())); }

    // Joins code and name with '|' so that each entry compares as one string.
    static QStringList shown(CodeListScreen* s) {
        QStringList out;
        for (const CodeEntry& e : s->entries())
            out << e.code + QLatin1Char('|') + e.name;
        return out;
    }
    template <class F> void andReload(CodeListScreen* s, F action) {
        // The spy is created before the action, so a loaded signal emitted during the action is
        // still counted.
        QSignalSpy spy(s, &CodeListScreen::loaded);
        action();
        EXPECT_TRUE(waitUntil([&] { return spy.count() >= 1; })) << "no reload";
    }
    // Waits for the code form to appear and returns it; the callers assert that the result is not
    // null.
    static QDialog* form() { return waitForDialog("codeForm"); }
    static QLineEdit* field(QDialog* d, const char* name) {
        return d->findChild<QLineEdit*>(QLatin1String(name));
    }
};

TEST_P(CodeListTest, PageShapeAndEmptyText) {
    auto* s = open();
    EXPECT_EQ(s->appBar()->title(), QString::fromUtf8(k.title));
    auto* m = s->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Code"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(k.nameHeader));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Actions"));
    // The Actions header is centred horizontally; the flag is tested as a bit because other
    // alignment bits may also be set.
    EXPECT_TRUE(m->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter);
    EXPECT_TRUE(s->table()->horizontalHeader()->isVisible());
    EXPECT_TRUE(s->table()->emptyLabel()->isVisible());
    EXPECT_EQ(s->table()->emptyLabel()->text(), QString::fromUtf8(k.emptyText));
    // The columns share the width 1 : n : 1.
    const int code = s->table()->columnWidth(0), name = s->table()->columnWidth(1);
    // Regions split the code and name columns as 1 : 3 and relationships as 1 : 4, each within
    // 0.1.
    const int flex = QString::fromUtf8(k.name) == QLatin1String("regions") ? 3 : 4;
    EXPECT_NEAR(double(name) / code, flex, 0.1);
}

TEST_P(CodeListTest, ListsByCodeInByteOrder) {
    // Codes compare byte by byte, not as numbers and not ignoring case, so 'R10' sorts before 'R2'
    // and lower-case 'r1' comes after every upper-case code.
    seed({{"R2", "Second"}, {"R10", "Tenth"}, {"r1", "small"}, {"R1", "First"}});
    auto* s = open();
    QAbstractItemModelTester tester(s->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(shown(s), (QStringList{"R1|First", "R10|Tenth", "R2|Second", "r1|small"}));
    EXPECT_FALSE(s->table()->emptyLabel()->isVisible());
    // Codes are shown in bold.
    EXPECT_EQ(s->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold(), true);
}

TEST_P(CodeListTest, AddTrimsAndUpperCasesTheCode) {
    auto* s = open();
    clickButton(s->appBar(), "appBarAddButton");
    QDialog* d = form();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>(QLatin1String(form_names::title))->text(),
              QString::fromUtf8(k.addTitle));
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("codeFieldLabel"))->text(),
              QString::fromUtf8(k.codeLabel));
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("nameFieldLabel"))->text(),
              QString::fromUtf8(k.nameLabel));
    // Regions type '  r07 ' and must store 'R07'; relationships type 'wi' and must store 'WI'.
    QTest::keyClicks(field(d, "codeField"), QString::fromUtf8(k.typedCode));
    QTest::keyClicks(field(d, "nameField"), QStringLiteral("  North Ward "));
    andReload(s, [&] { clickButton(d, form_names::submit); });
    EXPECT_EQ(visibleDialog("codeForm"), nullptr);
    // The name is trimmed but keeps its case.
    EXPECT_EQ(stored(),
              (QList<QPair<QString, QString>>{{QString::fromUtf8(k.storedCode), "North Ward"}}));
    EXPECT_EQ(shown(s), QStringList{QString::fromUtf8(k.storedCode) + "|North Ward"});
    const QString id = s->entries().front().id;
    // The new row gets a 36-character lower-case id, unlike the 'idN' ids of seeded rows.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
}

TEST_P(CodeListTest, CodeLengthLimitAndCounter) {
    auto* s = open();
    s->openForm();
    QDialog* d = form();
    ASSERT_TRUE(d);
    QTest::keyClicks(field(d, "codeField"), QStringLiteral("wix"));
    auto* counter = d->findChild<QLabel*>(QStringLiteral("codeFieldCounter"));
    // Regions have no code limit and no counter; relationships stop typing at 2 characters and
    // show a used/limit counter.
    if (k.codeMax == 0) {
        EXPECT_EQ(field(d, "codeField")->text(), QStringLiteral("wix"));
        EXPECT_EQ(counter, nullptr);
    } else {
        // The third typed character is dropped at the limit.
        EXPECT_EQ(field(d, "codeField")->text(), QStringLiteral("wi"));
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->text(), QStringLiteral("2/2"));
        // One character is accepted too.
        field(d, "codeField")->clear();
        QTest::keyClicks(field(d, "codeField"), QStringLiteral("m"));
        EXPECT_EQ(counter->text(), QStringLiteral("1/2"));
        QTest::keyClicks(field(d, "nameField"), QStringLiteral("Mother"));
        andReload(s, [&] { clickButton(d, form_names::submit); });
        EXPECT_EQ(stored(), (QList<QPair<QString, QString>>{{"M", "Mother"}}));
        // The form closed after the successful add, so there is nothing left to cancel.
        return;
    }
    cancelForm(d);
}

TEST_P(CodeListTest, MissingCodeOrNameDoesNothing) {
    auto* s = open();
    const struct {
        const char* code;
        const char* name;
    } cases[] = {{"", "Name"}, {"  ", "Name"}, {"R5", ""}, {"R5", "   "}};
    for (const auto& c : cases) {
        s->openForm();
        QDialog* d = form();
        ASSERT_TRUE(d);
        QTest::keyClicks(field(d, "codeField"), QString::fromUtf8(c.code));
        QTest::keyClicks(field(d, "nameField"), QString::fromUtf8(c.name));
        clickButton(d, form_names::submit);
        settle();
        // Each refusal is silent: the dialog stays open and no snack appears.
        EXPECT_EQ(visibleDialog("codeForm"), d) << c.code << "/" << c.name;
        cancelForm(d);
        // Waiting for the old dialog to close keeps the next form() call from returning it.
        waitUntil([] { return visibleDialog("codeForm") == nullptr; });
    }
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(h.snacks().empty());
}

TEST_P(CodeListTest, ControlCharactersAreRefusedByFieldAndLengthsAreCapped) {
    auto* s = open();
    const bool regions = k.codeMax == 0;
    const QString codeName = regions ? QStringLiteral("Region Code") : QStringLiteral("Relation Code");
    const QString nameName = regions ? QStringLiteral("Region Name") : QStringLiteral("Relation Label");
    const QString control = QStringLiteral(" contains a control character; remove it to save.");
    // BEL (0x07) in the code and NUL in the name are each refused with a snack that names the
    // field.
    const std::tuple<QString, QString, QString> cases[] = {
        {QStringLiteral("R") + QChar(0x07), QStringLiteral("Name"), codeName + control},
        {QStringLiteral("R5"), QStringLiteral("Na") + QChar(0) + QStringLiteral("me"), nameName + control},
    };
    s->openForm();
    QDialog* d = form();
    ASSERT_TRUE(d);
    for (const auto& [code, name, message] : cases) {
        // setText puts these characters in directly, which typing would not. The same dialog is
        // reused because each refusal keeps it open.
        field(d, "codeField")->setText(code);
        field(d, "nameField")->setText(name);
        clickButton(d, form_names::submit);
        // The wait is for the exact message, not just any snack, so the second case waits for its
        // own snack instead of passing on the first one.
        ASSERT_TRUE(waitUntil([&] { return !h.snacks().empty() && h.lastSnack() == message; })) << message.toStdString();
        EXPECT_EQ(visibleDialog("codeForm"), d);
    }
    EXPECT_TRUE(stored().isEmpty());
    // Region codes are capped at 20 characters, relation codes at 2, and names at 200.
    EXPECT_EQ(field(d, "codeField")->maxLength(), regions ? 20 : 2);
    EXPECT_EQ(field(d, "nameField")->maxLength(), 200);
    cancelForm(d);
}

TEST_P(CodeListTest, SecondRowWithAnExistingCodeIsRefusedAndSaysWhy) {
    seed({{"R1", "First"}});
    auto* s = open();
    s->openForm();
    QDialog* d = form();
    ASSERT_TRUE(d);
    // 'r1' is upper-cased to R1 before the check, so it collides with the seeded row.
    QTest::keyClicks(field(d, "codeField"), QStringLiteral("r1"));
    QTest::keyClicks(field(d, "nameField"), QStringLiteral("Again"));
    QSignalSpy reloads(s, &CodeListScreen::loaded);
    clickButton(d, form_names::submit);
    ASSERT_TRUE(waitUntil([&] { return !h.snacks().empty(); }));
    EXPECT_EQ(h.lastSnack(), QString::fromUtf8(k.duplicateOfR1));
    // The dialog stays open with what was typed, ready for another code.
    EXPECT_EQ(visibleDialog("codeForm"), d);
    EXPECT_EQ(field(d, "nameField")->text(), QStringLiteral("Again"));
    EXPECT_TRUE(d->findChild<QPushButton*>(QLatin1String(form_names::submit))->isEnabled());
    // A refused add triggers no reload and writes nothing.
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(stored(), (QList<QPair<QString, QString>>{{"R1", "First"}}));

    field(d, "codeField")->clear();
    // The same dialog is submitted again with a free code and the name that was kept.
    QTest::keyClicks(field(d, "codeField"), QStringLiteral("R3"));
    andReload(s, [&] { clickButton(d, form_names::submit); });
    EXPECT_EQ(shown(s), (QStringList{"R1|First", "R3|Again"}));
}

TEST_P(CodeListTest, EditChangesOnlyTheNameAndReferencesStay) {
    seed({{"R1", "First"}, {"R2", "Second"}});
    // One row in another table refers to R1 while R1 is being edited.
    h.db->runSync([this](Sql& sql) { k.refer(sql, QStringLiteral("R1")); });
    auto* s = open();
    clickAction(s->table(), 0, CodeListModel::ActionsColumn, RowActionsDelegate::Button::Edit);
    QDialog* d = form();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>(QLatin1String(form_names::title))->text(),
              QString::fromUtf8(k.editTitle));
    EXPECT_EQ(d->findChild<QPushButton*>(QLatin1String(form_names::submit))->text(),
              QStringLiteral("Update"));
    // On edit the code cannot be changed; only the name can.
    EXPECT_FALSE(field(d, "codeField")->isEnabled());
    EXPECT_EQ(field(d, "codeField")->text(), QStringLiteral("R1"));
    field(d, "nameField")->clear();
    QTest::keyClicks(field(d, "nameField"), QStringLiteral(" Renamed "));
    andReload(s, [&] { clickButton(d, form_names::submit); });
    EXPECT_EQ(stored(), (QList<QPair<QString, QString>>{{"R1", "Renamed"}, {"R2", "Second"}}));
    EXPECT_EQ(shown(s), (QStringList{"R1|Renamed", "R2|Second"}));
    // The row keeps its id, so it was updated in place rather than replaced.
    EXPECT_EQ(s->entries().front().id, QStringLiteral("id1"));
    // The row that referred to the code still does, and still finds it.
    const auto stillLinked = h.db->runSync([](Sql& sql) {
        // The query adds the counts from both tables, so it works for either kind; only one of the
        // two tables holds the referring row.
        return sql.scalarInt(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM donors WHERE region_code = 'R1') + "
                           "(SELECT COUNT(*) FROM donor_families WHERE relation_code = 'R1')"));
    });
    EXPECT_EQ(stillLinked, 1);
}

TEST_P(CodeListTest, DeleteInUseStaysAndSaysWhyUnusedGoesSilently) {
    seed({{"R1", "First"}, {"R2", "Second"}});
    h.db->runSync([this](Sql& sql) { k.refer(sql, QStringLiteral("R1")); });
    auto* s = open();
    clickAction(s->table(), 0, CodeListModel::ActionsColumn, RowActionsDelegate::Button::Delete);
    QDialog* confirm = waitForDialog(dialog_names::confirm);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel*>(QLatin1String(dialog_names::title))->text(),
              QString::fromUtf8(k.deleteTitle));
    // The confirm names the row. R1 is in use, so the delete is refused with the kind's message.
    EXPECT_EQ(answerConfirm(true), QStringLiteral("Delete \"First\"?"));
    ASSERT_TRUE(waitUntil([&] { return !h.snacks().empty(); }));
    EXPECT_EQ(h.lastSnack(), QString::fromUtf8(k.inUse));
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(shown(s), (QStringList{"R1|First", "R2|Second"}));

    // Row 1 is R2, which nothing refers to, so its delete goes through and reloads the list.
    andReload(s, [&] {
        clickAction(s->table(), 1, CodeListModel::ActionsColumn,
                    RowActionsDelegate::Button::Delete);
        answerConfirm(true);
    });
    EXPECT_EQ(stored(), (QList<QPair<QString, QString>>{{"R1", "First"}}));
    EXPECT_EQ(shown(s), QStringList{"R1|First"});
    EXPECT_EQ(h.snacks().size(), 1u); // no message for a delete that went through
}

TEST_P(CodeListTest, KeyboardEditsAndDeletesTheChosenLine) {
    seed({{"R1", "First"}, {"R2", "Second"}});
    auto* s = open();
    FlexTableView* t = s->table();
    t->setFocus();
    // Selecting row 1 and pressing Return opens the edit form for that row.
    t->setCurrentIndex(s->model()->index(1, 0));
    QTest::keyClick(t, Qt::Key_Return);
    QDialog* d = form();
    ASSERT_TRUE(d);
    EXPECT_EQ(field(d, "codeField")->text(), QStringLiteral("R2"));
    cancelForm(d);
    waitUntil([] { return visibleDialog("codeForm") == nullptr; });

    // Pressing Delete on the same current row asks about 'Second'; the test answers no.
    QTest::keyClick(t, Qt::Key_Delete);
    EXPECT_EQ(answerConfirm(false), QStringLiteral("Delete \"Second\"?"));
}

// Each test runs once per kind and is named after the Kind's name field.
INSTANTIATE_TEST_SUITE_P(Both, CodeListTest, ::testing::Values(&kRegions, &kRelationships),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace

// The Data Edit / View menu and the app bar open these pages through the factory functions.
TEST(MastersFactory, MenuOpensTheScreens) {
    // The menu is pushed as the first screen, so opening one master makes the depth 2.
    Harness h;
    auto* menu = new DataManagementScreen(h.ctx());
    h.navigator.push(menu);
    const struct {
        const char* button;
        const char* screen;
    } cases[] = {{"menuRegions", "manageRegionsScreen"},
                 {"menuAccountHeads", "manageAccountHeadsScreen"},
                 {"menuRelationships", "manageRelationshipsScreen"}};
    for (const auto& c : cases) {
        clickButton(menu, c.button);
        ASSERT_TRUE(waitUntil([&] { return h.navigator.depth() == 2; })) << c.button;
        EXPECT_EQ(h.navigator.top()->objectName(), QString::fromLatin1(c.screen));
        // Popping back to the menu before the next button keeps the depth check at 2.
        h.navigator.popTop();
    }
    // The settings screen is only created, not pushed, so the test deletes it itself.
    QWidget* settings = createGlobalSettingsScreen(h.ctx());
    EXPECT_EQ(settings->objectName(), QStringLiteral("globalSettingsScreen"));
    delete settings;
}
