#pragma once

#include "providers/global_settings.h"

#include <QObject>
#include <optional>

class PreferencesStore;

// Holds the settings for the whole run: loaded once from the preferences store, saved back key by
// key. Watchers connect to changed(); readers call current().
class GlobalSettingsNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kOrgName = "org_name";
    static constexpr const char* kDateFormat = "date_format";
    static constexpr const char* kCurrencySymbol = "currency_symbol";
    static constexpr const char* kThousandsSep = "thousands_sep";
    static constexpr const char* kPeriodStart = "period_start";
    static constexpr const char* kPeriodEnd = "period_end";
    // "true" or "false": whether amounts show paise.
    static constexpr const char* kShowPaise = "show_paise";

    explicit GlobalSettingsNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Reads the seven keys (missing keys and unreadable periods fall back to the defaults) and
    // makes the result the current value. Called once at start; a failed read leaves no value.
    GlobalSettings build();

    // The loaded value, or nullopt while none is loaded.
    const std::optional<GlobalSettings>& value() const { return m_value; }
    // The loaded value or, without one, defaultSettings().
    GlobalSettings current() const;

    // Writes org_name, date_format, currency_symbol, thousands_sep, period_start, period_end and
    // show_paise in that order, then makes `settings` current. Throws when the store refuses a write.
    void save(const GlobalSettings& settings);
    // The current settings with a new period, saved.
    void updatePeriod(const QDateTime& start, const QDateTime& end);

signals:
    void changed(const GlobalSettings& settings);

private:
    GlobalSettings load() const;

    PreferencesStore& m_store;
    std::optional<GlobalSettings> m_value;
};
