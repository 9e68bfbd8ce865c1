#pragma once

#include "providers/db_mode.h"
#include "providers/global_settings_notifier.h"

#include <QObject>
#include <memory>

class AppDatabase;
class PreferencesStore;
namespace books {
class Books;
}

// The state shared for the whole run: the remembered mode (dbModeProvider), the database of the
// current mode (databaseProvider over the Actual and the Sample database, each made on first use
// and kept to the end) with its books, and the display settings (globalSettingsProvider).
// Screens ask it for the books each time they load or save, and never keep them.
class AppScope : public QObject {
    Q_OBJECT
public:
    explicit AppScope(std::shared_ptr<PreferencesStore> preferences, QObject* parent = nullptr);
    ~AppScope() override;

    PreferencesStore& preferences() { return *m_preferences; }
    DbModeNotifier& dbMode() { return m_dbMode; }
    GlobalSettingsNotifier& globalSettings() { return m_settings; }
    // The loaded settings, or the defaults while none are loaded.
    GlobalSettings settings() const { return m_settings.current(); }

    // The database of the mode known now (Sample while the mode is unknown).
    std::shared_ptr<AppDatabase> database();
    // Created on first use; the Sample one is seeded in a transaction queued before anyone gets it.
    std::shared_ptr<AppDatabase> actualDatabase();
    std::shared_ptr<AppDatabase> sampleDatabase();

    // The books of the database of the mode known now, made with that database; every change
    // the screens make goes through their operations, every read through their read().
    books::Books& books();
    books::Books& actualBooks();
    books::Books& sampleBooks();

    // Stores the mode and publishes it; the next database() read follows it. Nothing is reloaded.
    void setMode(DbMode mode);

    // What the check of the edit log after the day's copy found wrong, or empty; the History page
    // shows it as a red banner.
    QString logProblem() const { return m_logProblem; }
    void setLogProblem(const QString& problem);

    // Asks the home screen to open the voucher `id` in the entry form for correction (from the
    // browser, which lies over it).
    void requestCorrection(const QString& voucherId) { emit correctionRequested(voucherId); }

    // documents folder + "/quenvale.db"; throws DatabaseError when there is no documents folder.
    static QString actualDatabasePath();

signals:
    // The Actual database could not be opened; emitted once, on this object's thread.
    void databaseOpenFailed(const QString& path, const QString& reason);
    // The Actual database object was just made (its first job is being queued by the caller).
    void actualDatabaseCreated();
    // The books were replaced as a whole (a copy restored); the home screen reloads.
    void booksReplaced();
    void logProblemChanged(const QString& problem);
    void correctionRequested(const QString& voucherId);

private:
    // Refusals that name a date write it as the organisation does.
    void followDateFormat(books::Books& books);
    std::shared_ptr<PreferencesStore> m_preferences;
    DbModeNotifier m_dbMode;
    GlobalSettingsNotifier m_settings;
    std::shared_ptr<AppDatabase> m_actual;
    std::shared_ptr<AppDatabase> m_sample;
    std::unique_ptr<books::Books> m_actualBooks;
    std::unique_ptr<books::Books> m_sampleBooks;
    QString m_logProblem;
};
