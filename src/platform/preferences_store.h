#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

// The key-value store of texts that keeps the mode and the display settings between runs.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> get(const QString& key) const = 0;
    // Returns once the value is written; throws std::runtime_error when it cannot be.
    virtual void set(const QString& key, const QString& value) = 0;
    // Where the values are kept, for the user to find (a file path); empty when only in memory.
    virtual QString location() const { return {}; }
};

// Backed by QSettings (organisation "Quenvale", application "Quenvale").
class QSettingsPreferencesStore : public PreferencesStore {
public:
    QSettingsPreferencesStore();
    std::optional<QString> get(const QString& key) const override;
    void set(const QString& key, const QString& value) override;
    QString location() const override;
};

// In memory, for tests and for runs that must not touch the user's preferences.
// Remembers the order of writes.
class MemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<QString> get(const QString& key) const override;
    void set(const QString& key, const QString& value) override;

    std::map<QString, QString> values;
    QStringList writes;
};
