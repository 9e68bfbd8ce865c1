/*
 * Tests the account heads master in two layers: first the filter rule and the count wording as
 * plain functions, then ManageAccountHeadsScreen driven through its widgets against the harness
 * database. The fixture seeds heads and vouchers straight into the tables, opens the screen
 * through the harness, and reads back both what the model shows and what is stored in rowid order.
 * Each action that saves or deletes is wrapped in andReload, which waits for the screen's loaded
 * signal, so later checks see the reloaded list. Dialogs are found by object name and answered
 * with the harness helpers.
 */
#include "masters_harness.h"

#include "screens/manage_account_heads_screen.h"
#include "widgets/dialogs.h"
#include "widgets/flex_table_view.h"
#include "widgets/form_dialog.h"
#include "widgets/theme.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUuid>
#include <functional>

using namespace masters_test;

namespace {

// Builds an AccountHead in field order id, name, category, sequence; the sequence defaults to 0,
// so most seeds give only three texts.
AccountHead head(const char* id, const char* name, const char* category, qint64 seq = 0) {
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(category), seq};
}

// Keeps only the head names in the given order, so lists compare as plain string lists.
QStringList names(const std::vector<AccountHead>& heads) {
    QStringList out;
    for (const auto& h : heads)
        out << h.headName;
    return out;
}

// ---- filter rule and count line ----

struct FilterCase {
    const char* query;
    QStringList expected;
};

// The query is lower-cased and searched for as a substring of the lower-cased name or category;
// the empty query keeps every head in input order.
TEST(AccountHeadsFilter, MatchesLowerCasedNameOrCategoryWithoutTrimming) {
    const std::vector<AccountHead> heads = {
        head("1", "Donations", "Income"),     head("2", "Hall Rent", "Expense"),
        head("3", "Rent Received", "Income"), head("4", "Electricity", "Expense"),
        head("5", "Grants", "Donation"),      head("6", "Incense", "Expense"),
    };
    // ' rent' needs a space before 'rent', which only 'hall rent' has; 'rent ' needs one after,
    // which only 'rent received' has; and no name contains two spaces in a row.
    const FilterCase cases[] = {
        {"", {"Donations", "Hall Rent", "Rent Received", "Electricity", "Grants", "Incense"}},
        {"inc", {"Donations", "Rent Received", "Incense"}}, // category Income, and a name
        {"INC", {"Donations", "Rent Received", "Incense"}}, // the query is lower-cased too
        {"exp", {"Hall Rent", "Electricity", "Incense"}},
        {"rent", {"Hall Rent", "Rent Received"}},
        {" rent", {"Hall Rent"}}, // spaces are not trimmed
        {"rent ", {"Rent Received"}},
        {"don", {"Donations", "Grants"}}, // an unusual category matches as text
        {"xyz", {}},
        {"  ", {}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(names(filterAccountHeads(heads, QString::fromUtf8(c.query))), c.expected)
            << "query '" << c.query << "'";
}

// The word is 'head' only for exactly one line, and 'found' replaces 'total' whenever a search is
// active, including at 0.
TEST(AccountHeadsFilter, CountLine) {
    const struct {
        int shown;
        bool searching;
        const char* text;
    } cases[] = {
        {0, false, "0 heads total"}, {1, false, "1 head total"}, {2, false, "2 heads total"},
        {0, true, "0 heads found"},  {1, true, "1 head found"},  {12, true, "12 heads found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accountHeadsCountLine(c.shown, c.searching), QString::fromUtf8(c.text));
}

// ---- the screen ----

class AccountHeadsScreenTest : public ::testing::Test {
protected:
    // Google Test builds the fixture anew for each test, so heads seeded in one test never reach
    // another.
    Harness h;

    // Writes heads straight to the table, bypassing the form, so odd categories and shared names
    // can be stored.
    void seed(const std::vector<AccountHead>& heads) {
        h.db->runSync([heads](Sql& sql) {
            for (const auto& x : heads)
                sql.insert(AccountHeadsCompanion::insert(x.id, x.headName, x.category, x.sequence));
        });
    }
    // Puts the head in use with one transaction of 500 dated 2026-04-10, whose id is 'v-' followed
    // by the head id.
    void addVoucher(const QString& headId) {
        h.db->runSync([headId](Sql& sql) {
            sql.insert(TransactionsCompanion::insert(QStringLiteral("v-") + headId, headId, 500,
                                                     QStringLiteral("2026-04-10"),
                                                     QStringLiteral("V1")));
        });
    }
    // Rows come back in rowid order, which is insertion order here, so back() is the last head
    // added.
    std::vector<AccountHead> stored() {
        return h.db->runSync(
            [](Sql& sql) { return sql.select<AccountHead>(QStringLiteral("ORDER BY rowid")); });
    }
    ManageAccountHeadsScreen* open() { return h.open(new ManageAccountHeadsScreen(h.ctx())); }

    // The list as shown: bands as "[INCOME]", heads by name.
    static QStringList lines(ManageAccountHeadsScreen* s) {
        QStringList out;
        auto* m = s->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const auto& l = m->line(r);
            out << (l.isSection ? QStringLiteral("[%1]").arg(l.label) : l.head.headName);
        }
        return out;
    }
    static QString countLine(ManageAccountHeadsScreen* s) {
        return s->findChild<QLabel*>(QStringLiteral("countLine"))->text();
    }
    static QLineEdit* search(ManageAccountHeadsScreen* s) {
        return s->findChild<QLineEdit*>(QStringLiteral("searchField"));
    }

    // Runs an action that reloads and waits for the reload.
    template <class F> void andReload(ManageAccountHeadsScreen* s, F action) {
        // The spy is created before the action, so a loaded signal emitted while the action itself
        // runs is not missed.
        QSignalSpy spy(s, &ManageAccountHeadsScreen::loaded);
        action();
        EXPECT_TRUE(waitUntil([&] { return spy.count() >= 1; })) << "no reload";
    }

    // A category of -2 means the combo box is left as it is; -1 cannot serve for this because it
    // is a valid index meaning no item is chosen.
    static void fillForm(QDialog* d, const QString& name, const QString& sequence,
                         int category = -2) {
        auto* n = d->findChild<QLineEdit*>(QStringLiteral("headNameField"));
        n->clear();
        // The text is typed key by key, so it goes through the field's own input handling, unlike
        // setText.
        QTest::keyClicks(n, name);
        auto* seq = d->findChild<QLineEdit*>(QStringLiteral("sequenceField"));
        seq->clear();
        QTest::keyClicks(seq, sequence);
        if (category != -2)
            d->findChild<QComboBox*>(QStringLiteral("categoryField"))->setCurrentIndex(category);
    }
};

TEST_F(AccountHeadsScreenTest, ListsByCategorySequenceAndNameInByteOrderWithSections) {
    // The seven heads are chosen to exercise every sort key: one in category Donation, two named
    // Zakat, a lower-case name, and sequences -1 and 2.
    seed({head("1", "banner", "Income", 0), head("2", "Zakat", "Income", 0),
          head("3", "Alms", "Income", 2), head("4", "Wages", "Expense", 0),
          head("5", "Audit", "Expense", -1), head("6", "Grants", "Donation", 0),
          head("7", "Zakat", "Income", 0)});
    auto* s = open();
    // Capitals sort before small letters; a negative sequence first; a head of another category
    // is counted but listed in neither section; two heads may share a name.
    EXPECT_EQ(names(s->allHeads()),
              (QStringList{"Grants", "Audit", "Wages", "Zakat", "Zakat", "banner", "Alms"}));
    // allHeads orders by category text (Donation < Expense < Income), then by sequence, then by
    // name. The list instead shows Income before Expense and drops Grants, yet the count line
    // still counts all seven.
    EXPECT_EQ(lines(s), (QStringList{"[INCOME]", "Zakat", "Zakat", "banner", "Alms", "[EXPENSE]",
                                     "Audit", "Wages"}));
    EXPECT_EQ(countLine(s), QStringLiteral("7 heads total"));
    // Row 0 is the Income band; row 5 is the Expense band, after the band and four Income heads.
    EXPECT_EQ(s->model()->line(0).color, theme::incomeGreen);
    EXPECT_EQ(s->model()->line(5).color, theme::expenseRed);
    // Lines alternate within each section, starting light grey.
    auto bg = [s](int row) {
        return s->model()
            ->index(row, AccountHeadsModel::NameColumn)
            .data(Qt::BackgroundRole)
            .value<QBrush>()
            .color();
    };
    // Row 1 (the first Zakat) and row 6 (Audit) are each first in their section, so both are grey;
    // row 2 is white.
    EXPECT_EQ(bg(1), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_EQ(bg(2), QColor(Qt::white));
    EXPECT_EQ(bg(6), QColor(0xFA, 0xFA, 0xFA));
    // Row 4 is Alms, whose sequence 2 is shown with a 'seq: ' prefix.
    EXPECT_EQ(s->model()->index(4, AccountHeadsModel::SequenceColumn).data().toString(),
              QStringLiteral("seq: 2"));
    // The bands span the whole line.
    EXPECT_EQ(s->table()->columnSpan(0, 0), int(AccountHeadsModel::ColumnCount));
    // Row 1 is a head line, so it keeps a span of one.
    EXPECT_EQ(s->table()->columnSpan(1, 0), 1);
}

TEST_F(AccountHeadsScreenTest, SearchShowsOnlyMatchingSectionsAndCounts) {
    seed({head("1", "Donations", "Income"), head("2", "Hall Rent", "Expense"),
          head("3", "Electricity", "Expense")});
    auto* s = open();
    // The tester checks every model change made while the search text is typed and aborts the test
    // on an inconsistent one.
    QAbstractItemModelTester tester(s->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTest::keyClicks(search(s), "exp");
    // Only the Expense section remains because no Income head matches; within it, Electricity
    // comes before Hall Rent by name, since both have sequence 0.
    EXPECT_EQ(lines(s), (QStringList{"[EXPENSE]", "Electricity", "Hall Rent"}));
    EXPECT_EQ(countLine(s), QStringLiteral("2 heads found"));
    search(s)->clear();
    QTest::keyClicks(search(s), "don");
    EXPECT_EQ(lines(s), (QStringList{"[INCOME]", "Donations"}));
    EXPECT_EQ(countLine(s), QStringLiteral("1 head found"));

    search(s)->clear();
    QTest::keyClicks(search(s), "nothing like it");
    auto* stack = s->findChild<QStackedWidget*>(QStringLiteral("bodyStack"));
    // When heads exist but none match, the table page stays up and shows its empty label, unlike
    // the empty-register page in the next test.
    EXPECT_EQ(stack->currentWidget(), s->table());
    EXPECT_TRUE(s->table()->emptyLabel()->isVisible());
    EXPECT_EQ(s->table()->emptyLabel()->text(),
              QStringLiteral("No account heads match your search."));
    EXPECT_EQ(countLine(s), QStringLiteral("0 heads found"));

    search(s)->clear();
    // Clearing the search switches the count back to 'total' and hides the empty label.
    EXPECT_EQ(countLine(s), QStringLiteral("3 heads total"));
    EXPECT_FALSE(s->table()->emptyLabel()->isVisible());
}

TEST_F(AccountHeadsScreenTest, EmptyRegisterOffersTheFirstHeadEvenWhileSearching) {
    auto* s = open();
    QTest::keyClicks(search(s), "abc");
    auto* stack = s->findChild<QStackedWidget*>(QStringLiteral("bodyStack"));
    // With no heads at all, the empty-register page is shown instead of the search-empty label,
    // whatever has been typed.
    ASSERT_EQ(stack->currentWidget()->objectName(), QStringLiteral("emptyRegister"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("noHeadsText"))->text(),
              QStringLiteral("No account heads yet."));
    clickButton(s, "addFirstHeadButton");
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>(QLatin1String(form_names::title))->text(),
              QStringLiteral("Add Account Head"));
    EXPECT_EQ(d->findChild<QPushButton*>(QLatin1String(form_names::submit))->text(),
              QStringLiteral("Add"));
    // A new head defaults to category Income and sequence 0.
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("categoryField"))->currentText(),
              QStringLiteral("Income"));
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("sequenceField"))->text(),
              QStringLiteral("0"));
    cancelForm(d);
    settle();
    // Cancelling the form writes nothing.
    EXPECT_TRUE(stored().empty());
}

TEST_F(AccountHeadsScreenTest, AddParsesTheSequenceOrStoresZero) {
    const struct {
        const char* typed;
        qint64 stored;
    } cases[] = {{"abc", 0}, {"", 0}, {" -3 ", -3}, {"12", 12}, {"4.5", 0}};
    auto* s = open();
    for (const auto& c : cases) {
        clickButton(s, "addNewButton");
        QDialog* d = waitForDialog("accountHeadForm");
        ASSERT_TRUE(d);
        // The name carries the typed text with spaces around it and is stored trimmed: '  Seq  -3
        // ' becomes 'Seq  -3', with the inner spaces kept. Category index 1 is Expense.
        fillForm(d, QStringLiteral("  Seq %1  ").arg(QString::fromUtf8(c.typed)),
                 QString::fromUtf8(c.typed), 1);
        andReload(s, [&] { clickButton(d, form_names::submit); });
        // A successful add closes the dialog.
        EXPECT_EQ(visibleDialog("accountHeadForm"), nullptr);
        const AccountHead added = stored().back();
        EXPECT_EQ(added.headName,
                  QStringLiteral("Seq %1").arg(QString::fromUtf8(c.typed)).trimmed());
        EXPECT_EQ(added.category, QStringLiteral("Expense"));
        EXPECT_EQ(added.sequence, c.stored) << "typed '" << c.typed << "'";
        // The id is a fresh random (version 4) UUID written as 36 lower-case characters, hyphens
        // included.
        EXPECT_EQ(added.id.size(), 36);
        EXPECT_EQ(added.id, added.id.toLower());
        EXPECT_EQ(QUuid::fromString(added.id).version(), QUuid::Random);
    }
    // Five adds, one per case, leave five heads.
    EXPECT_EQ(countLine(s), QStringLiteral("5 heads total"));
}

TEST_F(AccountHeadsScreenTest, EmptyNameKeepsTheDialogOpenAndSavesNothing) {
    auto* s = open();
    clickButton(s, "appBarAddButton");
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    // A name that is blank after trimming is refused silently: the dialog stays open, no snack
    // appears and nothing is stored.
    fillForm(d, QStringLiteral("   "), QStringLiteral("3"));
    clickButton(d, form_names::submit);
    settle();
    EXPECT_EQ(visibleDialog("accountHeadForm"), d);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(h.snacks().empty());
    cancelForm(d);
}

TEST_F(AccountHeadsScreenTest, ControlCharacterInTheNameIsRefusedAndTheNameIsCapped) {
    auto* s = open();
    clickButton(s, "appBarAddButton");
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    // The name field is capped at 200 characters.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("headNameField"))->maxLength(), 200);
    fillForm(d, QStringLiteral("Rent"), QStringLiteral("3"));
    // Typing drops control characters; pasting brings them in.
    d->findChild<QLineEdit*>(QStringLiteral("headNameField"))->setText(QStringLiteral("Rent") + QChar(0x1b));
    // The escape character 0x1b is refused on submit with a snack naming the field, and the dialog
    // stays open so it can be corrected.
    clickButton(d, form_names::submit);
    settle();
    EXPECT_EQ(visibleDialog("accountHeadForm"), d);
    EXPECT_TRUE(stored().empty());
    ASSERT_EQ(h.snacks().size(), 1u);
    EXPECT_EQ(h.snacks()[0].text,
              QStringLiteral("Account Head Name contains a control character; remove it to save."));
    cancelForm(d);
}

TEST_F(AccountHeadsScreenTest, EditWritesNameCategoryAndSequenceOnlyOfThatHead) {
    seed({head("h1", "Donations", "Income", 4), head("h2", "Rent", "Expense", 1)});
    addVoucher(QStringLiteral("h1"));
    auto* s = open();
    // Row 1 is Donations, since row 0 is the Income band; its voucher shows that a head in use can
    // still be edited.
    clickAction(s->table(), 1, AccountHeadsModel::ActionsColumn, RowActionsDelegate::Button::Edit);
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>(QLatin1String(form_names::title))->text(),
              QStringLiteral("Edit Account Head"));
    EXPECT_EQ(d->findChild<QPushButton*>(QLatin1String(form_names::submit))->text(),
              QStringLiteral("Update"));
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("headNameField"))->text(),
              QStringLiteral("Donations"));
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("sequenceField"))->text(),
              QStringLiteral("4"));
    // Moving the head to Expense turns its vouchers into expenses: a voucher's kind is its head's.
    fillForm(d, QStringLiteral(" Gifts "), QStringLiteral("9"), 1);
    andReload(s, [&] { clickButton(d, form_names::submit); });
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    // The new name is stored trimmed, and h2 is left untouched.
    EXPECT_EQ(rows[0], head("h1", "Gifts", "Expense", 9));
    EXPECT_EQ(rows[1], head("h2", "Rent", "Expense", 1));
    // Rent (sequence 1) now comes before Gifts (sequence 9), and the Income section disappears
    // because it has no heads left.
    EXPECT_EQ(lines(s), (QStringList{"[EXPENSE]", "Rent", "Gifts"}));
}

// Adding or renaming a head to a name another head has (trimmed, any case) asks first; "No", the
// default, keeps the form and its name; "Yes" keeps both heads.
TEST_F(AccountHeadsScreenTest, ANameAnotherHeadHasIsAskedAbout) {
    seed({head("h1", "Office Rent", "Expense"), head("h2", "Donations", "Income")});
    auto* s = open();
    struct Case {
        const char* what;
        std::function<void()> openForm;
        bool keepBoth;
        size_t heads;
    };
    // The cases run in order on one screen, so each sees the heads left by the one before; the
    // rename case therefore runs while both Office Rent and the added 'office RENT' exist.
    const Case cases[] = {
        {"add, no", [&] { clickButton(s, "addNewButton"); }, false, 2},
        {"add, yes", [&] { clickButton(s, "addNewButton"); }, true, 3},
        {"rename, yes",
         [&] {
             // Row 1 is Donations: at this point the list reads Income band, Donations, Expense
             // band, Office Rent, office RENT.
             clickAction(s->table(), 1, AccountHeadsModel::ActionsColumn,
                         RowActionsDelegate::Button::Edit);
         },
         true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.openForm();
        QDialog* d = waitForDialog("accountHeadForm");
        ASSERT_TRUE(d);
        fillForm(d, QStringLiteral(" office RENT "), QStringLiteral("0"));
        clickButton(d, form_names::submit);
        QDialog* ask = waitForDialog(dialog_names::confirm);
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->findChild<QLabel*>(QLatin1String(dialog_names::message))->text(),
                  QStringLiteral("A head named \"Office Rent\" already exists. Add another?"));
        // The decline button is the default, so pressing Enter keeps the form rather than adding
        // the head.
        EXPECT_TRUE(ask->findChild<QPushButton*>(QLatin1String(dialog_names::cancelButton))->isDefault());
        if (!c.keepBoth) {
            clickButton(ask, dialog_names::cancelButton);
            settle();
            EXPECT_EQ(visibleDialog("accountHeadForm"), d);
            // The form is watched through a QPointer in case cancelling deletes it; the wait
            // accepts either a deleted dialog or a hidden one.
            QPointer<QDialog> form(d);
            cancelForm(d);
            ASSERT_TRUE(waitUntil([&] { return !form || !form->isVisible(); }));
        } else {
            andReload(s, [&] { clickButton(ask, dialog_names::confirmButton); });
        }
        EXPECT_EQ(stored().size(), c.heads);
    }
    const auto rows = stored();
    // The third row is the head added in the 'add, yes' case: trimmed, but with its letter case as
    // typed.
    EXPECT_EQ(rows[2].headName, QStringLiteral("office RENT"));
}

TEST_F(AccountHeadsScreenTest, AnUnusualStoredCategoryIsShownAndWrittenBackUnchanged) {
    // The category 'income ' has a trailing space, so it matches neither section; the list is
    // empty even though the count shows one head.
    seed({head("h1", "Grants", "income ", 2)});
    auto* s = open();
    EXPECT_EQ(lines(s), QStringList{}); // neither section
    EXPECT_EQ(countLine(s), QStringLiteral("1 head total"));
    // With no list line to click, the form is opened directly for the stored head.
    s->openForm(s->allHeads().front());
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    auto* category = d->findChild<QComboBox*>(QStringLiteral("categoryField"));
    EXPECT_EQ(category->count(), 2);
    // The combo box offers only the two categories; since neither matches the stored text, no item
    // is chosen and the stored text appears as the placeholder.
    EXPECT_EQ(category->currentIndex(), -1);
    EXPECT_EQ(category->placeholderText(), QStringLiteral("income "));
    fillForm(d, QStringLiteral("Grants In"), QStringLiteral("2"));
    andReload(s, [&] { clickButton(d, form_names::submit); });
    // Saving without touching the combo box writes the unusual category back exactly as it was.
    EXPECT_EQ(stored().front(), head("h1", "Grants In", "income ", 2));

    // Choosing an item replaces it.
    s->openForm(s->allHeads().front());
    d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    // Index 0 is Income, the same default seen when adding a head.
    d->findChild<QComboBox*>(QStringLiteral("categoryField"))->setCurrentIndex(0);
    andReload(s, [&] { clickButton(d, form_names::submit); });
    EXPECT_EQ(stored().front().category, QStringLiteral("Income"));
}

TEST_F(AccountHeadsScreenTest, DeleteOfAHeadInUseIsRefusedInRedAndChangesNothing) {
    seed({head("h1", "Donations", "Income"), head("h2", "Rent", "Expense")});
    addVoucher(QStringLiteral("h1"));
    auto* s = open();
    // Row 1 is Donations, the head that has the voucher.
    clickAction(s->table(), 1, AccountHeadsModel::ActionsColumn,
                RowActionsDelegate::Button::Delete);
    // The confirm text already warns that the delete fails if the head has transactions.
    EXPECT_EQ(answerConfirm(true),
              QStringLiteral(
                  "Delete \"Donations\"?\n\nThis will fail if transactions exist for this head."));
    ASSERT_TRUE(waitUntil([&] { return !h.snacks().empty(); }));
    EXPECT_EQ(h.snacks().back().text,
              QStringLiteral("Cannot delete — transactions exist for this head."));
    // The refusal is shown on a red snack; the head, its voucher and the list are all unchanged.
    EXPECT_EQ(h.snacks().back().background, theme::expenseRed);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(h.db->runSync([](Sql& sql) {
        return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions"));
    }),
              1);
    EXPECT_EQ(lines(s), (QStringList{"[INCOME]", "Donations", "[EXPENSE]", "Rent"}));
}

TEST_F(AccountHeadsScreenTest, DeleteOfAnUnusedHeadRemovesItAndSaysSo) {
    seed({head("h1", "Donations", "Income"), head("h2", "Rent", "Expense")});
    auto* s = open();
    // Cancel first: nothing happens.
    clickAction(s->table(), 3, AccountHeadsModel::ActionsColumn,
                RowActionsDelegate::Button::Delete);
    // Declining the confirm leaves both heads in place and shows no snack.
    answerConfirm(false);
    settle();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_TRUE(h.snacks().empty());

    // Row 3 is Rent: the list reads Income band, Donations, Expense band, Rent.
    clickAction(s->table(), 3, AccountHeadsModel::ActionsColumn,
                RowActionsDelegate::Button::Delete);
    answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return !h.snacks().empty(); }));
    EXPECT_EQ(h.snacks().back().text, QStringLiteral("Account head deleted."));
    // A delete that goes through is reported on a standard-colour snack, unlike the red refusal.
    EXPECT_EQ(h.snacks().back().background, theme::snackStandard);
    EXPECT_EQ(names(stored()), QStringList{"Donations"});
    EXPECT_EQ(lines(s), (QStringList{"[INCOME]", "Donations"}));
    EXPECT_EQ(countLine(s), QStringLiteral("1 head total"));
}

TEST_F(AccountHeadsScreenTest, SearchSurvivesAReload) {
    seed({head("h1", "Donations", "Income"), head("h2", "Rent", "Expense")});
    auto* s = open();
    // The search text typed here must survive the reload that the add triggers.
    QTest::keyClicks(search(s), "rent");
    clickButton(s, "addNewButton");
    QDialog* d = waitForDialog("accountHeadForm");
    ASSERT_TRUE(d);
    // An empty sequence and category 0 make an Income head with sequence 0 whose name also
    // contains 'rent'.
    fillForm(d, QStringLiteral("Rent Received"), QString(), 0);
    andReload(s, [&] { clickButton(d, form_names::submit); });
    EXPECT_EQ(lines(s), (QStringList{"[INCOME]", "Rent Received", "[EXPENSE]", "Rent"}));
    // Both matches are listed, one per section, and the count line still says 'found'.
    EXPECT_EQ(countLine(s), QStringLiteral("2 heads found"));
}

} // namespace
