#pragma once

#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
struct GlobalSettings;

// A choice of the currency list: the text stored as the currency symbol and the text shown.
struct CurrencyOption {
    QString symbol;
    QString label;
};
// The 21 choices in display order; the last, "Custom…", only marks the custom choice.
const std::vector<CurrencyOption>& currencyOptions();
// The four date patterns, in display order.
const QStringList& dateFormatOptions();
// The two groupings: stored value and shown label.
const std::vector<std::pair<QString, QString>>& groupingOptions();

// "Regional Formatting / Global Settings": edits the organisation name, date pattern, currency
// symbol, digit grouping and whether amounts show paise, with live previews. Fills itself from the
// stored settings once per opening; saves through GlobalSettingsNotifier with the accounting period
// carried over, then closes. Leaving it with changes not saved asks first.
class GlobalSettingsScreen : public ScreenPage {
    Q_OBJECT
public:
    static constexpr const char* kCustom = "Custom";
    static constexpr int kCustomSymbolMax = 5;

    explicit GlobalSettingsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    QString datePreview() const;
    QString amountPreview() const;
    bool isCustom() const { return m_isCustom; }
    QString currency() const { return m_currency; }

    // Validates, stores, reports and closes; invalid input only gets its message.
    void save();
    bool hasUnsavedChanges() const override;

private:
    void initFromSettings(const GlobalSettings& settings);
    QWidget* buildScreen();
    void chooseCurrency(int index);
    void refreshPreviews();
    // What the form holds, to tell a change from what was stored.
    QStringList formValues() const;

    AppScope& m_scope;
    bool m_initialised = false;
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy");
    QString m_currency = QStringLiteral("₹");
    QString m_thousandsSep = QStringLiteral("indian");
    bool m_isCustom = false;

    QStackedWidget* m_stack;
    QLabel* m_error;
    QLineEdit* m_orgName;
    QComboBox* m_dateCombo;
    QComboBox* m_currencyCombo;
    QWidget* m_customBox;
    QLineEdit* m_customSymbol;
    QComboBox* m_groupingCombo;
    QCheckBox* m_showPaise;
    QStringList m_opened; // formValues() once filled from the stored settings
    QLabel* m_datePreview;
    QLabel* m_amountPreview;
};
