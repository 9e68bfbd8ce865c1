/*
 * Implements the two preference stores. The QSettings store opens a new QSettings for organisation
 * and application "Quenvale" on every call and keeps no state of its own. The memory store keeps a
 * sorted map and logs each written key.
 */
#include "platform/preferences_store.h"

#include <QSettings>
#include <stdexcept>

QSettingsPreferencesStore::QSettingsPreferencesStore() = default;

std::optional<QString> QSettingsPreferencesStore::get(const QString& key) const
{
    QSettings settings(QStringLiteral("Quenvale"), QStringLiteral("Quenvale"));
    const QVariant v = settings.value(key);
    // A missing key gives an invalid QVariant, which keeps it distinct from a stored empty text.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void QSettingsPreferencesStore::set(const QString& key, const QString& value)
{
    QSettings settings(QStringLiteral("Quenvale"), QStringLiteral("Quenvale"));
    settings.setValue(key, value);
    // sync() writes the value out now, so status() can report a failed write before set() returns.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("The preferences could not be saved.");
}

QString QSettingsPreferencesStore::location() const
{
    // This is the path of the file QSettings uses for this organisation and application.
    return QSettings(QStringLiteral("Quenvale"), QStringLiteral("Quenvale")).fileName();
}

std::optional<QString> MemoryPreferencesStore::get(const QString& key) const
{
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

void MemoryPreferencesStore::set(const QString& key, const QString& value)
{
    // Every write is logged, repeated keys and unchanged values included.
    values[key] = value;
    writes << key;
}
