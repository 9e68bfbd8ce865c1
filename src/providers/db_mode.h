#pragma once

#include <QObject>
#include <QString>

class PreferencesStore;

enum class DbMode { actual, sample };

// "actual" or "sample".
QString dbModeName(DbMode mode);
// Only the exact text "actual" selects Actual; anything else (or nothing) selects Sample.
DbMode dbModeFromText(const QString* text);

// The remembered mode. Read from the preferences store on build(); until then it is unknown and
// readers take Sample.
class DbModeNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKey = "db_mode";

    explicit DbModeNotifier(PreferencesStore& store, QObject* parent = nullptr);

    // Reads the stored mode; when the store cannot be read the mode stays unknown (Sample).
    DbMode build();
    bool isKnown() const { return m_known; }
    // The known mode, or Sample while it is unknown.
    DbMode mode() const { return m_known ? m_mode : DbMode::sample; }

    // Stores the mode, then publishes it. Throws (and changes nothing) when the store refuses.
    void setMode(DbMode mode);

signals:
    void modeChanged(DbMode mode);

private:
    PreferencesStore& m_store;
    DbMode m_mode = DbMode::sample;
    bool m_known = false;
};
