/*
 * Builds and runs the regional settings page. A stacked widget holds an error label at index 0 and
 * the scrolling form at index 1, and the form is shown only once stored settings arrive.
 * initFromSettings fills the fields a single time. After that, the combo and check-box handlers
 * keep m_dateFormat, m_thousandsSep, m_currency and m_isCustom in step with the widgets and redraw
 * the two previews. formValues snapshots the form into m_opened after filling and after a good
 * save, and hasUnsavedChanges compares against that snapshot. save validates the fields, merges
 * the edits into the stored settings through the notifier, and closes the page.
 */
#include "screens/global_settings_screen.h"

#include "database/field_limits.h"
#include "platform/clock.h"
#include "providers/app_scope.h"
#include "screens/close_books.h"
#include "screens/organisation_screen.h"
#include "widgets/centred_page.h"
#include "widgets/form_checks.h"
#include "widgets/form_dialog.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

// Built once, on the first call. The combo stores only the symbol, so the two entries that share
// "¥" cannot be told apart once saved, and chooseCurrency keeps the list on the first of them. The
// last entry's symbol equals kCustom and only marks the custom choice.
const std::vector<CurrencyOption>& currencyOptions() {
    static const std::vector<CurrencyOption> options = {
        {QStringLiteral("₹"), QStringLiteral("₹  Indian Rupee")},
        {QStringLiteral("$"), QStringLiteral("$  US Dollar")},
        {QStringLiteral("€"), QStringLiteral("€  Euro")},
        {QStringLiteral("£"), QStringLiteral("£  British Pound")},
        {QStringLiteral("¥"), QStringLiteral("¥  Japanese Yen")},
        {QStringLiteral("¥"), QStringLiteral("¥  Chinese Yuan")},
        {QStringLiteral("₩"), QStringLiteral("₩  Korean Won")},
        {QStringLiteral("₦"), QStringLiteral("₦  Nigerian Naira")},
        {QStringLiteral("৳"), QStringLiteral("৳  Bangladeshi Taka")},
        {QStringLiteral("₱"), QStringLiteral("₱  Philippine Peso")},
        {QStringLiteral("฿"), QStringLiteral("฿  Thai Baht")},
        {QStringLiteral("₫"), QStringLiteral("₫  Vietnamese Dong")},
        {QStringLiteral("kr"), QStringLiteral("kr  Swedish/Norwegian Krona")},
        {QStringLiteral("Fr"), QStringLiteral("Fr  Swiss Franc")},
        {QStringLiteral("AED"), QStringLiteral("AED  UAE Dirham")},
        {QStringLiteral("RM"), QStringLiteral("RM  Malaysian Ringgit")},
        {QStringLiteral("S$"), QStringLiteral("S$  Singapore Dollar")},
        {QStringLiteral("A$"), QStringLiteral("A$  Australian Dollar")},
        {QStringLiteral("C$"), QStringLiteral("C$  Canadian Dollar")},
        {QStringLiteral("R"), QStringLiteral("R  South African Rand")},
        {QStringLiteral("Custom"), QStringLiteral("Custom…")},
    };
    return options;
}

// Qt date patterns. Each one is both the shown text and the stored data of its combo item.
const QStringList& dateFormatOptions() {
    static const QStringList options = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy"),
                                        QStringLiteral("dd-MMM-yyyy"),
                                        QStringLiteral("yyyy-MM-dd")};
    return options;
}

// Pairs of stored value and label. Each label shows the same number grouped in its own way.
const std::vector<std::pair<QString, QString>>& groupingOptions() {
    static const std::vector<std::pair<QString, QString>> options = {
        {QStringLiteral("indian"), QStringLiteral("1,00,00,000  (Indian)")},
        {QStringLiteral("international"), QStringLiteral("10,000,000  (International)")},
    };
    return options;
}

namespace {

QLabel* sectionHeader(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #212121; font-size: 15px; font-weight: bold;"));
    return l;
}

// Small grey caption, used for field labels and for the preview captions.
QLabel* smallGrey(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    return l;
}

// Selects the item whose data is `value`; a value not in the list (the stored settings can only
// hold one if edited by hand) is added as an item of its own, so it is shown and kept.
void selectOrAppend(QComboBox* combo, const QString& value) {
    int at = combo->findData(value);
    if (at < 0) {
        combo->addItem(value, value);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at);
}

} // namespace

// The error label goes into the stack first and the form second, so index 1 is the form.
// initFromSettings relies on this when it switches pages.
GlobalSettingsScreen::GlobalSettingsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Regional Formatting / Global Settings"), parent)
    , m_scope(ctx.scope) {
    setObjectName(QStringLiteral("globalSettingsScreen"));
    auto* col = bodyColumn();
    m_stack = new QStackedWidget(body());
    col->addWidget(m_stack);

    m_error = new QLabel(m_stack);
    m_error->setObjectName(QStringLiteral("settingsError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_stack->addWidget(m_error);
    m_stack->addWidget(buildScreen());

    GlobalSettingsNotifier& notifier = m_scope.globalSettings();
    // Later changes (this screen's own save among them) never refill the fields.
    connect(&notifier, &GlobalSettingsNotifier::changed, this,
            [this](const GlobalSettings& s) { initFromSettings(s); });
    // With no stored value yet, the error page is shown. Because m_initialised is still false, a
    // later changed signal that carries settings will fill the form and switch to it.
    if (notifier.value()) {
        initFromSettings(*notifier.value());
    } else {
        m_error->setText(QStringLiteral("Error: ") +
                         QStringLiteral("the settings could not be read."));
        m_stack->setCurrentWidget(m_error);
    }
}

// Creates every field, wires its handlers, and returns the scroll area that becomes the stack's
// second page. Each combo's first item matches the member's initial value (dd/MM/yyyy, ₹, indian),
// so the widgets and members agree before any settings arrive.
QWidget* GlobalSettingsScreen::buildScreen() {
    const CentredPage page =
        centredScrollingPage(m_stack, QStringLiteral("settingsForm"), 640, 10);
    QWidget* content = page.content;
    QVBoxLayout* col = page.column;

    auto* heading = new QLabel(QStringLiteral("Regional Formatting"), content);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 24px; font-weight: bold;")
                               .arg(theme::primary.name()));
    col->addWidget(heading);
    col->addSpacing(10);

    auto* orgLabel = sectionHeader(QStringLiteral("Organization Title"), content);
    col->addWidget(orgLabel);
    m_orgName = new QLineEdit(content);
    orgLabel->setBuddy(m_orgName);
    m_orgName->setObjectName(QStringLiteral("orgNameField"));
    m_orgName->setPlaceholderText(QStringLiteral("Enter Organization Name"));
    // This limit applies to typing. initFromSettings may raise it, and save passes whatever it
    // then is to textProblem for both texts.
    m_orgName->setMaxLength(FieldLimits::kMaxName);
    col->addWidget(m_orgName);
    col->addSpacing(10);

    col->addWidget(sectionHeader(QStringLiteral("Regional Formatting"), content));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto* dateLabel = smallGrey(QStringLiteral("Date Format"), content);
    left->addWidget(dateLabel);
    m_dateCombo = new QComboBox(content);
    dateLabel->setBuddy(m_dateCombo);
    m_dateCombo->setObjectName(QStringLiteral("dateFormatField"));
    for (const QString& p : dateFormatOptions())
        m_dateCombo->addItem(p, p);
    left->addWidget(m_dateCombo);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* currencyLabel = smallGrey(QStringLiteral("Currency Symbol"), content);
    right->addWidget(currencyLabel);
    m_currencyCombo = new QComboBox(content);
    currencyLabel->setBuddy(m_currencyCombo);
    m_currencyCombo->setObjectName(QStringLiteral("currencyField"));
    for (const CurrencyOption& o : currencyOptions())
        m_currencyCombo->addItem(o.label, o.symbol);
    right->addWidget(m_currencyCombo);
    // The custom symbol field and its character counter share one box so they hide and show
    // together. The box stays hidden until the custom choice is selected.
    m_customBox = new QWidget(content);
    auto* customCol = new QVBoxLayout(m_customBox);
    customCol->setContentsMargins(0, 4, 0, 0);
    customCol->setSpacing(2);
    m_customSymbol = new QLineEdit(m_customBox);
    m_customSymbol->setObjectName(QStringLiteral("customSymbolField"));
    m_customSymbol->setPlaceholderText(QStringLiteral("Enter custom symbol (e.g. QR)"));
    m_customSymbol->setAccessibleName(QStringLiteral("Custom currency symbol"));
    m_customSymbol->setMaxLength(kCustomSymbolMax);
    customCol->addWidget(m_customSymbol);
    customCol->addWidget(addCharacterCounter(m_customSymbol, m_customBox));
    m_customBox->hide();
    right->addWidget(m_customBox);
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    col->addLayout(columns);

    auto* groupingLabel = smallGrey(QStringLiteral("Thousands Separator"), content);
    col->addWidget(groupingLabel);
    m_groupingCombo = new QComboBox(content);
    m_groupingCombo->setObjectName(QStringLiteral("thousandsSepField"));
    for (const auto& [value, label] : groupingOptions())
        m_groupingCombo->addItem(label, value);
    groupingLabel->setBuddy(m_groupingCombo);
    col->addWidget(m_groupingCombo);
    m_showPaise = new QCheckBox(QStringLiteral("Show paise"), content);
    m_showPaise->setObjectName(QStringLiteral("showPaiseField"));
    m_showPaise->setToolTip(QStringLiteral(
        "Every amount on screen and in every report with two decimals, as in a bank passbook"));
    col->addWidget(m_showPaise);
    col->addSpacing(10);

    auto* preview = new QWidget(content);
    preview->setObjectName(QStringLiteral("previewBox"));
    preview->setAttribute(Qt::WA_StyledBackground, true);
    preview->setStyleSheet(
        QStringLiteral("#previewBox { background: #F5F5F5; border-radius: 8px; }"));
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(16, 12, 16, 12);
    // Makes one column of caption over value inside the preview box. It returns the column's
    // layout and the value label, which refreshPreviews writes to later.
    auto figure = [preview](const QString& caption, const char* name) {
        auto* box = new QVBoxLayout;
        auto* c = smallGrey(caption, preview);
        c->setAlignment(Qt::AlignCenter);
        box->addWidget(c);
        auto* value = new QLabel(preview);
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignCenter);
        value->setStyleSheet(QStringLiteral("color: #212121; font-size: 16px; font-weight: bold;"));
        box->addWidget(value);
        return std::pair{box, value};
    };
    auto [dateBox, dateValue] = figure(QStringLiteral("Date Preview"), "datePreview");
    auto [amountBox, amountValue] = figure(QStringLiteral("Amount Preview"), "amountPreview");
    m_datePreview = dateValue;
    m_amountPreview = amountValue;
    previewRow->addLayout(dateBox, 1);
    previewRow->addLayout(amountBox, 1);
    col->addWidget(preview);
    col->addSpacing(16);

    // The particulars a receipt prints are the books' own too, edited on a page of their own.
    col->addWidget(sectionHeader(QStringLiteral("Organisation & Receipts"), content));
    auto* particulars =
        new QPushButton(QStringLiteral("Address, Registration, Signatory…"), content);
    particulars->setObjectName(QStringLiteral("organisationButton"));
    particulars->setToolTip(
        QStringLiteral("What every receipt prints about the organisation (kept in the books)"));
    // Pushes the organisation page through the same navigator, handing it the same scope.
    connect(particulars, &QPushButton::clicked, this, [this] {
        navigator().push(new OrganisationScreen({m_scope, navigator()}));
    });
    col->addWidget(particulars);
    col->addSpacing(16);

    // The closed period is the books' own, saved at once as an operation, not with the rest.
    col->addWidget(sectionHeader(QStringLiteral("Closed Period"), content));
    col->addWidget(new ClosedPeriodRow(m_scope, content));
    col->addSpacing(16);

    auto* saveButton = new QPushButton(QStringLiteral("SAVE SETTINGS"), content);
    saveButton->setObjectName(QStringLiteral("saveSettingsButton"));
    saveButton->setMinimumHeight(44);
    saveButton->setStyleSheet(theme::filledButtonStyle(theme::primary));
    connect(saveButton, &QPushButton::clicked, this, &GlobalSettingsScreen::save);
    col->addWidget(saveButton);
    col->addStretch(1);

    // The date and grouping handlers copy the chosen item's data into the members that
    // refreshPreviews and formValues read. Those methods never read the combos directly.
    connect(m_dateCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_dateFormat = m_dateCombo->itemData(i).toString();
        refreshPreviews();
    });
    connect(m_groupingCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_thousandsSep = m_groupingCombo->itemData(i).toString();
        refreshPreviews();
    });
    connect(m_currencyCombo, &QComboBox::currentIndexChanged, this,
            &GlobalSettingsScreen::chooseCurrency);
    connect(m_showPaise, &QCheckBox::toggled, this, &GlobalSettingsScreen::refreshPreviews);
    // The Amount Preview follows the custom symbol as it is typed.
    connect(m_customSymbol, &QLineEdit::textChanged, this, &GlobalSettingsScreen::refreshPreviews);

    // Draws the previews from the default members, so the boxes are not blank before settings
    // arrive.
    refreshPreviews();
    return page.scroll;
}

// Runs once per screen. m_initialised makes every later call return at once, including calls from
// the notifier's changed signal after a save.
void GlobalSettingsScreen::initFromSettings(const GlobalSettings& s) {
    if (m_initialised)
        return;
    m_initialised = true;
    // A stored name longer than can be typed here is still shown whole, never cut.
    m_orgName->setMaxLength(std::max(int(FieldLimits::kMaxName), int(s.orgName.size())));
    m_orgName->setText(s.orgName);
    m_dateFormat = s.dateFormat;
    m_thousandsSep = s.thousandsSep;
    // The known check scans every option except the last, so a stored symbol equal to kCustom's
    // text counts as custom and lands in the text field. Example: a stored "QR" matches nothing,
    // so m_currency becomes kCustom, m_isCustom is true and the field shows "QR".
    const auto& options = currencyOptions();
    const bool known =
        std::any_of(options.begin(), options.end() - 1,
                    [&](const CurrencyOption& o) { return o.symbol == s.currencySymbol; });
    if (known) {
        m_currency = s.currencySymbol;
        m_isCustom = false;
    } else {
        m_currency = QString::fromLatin1(kCustom);
        m_isCustom = true;
        // A longer symbol than can be typed here is still shown whole, never cut.
        m_customSymbol->setMaxLength(qMax(int(kCustomSymbolMax), int(s.currencySymbol.size())));
        m_customSymbol->setText(s.currencySymbol);
    }
    {
        // Signals are blocked while the widgets are set, so no change handler runs midway through
        // filling; a single refreshPreviews follows instead. selectOrAppend keeps hand-edited date
        // or grouping values visible.
        const QSignalBlocker b1(m_dateCombo), b2(m_groupingCombo), b3(m_currencyCombo),
            b4(m_showPaise);
        selectOrAppend(m_dateCombo, m_dateFormat);
        selectOrAppend(m_groupingCombo, m_thousandsSep);
        // By now m_currency is either a listed symbol or kCustom, and both exist as item data, so
        // findData finds an item. With two "¥" entries it returns the first.
        m_currencyCombo->setCurrentIndex(m_currencyCombo->findData(m_currency));
        m_showPaise->setChecked(s.showPaise);
    }
    m_customBox->setVisible(m_isCustom);
    m_stack->setCurrentIndex(1);
    refreshPreviews();
    // The snapshot is taken only after the widgets hold the stored values, so a form left
    // untouched compares equal.
    m_opened = formValues();
}

// Returns six strings in a fixed order. The custom text counts only while the custom choice is
// active, so typing in the hidden field is not a change. Show paise is folded into a marker
// string.
QStringList GlobalSettingsScreen::formValues() const {
    return {m_orgName->text(), m_dateFormat, m_currency,
            m_isCustom ? m_customSymbol->text() : QString(), m_thousandsSep,
            m_showPaise->isChecked() ? QStringLiteral("paise") : QString()};
}

// False before the form is filled, so leaving from the error page never asks.
bool GlobalSettingsScreen::hasUnsavedChanges() const {
    return m_initialised && formValues() != m_opened;
}

// An index of -1 (no current item) is ignored.
void GlobalSettingsScreen::chooseCurrency(int index) {
    if (index < 0)
        return;
    m_currency = m_currencyCombo->itemData(index).toString();
    m_isCustom = m_currency == QLatin1String(kCustom);
    // Options are told apart by their symbol, so the list shows the first option with it.
    const int first = m_currencyCombo->findData(m_currency);
    if (first != index) {
        const QSignalBlocker block(m_currencyCombo);
        m_currencyCombo->setCurrentIndex(first);
    }
    m_customBox->setVisible(m_isCustom);
    refreshPreviews();
}

// Builds a throwaway GlobalSettings from the form's members. Its own formatters then render the
// current date-time and a fixed sample amount, so the previews match how those formatters render
// them.
void GlobalSettingsScreen::refreshPreviews() {
    GlobalSettings sample;
    sample.dateFormat = m_dateFormat;
    sample.thousandsSep = m_thousandsSep;
    sample.showPaise = m_showPaise->isChecked();
    // An empty custom field previews as "?" rather than an amount with no symbol.
    if (m_isCustom)
        sample.currencySymbol =
            m_customSymbol->text().isEmpty() ? QStringLiteral("?") : m_customSymbol->text();
    else
        sample.currencySymbol = m_currency;
    m_datePreview->setText(sample.formatDateTime(Clock::current().now()));
    m_amountPreview->setText(sample.formatCurrency(1234567));
}

QString GlobalSettingsScreen::datePreview() const {
    return m_datePreview->text();
}

QString GlobalSettingsScreen::amountPreview() const {
    return m_amountPreview->text();
}

// Checks run in order and stop at the first failure, each reported only by a snack. The order is:
// a name empty after trimming, then an empty symbol (only possible with a blank custom field),
// then textProblem on both texts.
void GlobalSettingsScreen::save() {
    const QString name = m_orgName->text().trimmed();
    if (name.isEmpty()) {
        showSnack(this, QStringLiteral("Organization name is required."));
        return;
    }
    // A listed currency saves its symbol; the custom choice saves the trimmed typed text.
    const QString symbol = m_isCustom ? m_customSymbol->text().trimmed() : m_currency;
    if (symbol.isEmpty()) {
        showSnack(this, QStringLiteral("Please enter a currency symbol."));
        return;
    }
    for (const auto& [label, text] : {std::pair{QStringLiteral("Organization name"), name},
                                      std::pair{QStringLiteral("Currency symbol"), symbol}}) {
        if (const auto problem = form_checks::textProblem(label, text, m_orgName->maxLength())) {
            showSnack(this, *problem);
            return;
        }
    }
    // Starts from the stored settings, or from the defaults when none could be read, so copyWith
    // leaves every field not named here as it was.
    GlobalSettingsNotifier& notifier = m_scope.globalSettings();
    const GlobalSettings base =
        notifier.value() ? *notifier.value() : GlobalSettings::defaultSettings();
    try {
        notifier.save(base.copyWith({.orgName = name,
                                     .dateFormat = m_dateFormat,
                                     .currencySymbol = symbol,
                                     .thousandsSep = m_thousandsSep,
                                     .showPaise = m_showPaise->isChecked()}));
    } catch (const std::exception& e) {
        // Nothing is closed; the edits stay for another try.
        showSnack(
            this,
            QStringLiteral("Settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
        // m_opened is left alone, so leaving after a failed save still asks about the edits.
        return;
    }
    // m_opened is refreshed before close(), so hasUnsavedChanges is false and closing does not ask
    // about the edits just saved.
    showSnack(this, QStringLiteral("Settings saved successfully."), theme::successGreen);
    m_opened = formValues();
    close();
}
