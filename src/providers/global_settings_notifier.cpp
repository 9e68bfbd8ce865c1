/*
 * Keeps the app-wide display settings in step with a key-value preferences store. load() reads
 * each key and falls back to a default, build() caches that result and announces it through
 * changed(), and save() writes every key back before updating the cache and announcing. current()
 * returns the cached value or the defaults, so readers work both before build() runs and after it
 * fails. updatePeriod() goes through current() and save(), so the fields it does not touch keep
 * their values.
 */
#include "providers/global_settings_notifier.h"

#include "platform/preferences_store.h"

GlobalSettingsNotifier::GlobalSettingsNotifier(PreferencesStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

GlobalSettings GlobalSettingsNotifier::load() const
{
    const GlobalSettings d = GlobalSettings::defaultSettings();
    auto text = [&](const char* key, const QString& fallback) {
        return m_store.get(QString::fromLatin1(key)).value_or(fallback);
    };
    auto period = [&](const char* key, const QDateTime& fallback) {
        const auto stored = m_store.get(QString::fromLatin1(key));
        if (!stored)
            return fallback;
        // A stored text that does not parse falls back the same way as a missing key does.
        const QDateTime parsed = parseIsoDateTime(*stored);
        // The period is kept in local time whatever zone the stored text named.
        return parsed.isValid() ? parsed.toLocalTime() : fallback;
    };
    // showPaise is true only for the exact text "true"; "True", "1" or a missing key all give
    // false.
    return {text(kOrgName, d.orgName),
            text(kDateFormat, d.dateFormat),
            text(kCurrencySymbol, d.currencySymbol),
            text(kThousandsSep, d.thousandsSep),
            period(kPeriodStart, d.periodStart),
            period(kPeriodEnd, d.periodEnd),
            text(kShowPaise, QStringLiteral("false")) == QLatin1String("true")};
}

GlobalSettings GlobalSettingsNotifier::build()
{
    try {
        m_value = load();
    } catch (...) {
        // After a failed read, value() reports nothing and changed() is not emitted; callers still
        // get the defaults.
        m_value.reset();
        return GlobalSettings::defaultSettings();
    }
    emit changed(*m_value);
    return *m_value;
}

GlobalSettings GlobalSettingsNotifier::current() const
{
    return m_value ? *m_value : GlobalSettings::defaultSettings();
}

void GlobalSettingsNotifier::save(const GlobalSettings& s)
{
    m_store.set(QString::fromLatin1(kOrgName), s.orgName);
    m_store.set(QString::fromLatin1(kDateFormat), s.dateFormat);
    m_store.set(QString::fromLatin1(kCurrencySymbol), s.currencySymbol);
    m_store.set(QString::fromLatin1(kThousandsSep), s.thousandsSep);
    m_store.set(QString::fromLatin1(kPeriodStart), isoDateTimeText(s.periodStart));
    m_store.set(QString::fromLatin1(kPeriodEnd), isoDateTimeText(s.periodEnd));
    m_store.set(QString::fromLatin1(kShowPaise),
                s.showPaise ? QStringLiteral("true") : QStringLiteral("false"));
    // These two steps run only after all seven writes succeed. If a write throws partway, the
    // earlier keys are already stored, but the cache and watchers are unchanged.
    m_value = s;
    emit changed(s);
}

void GlobalSettingsNotifier::updatePeriod(const QDateTime& start, const QDateTime& end)
{
    // copyWith replaces only the two period fields, so the other five are written back as they
    // were.
    save(current().copyWith({.periodStart = start, .periodEnd = end}));
}
