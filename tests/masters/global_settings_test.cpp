/*
 * Tests the global settings screen and the organisation page, both opened through a test harness
 * whose clock is fixed. The tests check the option lists, how stored preferences fill the fields,
 * the live date and amount previews, the validation messages, and what a save writes to the
 * preferences store and publishes. Each test calls open(), which pushes a new screen onto the
 * harness navigator, so the navigator's depth shows whether a save or a back press closed the
 * screen. store() seeds preference values and rebuilds the settings notifier before the screen is
 * opened. The snack-bar history and the store's list of written keys are the results the tests
 * inspect.
 */
#include "masters_harness.h"

#include "platform/clock.h"
#include "books/organisation.h"
#include "screens/global_settings_screen.h"
#include "screens/organisation_screen.h"
#include "widgets/field_marks.h"
#include "widgets/app_bar.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace masters_test;

namespace {

// Fixture shared by the settings tests, including the organisation test at the end. Each test gets
// a fresh harness and a fixed clock.
class GlobalSettingsTest : public ::testing::Test {
protected:
    // Window, page stack, navigator and an app scope in Actual mode, so the tests write to the
    // preferences store and not to a demo set.
    Harness h;
    // A fixed clock makes every date preview predictable: the previews format this one day in the
    // chosen pattern.
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 30))};

    // The clock is installed before any screen is built, so the first preview already reads it.
    GlobalSettingsTest() { Clock::setCurrent(&clock); }
    // Clears the current clock so later tests do not read a pointer to this fixture's member after
    // it is gone.
    ~GlobalSettingsTest() override { Clock::setCurrent(nullptr); }

    // Stores settings as a previous run would have, then reloads them into the notifier.
    void store(const std::map<QString, QString>& values) {
        // Writes straight into the memory store's map, so these values do not count as writes made
        // by the screen.
        for (const auto& [k, v] : values)
            h.ts.prefs->values[k] = v;
        // Rebuilding makes the notifier read the seeded values, as it would at start-up.
        h.ts.scope->globalSettings().build();
        // Tests that assert "nothing stored" then see only the writes made after this point.
        h.ts.prefs->writes.clear();
    }
    GlobalSettingsScreen* open() {
        // A new screen is built on every call, so a second open() shows what a fresh screen reads
        // back after a save.
        auto* s = new GlobalSettingsScreen(h.ctx());
        // Pushing raises the navigator's depth by one; a save or a confirmed discard pops the
        // screen again.
        h.navigator.push(s);
        return s;
    }
    static QComboBox* combo(GlobalSettingsScreen* s, const char* name) {
        // Looks the widget up by object name; the result is null if the screen has no child of
        // that type and name.
        return s->findChild<QComboBox*>(QLatin1String(name));
    }
    static QLineEdit* edit(GlobalSettingsScreen* s, const char* name) {
        return s->findChild<QLineEdit*>(QLatin1String(name));
    }
    // The custom-symbol field is tested through its visibility, so it is returned as a plain
    // widget.
    static QWidget* customField(GlobalSettingsScreen* s) { return edit(s, "customSymbolField"); }
    static void choose(GlobalSettingsScreen* s, const char* comboName, const QString& label) {
        QComboBox* c = combo(s, comboName);
        // findText returns -1 when the label is not in the list.
        const int at = c->findText(label);
        // In a void helper, ASSERT only leaves the helper; the label is streamed so the failure
        // names the missing option.
        ASSERT_GE(at, 0) << label.toStdString();
        // Changing the index emits the combo's change signal, which is what the screen reacts to
        // when it recomputes the previews.
        c->setCurrentIndex(at);
    }
    static void setOrgName(GlobalSettingsScreen* s, const QString& text) {
        // clear followed by keyClicks sends real key events, so the field's length limit and key
        // filtering apply as they would for a user.
        edit(s, "orgNameField")->clear();
        QTest::keyClicks(edit(s, "orgNameField"), text);
    }
    static void typeCustom(GlobalSettingsScreen* s, const QString& text) {
        // Same approach as setOrgName: typed input is filtered and truncated like a user's input.
        edit(s, "customSymbolField")->clear();
        QTest::keyClicks(edit(s, "customSymbolField"), text);
    }
};

// Checks the order and text of all three option lists and that each currency item stores its bare
// symbol as item data.
TEST_F(GlobalSettingsTest, OptionListsInOrder) {
    const QStringList labels = {"₹  Indian Rupee",
                                "$  US Dollar",
                                "€  Euro",
                                "£  British Pound",
                                "¥  Japanese Yen",
                                "¥  Chinese Yuan",
                                "₩  Korean Won",
                                "₦  Nigerian Naira",
                                "৳  Bangladeshi Taka",
                                "₱  Philippine Peso",
                                "฿  Thai Baht",
                                "₫  Vietnamese Dong",
                                "kr  Swedish/Norwegian Krona",
                                "Fr  Swiss Franc",
                                "AED  UAE Dirham",
                                "RM  Malaysian Ringgit",
                                "S$  Singapore Dollar",
                                "A$  Australian Dollar",
                                "C$  Canadian Dollar",
                                "R  South African Rand",
                                "Custom…"};
    auto* s = open();
    EXPECT_EQ(s->appBar()->title(), QStringLiteral("Regional Formatting / Global Settings"));
    QComboBox* c = combo(s, "currencyField");
    // The combo and currencyOptions() must agree: twenty currencies plus the Custom… entry.
    ASSERT_EQ(c->count(), 21);
    ASSERT_EQ(currencyOptions().size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(c->itemText(i), labels[i]);
        // Each label is the symbol, two spaces and the name.
        if (i < 20) {
            EXPECT_TRUE(labels[i].startsWith(c->itemData(i).toString() + QStringLiteral("  ")))
                << i;
        }
    }
    // Custom… stores the word Custom as its data, not a symbol.
    EXPECT_EQ(c->itemData(20).toString(), QStringLiteral("Custom"));
    QComboBox* d = combo(s, "dateFormatField");
    QStringList patterns;
    for (int i = 0; i < d->count(); ++i)
        patterns << d->itemText(i);
    // Date patterns are shown exactly as the pattern text the screen stores.
    EXPECT_EQ(patterns, (QStringList{"dd/MM/yyyy", "MM/dd/yyyy", "dd-MMM-yyyy", "yyyy-MM-dd"}));
    // Each grouping item shows a sample number as its text and stores a short key as its data; the
    // key is what the preferences keep.
    QComboBox* g = combo(s, "thousandsSepField");
    ASSERT_EQ(g->count(), 2);
    EXPECT_EQ(g->itemText(0), QStringLiteral("1,00,00,000  (Indian)"));
    EXPECT_EQ(g->itemData(0).toString(), QStringLiteral("indian"));
    EXPECT_EQ(g->itemText(1), QStringLiteral("10,000,000  (International)"));
    EXPECT_EQ(g->itemData(1).toString(), QStringLiteral("international"));
}

TEST_F(GlobalSettingsTest, FillsFromTheStoredSettings) {
    // Every key is seeded with a non-default value, so each field shows that it came from the
    // store.
    store({{"org_name", "Brindlecote Trust"},
           {"date_format", "yyyy-MM-dd"},
           {"currency_symbol", "$"},
           {"thousands_sep", "international"}});
    auto* s = open();
    EXPECT_EQ(edit(s, "orgNameField")->text(), QStringLiteral("Brindlecote Trust"));
    EXPECT_EQ(combo(s, "dateFormatField")->currentText(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(combo(s, "currencyField")->currentText(), QStringLiteral("$  US Dollar"));
    EXPECT_EQ(combo(s, "thousandsSepField")->currentText(),
              QStringLiteral("10,000,000  (International)"));
    // A symbol that matches a listed currency selects that currency, so the custom field stays
    // hidden.
    EXPECT_FALSE(customField(s)->isVisibleTo(s));
    EXPECT_EQ(s->datePreview(), QStringLiteral("2026-03-05"));
    // The preview amount is 1234567. International grouping puts commas every three digits, and
    // the symbol is prepended with no space.
    EXPECT_EQ(s->amountPreview(), QStringLiteral("$1,234,567"));
}

// Checks that the fields are filled only when the screen is built and are not refilled when the
// notifier later publishes new settings.
TEST_F(GlobalSettingsTest, FillsOnlyOncePerOpening) {
    auto* s = open();
    setOrgName(s, QStringLiteral("Typed here"));
    // Settings saved elsewhere meanwhile (the period bar, say) do not overwrite the edits.
    h.ts.scope->globalSettings().save(
        h.ts.scope->settings().copyWith({.orgName = QStringLiteral("Other")}));
    // The typed text survives the change that was published by the save above.
    EXPECT_EQ(edit(s, "orgNameField")->text(), QStringLiteral("Typed here"));
}

TEST_F(GlobalSettingsTest, PreviewsFollowEveryChoice) {
    auto* s = open(); // the defaults: dd/MM/yyyy, ₹, indian
    // Default dd/MM/yyyy pattern applied to the fixed day.
    EXPECT_EQ(s->datePreview(), QStringLiteral("05/03/2026"));
    // Indian grouping keeps the last three digits together, then groups in pairs: 1234567 becomes
    // 12,34,567.
    EXPECT_EQ(s->amountPreview(), QStringLiteral("₹12,34,567"));
    // The steps run in order on one screen, so each row keeps the earlier choices. After the
    // switch to MM/dd/yyyy, every later date stays in that pattern until the last row.
    const struct {
        const char* combo;
        const char* label;
        const char* date;
        const char* amount;
    } steps[] = {
        {"dateFormatField", "dd-MMM-yyyy", "05-Mar-2026", "₹12,34,567"},
        {"dateFormatField", "MM/dd/yyyy", "03/05/2026", "₹12,34,567"},
        {"thousandsSepField", "10,000,000  (International)", "03/05/2026", "₹1,234,567"},
        {"currencyField", "AED  UAE Dirham", "03/05/2026", "AED1,234,567"},
        {"currencyField", "Custom…", "03/05/2026", "?1,234,567"}, // empty custom symbol
        {"dateFormatField", "yyyy-MM-dd", "2026-03-05", "?1,234,567"},
    };
    // Each step changes one combo and checks both previews. The label is streamed so a failure
    // names the step.
    for (const auto& st : steps) {
        choose(s, st.combo, QString::fromUtf8(st.label));
        EXPECT_EQ(s->datePreview(), QString::fromUtf8(st.date)) << st.label;
        EXPECT_EQ(s->amountPreview(), QString::fromUtf8(st.amount)) << st.label;
    }
    // The custom symbol is used as typed, spaces and all.
    typeCustom(s, QStringLiteral(" QR"));
    // The leading space typed in the symbol is kept in the preview.
    EXPECT_EQ(s->amountPreview(), QStringLiteral(" QR1,234,567"));
}

// Checks the custom-symbol field: its 5-character limit, its text being kept while another
// currency is chosen, and the symbol reaching the store and coming back on a fresh screen.
TEST_F(GlobalSettingsTest, CustomSymbolIsLimitedKeptAndRoundTrips) {
    auto* s = open();
    choose(s, "currencyField", QStringLiteral("Custom…"));
    // isCustom reports that the Custom… entry is the current choice.
    EXPECT_TRUE(s->isCustom());
    EXPECT_TRUE(customField(s)->isVisibleTo(s));
    EXPECT_EQ(edit(s, "customSymbolField")->placeholderText(),
              QStringLiteral("Enter custom symbol (e.g. QR)"));
    typeCustom(s, QStringLiteral("ABCDEFG"));
    // Typed keys past the limit are dropped, so "ABCDEFG" becomes its first five characters.
    EXPECT_EQ(edit(s, "customSymbolField")->text(), QStringLiteral("ABCDE"));
    // The counter label is named after the field with "Counter" added, and shows the current
    // length over the limit.
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("customSymbolFieldCounter"))->text(),
              QStringLiteral("5/5"));
    typeCustom(s, QStringLiteral("QR"));
    // Switching away and back keeps the text.
    choose(s, "currencyField", QStringLiteral("€  Euro"));
    EXPECT_FALSE(customField(s)->isVisibleTo(s));
    // Euro with the default Indian grouping.
    EXPECT_EQ(s->amountPreview(), QStringLiteral("€12,34,567"));
    choose(s, "currencyField", QStringLiteral("Custom…"));
    EXPECT_EQ(edit(s, "customSymbolField")->text(), QStringLiteral("QR"));
    clickButton(s, "saveSettingsButton");
    // The custom text is stored as the symbol itself, not as the word Custom.
    EXPECT_EQ(h.ts.prefs->values["currency_symbol"], QStringLiteral("QR"));

    // The save closed the first screen, so this is a new screen that fills itself from the stored
    // settings.
    auto* again = open();
    EXPECT_EQ(combo(again, "currencyField")->currentText(), QStringLiteral("Custom…"));
    EXPECT_TRUE(customField(again)->isVisibleTo(again));
    EXPECT_EQ(edit(again, "customSymbolField")->text(), QStringLiteral("QR"));
    // The stored custom symbol is prepended to the amount with no separator.
    EXPECT_EQ(again->amountPreview(), QStringLiteral("QR12,34,567"));
}

// Two currency items share one symbol, so the symbol alone cannot tell which was picked.
TEST_F(GlobalSettingsTest, BothYenOptionsStoreTheSameSymbolAndShowTheFirst) {
    auto* s = open();
    choose(s, "currencyField", QStringLiteral("¥  Chinese Yuan"));
    EXPECT_EQ(s->currency(), QStringLiteral("¥"));
    // The combo moves to the first item with that symbol, which is the item a freshly filled
    // screen would show.
    EXPECT_EQ(combo(s, "currencyField")->currentText(), QStringLiteral("¥  Japanese Yen"));
    clickButton(s, "saveSettingsButton");
    EXPECT_EQ(h.ts.prefs->values["currency_symbol"], QStringLiteral("¥"));
    auto* again = open();
    EXPECT_EQ(combo(again, "currencyField")->currentText(), QStringLiteral("¥  Japanese Yen"));
}

// Checks that validation reports only the first failing rule on each save, and that a failed save
// stores nothing and leaves the screen open.
TEST_F(GlobalSettingsTest, ValidationMessagesInOrderAndNothingStored) {
    auto* s = open();
    h.ts.prefs->writes.clear();
    // A name of only spaces counts as missing, which implies the name is trimmed before it is
    // checked.
    setOrgName(s, QStringLiteral("   "));
    choose(s, "currencyField", QStringLiteral("Custom…"));
    typeCustom(s, QStringLiteral("  "));
    clickButton(s, "saveSettingsButton");
    // Both the name and the symbol are invalid, but the first save reports only the name.
    ASSERT_EQ(h.snacks().size(), 1u);
    EXPECT_EQ(h.snacks()[0].text, QStringLiteral("Organization name is required."));
    // Errors use the theme's standard snack colour; success uses green.
    EXPECT_EQ(h.snacks()[0].background, theme::snackStandard);

    // Once the name is valid, the next save reaches the check for an empty custom symbol.
    setOrgName(s, QStringLiteral("Trust"));
    clickButton(s, "saveSettingsButton");
    ASSERT_EQ(h.snacks().size(), 2u);
    EXPECT_EQ(h.snacks()[1].text, QStringLiteral("Please enter a currency symbol."));
    // Neither save wrote a key.
    EXPECT_TRUE(h.ts.prefs->writes.isEmpty());
    EXPECT_EQ(h.navigator.depth(), 1); // still open
}

TEST_F(GlobalSettingsTest, ControlCharactersAreRefusedAndTheNameIsCapped) {
    auto* s = open();
    h.ts.prefs->writes.clear();
    // The organisation name field takes at most 200 characters.
    EXPECT_EQ(s->findChild<QLineEdit*>(QStringLiteral("orgNameField"))->maxLength(), 200);
    // Typing drops control characters; pasting brings them in.
    edit(s, "orgNameField")->setText(QStringLiteral("Trust") + QChar(0x01));
    // The first save fails on the name's control character.
    clickButton(s, "saveSettingsButton");
    choose(s, "currencyField", QStringLiteral("Custom…"));
    setOrgName(s, QStringLiteral("Trust"));
    // setText bypasses key filtering, so the control character reaches the symbol field.
    edit(s, "customSymbolField")->setText(QStringLiteral("Q") + QChar(0x02) + QStringLiteral("R"));
    clickButton(s, "saveSettingsButton");
    // One message per save, in the order of the two saves.
    ASSERT_EQ(h.snacks().size(), 2u);
    EXPECT_EQ(h.snacks()[0].text,
              QStringLiteral("Organization name contains a control character; remove it to save."));
    EXPECT_EQ(h.snacks()[1].text,
              QStringLiteral("Currency symbol contains a control character; remove it to save."));
    EXPECT_TRUE(h.ts.prefs->writes.isEmpty());
    EXPECT_EQ(h.navigator.depth(), 1);
}

// Checks that a save trims the name, stores every field that was chosen, leaves the accounting
// period alone, publishes once and closes the screen.
TEST_F(GlobalSettingsTest, SaveStoresTrimmedValuesKeepsThePeriodAndCloses) {
    store({{"period_start", "2025-04-01T00:00:00.000"}, {"period_end", "2026-03-31T00:00:00.000"}});
    // The period seeded above, for comparison after the save.
    const GlobalSettings before = h.ts.scope->settings();
    QList<GlobalSettings> published;
    // Every publish is recorded, so the test can check that a save publishes exactly once and what
    // it publishes.
    QObject::connect(&h.ts.scope->globalSettings(), &GlobalSettingsNotifier::changed,
                     [&](const GlobalSettings& g) { published.append(g); });
    auto* s = open();
    // Surrounding spaces are trimmed before the name is stored.
    setOrgName(s, QStringLiteral("  Brindlecote Trust  "));
    choose(s, "dateFormatField", QStringLiteral("dd-MMM-yyyy"));
    choose(s, "thousandsSepField", QStringLiteral("10,000,000  (International)"));
    choose(s, "currencyField", QStringLiteral("£  British Pound"));
    clickButton(s, "saveSettingsButton");

    const GlobalSettings after = h.ts.scope->settings();
    EXPECT_EQ(after.orgName, QStringLiteral("Brindlecote Trust"));
    EXPECT_EQ(after.dateFormat, QStringLiteral("dd-MMM-yyyy"));
    EXPECT_EQ(after.currencySymbol, QStringLiteral("£"));
    EXPECT_EQ(after.thousandsSep, QStringLiteral("international"));
    // The screen does not edit the period, so the period survives the save unchanged, and so does
    // its stored text.
    EXPECT_EQ(after.periodStart, before.periodStart);
    EXPECT_EQ(after.periodEnd, before.periodEnd);
    EXPECT_EQ(h.ts.prefs->values["period_start"], QStringLiteral("2025-04-01T00:00:00.000"));
    EXPECT_EQ(h.ts.prefs->values["period_end"], QStringLiteral("2026-03-31T00:00:00.000"));
    // Exactly one publish, carrying the same settings the scope now reports.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0], after);
    ASSERT_EQ(h.snacks().size(), 1u);
    EXPECT_EQ(h.snacks()[0].text, QStringLiteral("Settings saved successfully."));
    // The success colour is fixed green, unlike the theme colour used for errors.
    EXPECT_EQ(h.snacks()[0].background, QColor(0x4C, 0xAF, 0x50));
    // A successful save pops the screen.
    EXPECT_EQ(h.navigator.depth(), 0);
}

// "Show paise": off by default, previewed at once, stored and honoured by every amount.
TEST_F(GlobalSettingsTest, ShowPaiseIsPreviewedAndStored) {
    auto* s = open();
    // ASSERT_NE stops the test before a null checkbox is used.
    auto* paise = s->findChild<QCheckBox*>(QStringLiteral("showPaiseField"));
    ASSERT_NE(paise, nullptr);
    EXPECT_FALSE(paise->isChecked());
    EXPECT_EQ(s->amountPreview(), QStringLiteral("₹12,34,567"));
    paise->setChecked(true);
    // With the paise option on, the amount preview shows two decimal places.
    EXPECT_EQ(s->amountPreview(), QStringLiteral("₹12,34,567.00"));
    clickButton(s, "saveSettingsButton");
    // The checkbox is stored as the text "true".
    EXPECT_EQ(h.ts.prefs->values["show_paise"], QStringLiteral("true"));
    EXPECT_TRUE(h.ts.scope->settings().showPaise);
    // The saved setting applies outside the screen too. 6250.5 has a four-digit whole part, so
    // Indian grouping adds one comma, and the fraction is padded to two places.
    EXPECT_EQ(h.ts.scope->settings().formatCurrency(6250.5), QStringLiteral("₹6,250.50"));
}

// Leaving with changes not saved asks; nothing is stored unless the user saves.
TEST_F(GlobalSettingsTest, LeavingWithChangesAsksAndStoresNothing) {
    auto* s = open();
    // With nothing changed, back closes the screen without asking.
    clickButton(s, "backButton");
    EXPECT_EQ(h.navigator.depth(), 0) << "no changes: it closes at once";
    s = open();
    choose(s, "dateFormatField", QStringLiteral("yyyy-MM-dd"));
    clickButton(s, "backButton");
    // A change makes back open the confirmation dialog instead of closing.
    QDialog* ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Discard your changes?"));
    // Cancelling keeps the page open with the edit intact.
    clickButton(ask, dialog_names::cancelButton);
    // The dialog hides before the test checks the page.
    ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
    EXPECT_EQ(h.navigator.depth(), 1);
    EXPECT_EQ(combo(s, "dateFormatField")->currentText(), QStringLiteral("yyyy-MM-dd"));
    settle(); // the answer reaches the page once the question has closed
    clickButton(s, "backButton");
    ask = waitForDialog(dialog_names::confirm);
    ASSERT_NE(ask, nullptr);
    // Confirming discards the edit and pops the page.
    clickButton(ask, dialog_names::confirmButton);
    ASSERT_TRUE(waitUntil([&] { return h.navigator.depth() == 0; }));
    // Discarding stores nothing: the date format is still the default, and date_format was never
    // written.
    EXPECT_EQ(h.ts.scope->settings().dateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_FALSE(h.ts.prefs->writes.contains(QStringLiteral("date_format")));
}

// Checks that stored values missing from the lists are shown as their own text and saved back
// unchanged.
TEST_F(GlobalSettingsTest, UnknownStoredPatternOrGroupingIsShownAndKept) {
    store({{"date_format", "d MMMM y"}, {"thousands_sep", "swiss"}, {"currency_symbol", "CHF.X1"}});
    auto* s = open();
    // A pattern missing from the list is shown in the combo as its own text.
    EXPECT_EQ(combo(s, "dateFormatField")->currentText(), QStringLiteral("d MMMM y"));
    EXPECT_EQ(combo(s, "thousandsSepField")->currentText(), QStringLiteral("swiss"));
    // A stored symbol longer than can be typed is shown whole.
    EXPECT_EQ(edit(s, "customSymbolField")->text(), QStringLiteral("CHF.X1"));
    // The preview uses the unknown pattern as it is: a day without padding, the full month name
    // and the year.
    EXPECT_EQ(s->datePreview(), QStringLiteral("5 March 2026"));
    // Saving without changes writes the three unknown values back exactly as they were read.
    clickButton(s, "saveSettingsButton");
    EXPECT_EQ(h.ts.prefs->values["date_format"], QStringLiteral("d MMMM y"));
    EXPECT_EQ(h.ts.prefs->values["thousands_sep"], QStringLiteral("swiss"));
    EXPECT_EQ(h.ts.prefs->values["currency_symbol"], QStringLiteral("CHF.X1"));
}

// A store that refuses every write.
class RefusingStore : public MemoryPreferencesStore {
public:
    // Every write throws, so a save fails at its first attempt to store a key.
    void set(const QString&, const QString&) override {
        throw std::runtime_error("the preferences are read-only");
    }
};

// Builds the scope, stack and navigator by hand, so the scope uses the refusing store instead of
// the harness's own store.
TEST(GlobalSettingsStore, RefusedWriteKeepsTheScreenOpenAndSaysSo) {
    auto prefs = std::make_shared<RefusingStore>();
    AppScope scope(prefs);
    QStackedWidget stack;
    // As in Harness, the stack gets a base page before the screen is pushed.
    stack.addWidget(new QWidget);
    stack.show();
    PageNavigator nav(&stack);
    auto* s = new GlobalSettingsScreen({scope, nav});
    nav.push(s);
    clickButton(s, "saveSettingsButton");
    // A failed save leaves the screen on the stack.
    EXPECT_EQ(nav.depth(), 1);
    // Messages are read from the snack host attached to the stack.
    const auto& history = SnackBarHost::forWidget(&stack)->history();
    ASSERT_EQ(history.size(), 1u);
    // The exception's text is appended to a fixed prefix.
    EXPECT_EQ(history[0].text,
              QStringLiteral("Settings could not be saved: the preferences are read-only"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Organisation & Receipts: the particulars kept in the books.

namespace {

// Reads whichever of the two field kinds the organisation page uses for a key: a single-line edit
// or a plain-text edit.
QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

// Types text into either kind of field with key events, so the same input rules apply as for a
// user.
void typeInto(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->clear();
        QTest::keyClicks(line, text);
    } else {
        // A line break is typed as Enter, as a treasurer types it.
        auto* edit = qobject_cast<QPlainTextEdit*>(field);
        edit->clear();
        // The text is split on line breaks; Return is pressed between lines but not after the last
        // one.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }
}

} // namespace

// Checks the organisation page opened from settings: a fourth registration line is refused, typed
// particulars are saved to the books with default currency names filled in, and a reopened page
// reads them back and notices a new change.
TEST_F(GlobalSettingsTest, OrganisationPageEditsTheParticularsKeptInTheBooks)
{
    auto* settings = open();
    // The organisation page opens on top of settings, so the navigator's depth becomes 2.
    clickButton(settings, "organisationButton");
    ASSERT_TRUE(waitUntil([&] { return h.navigator.depth() == 2; }));
    auto* page = qobject_cast<OrganisationScreen*>(h.navigator.top());
    ASSERT_NE(page, nullptr);
    // The page loads its fields asynchronously, so the test waits before touching them.
    ASSERT_TRUE(waitUntil([&] { return page->isLoaded(); }));
    // The address, registration and receipt note fields are multi-line plain-text edits.
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(page->field("org.address")));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(page->field("org.registration")));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(page->field("receipt.note")));
    // The currency's names follow the symbol until they are typed.
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->field("currency.major"))->placeholderText(), "Rupees");
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->field("currency.minor"))->placeholderText(), "Paise");

    // A fourth registration line is refused at its field; nothing is stored.
    typeInto(page->field("org.registration"), "one\ntwo\nthree\nfour");
    // Saving directly through the page; the refusal arrives later as queued work, hence settle().
    page->save();
    settle();
    EXPECT_EQ(h.lastSnack(), QStringLiteral("Registration has more than 3 lines."));
    // The field that broke the rule is marked, the message names the limit, and the page stays
    // open.
    EXPECT_TRUE(field_marks::isMarked(page->field("org.registration")));
    EXPECT_EQ(h.navigator.depth(), 2);

    // The currency names are left empty to show what a save stores in their place.
    const books::OrganisationParticulars typed{.address = "12 Church Road\nKottayam 686001",
                                               .registration =
                                                   "Reg. 123/2001\n80G approval AAATQ1234FE20214",
                                               .taxId = "AAATQ1234F",
                                               .phone = "0481 2560000",
                                               .email = "office@quenvale.example",
                                               .signatory = "Thomas Mathew",
                                               .designation = "Treasurer",
                                               .note = "Donations are exempt under section 80G.",
                                               .currencyMajor = "",
                                               .currencyMinor = ""};
    // particulars() pairs each field key with a pointer to a member of the particulars struct, so
    // one loop fills every field from the typed struct.
    for (const auto& p : books::organisation::particulars())
        typeInto(page->field(p.key), typed.*p.field);
    // A successful save pops the organisation page back to settings.
    clickButton(page, "saveParticularsButton");
    ASSERT_TRUE(waitUntil([&] { return h.navigator.depth() == 1; }));
    EXPECT_EQ(h.lastSnack(), QStringLiteral("Organisation particulars saved."));
    // Empty currency names are stored as the names the page showed as placeholders for the ₹
    // symbol.
    books::OrganisationParticulars expected = typed;
    expected.currencyMajor = "Rupees";
    expected.currencyMinor = "Paise";
    // Reading back from the books with the same symbol must give the typed particulars plus those
    // two names.
    EXPECT_EQ(await(books::organisation::readFrom(h.ts.scope->books(), "₹")), expected);

    // Opened again: the stored texts, and leaving with a change asks first.
    clickButton(settings, "organisationButton");
    ASSERT_TRUE(waitUntil([&] { return h.navigator.depth() == 2; }));
    page = qobject_cast<OrganisationScreen*>(h.navigator.top());
    ASSERT_TRUE(waitUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(textOf(page->field("org.address")), typed.address);
    EXPECT_EQ(textOf(page->field("receipt.signatory")), typed.signatory);
    // A page freshly filled from the books starts without unsaved changes.
    EXPECT_FALSE(page->hasUnsavedChanges());
    typeInto(page->field("org.phone"), "1");
    // Any keystroke counts as an unsaved change.
    EXPECT_TRUE(page->hasUnsavedChanges());
}
