#include "providers/app_scope.h"

#include "books/books.h"
#include "books/whole_books.h"
#include "database/app_database.h"
#include "database/backup_folder.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "sample_data/sample_data.h"

#include <QDir>
#include <QPointer>

AppScope::AppScope(std::shared_ptr<PreferencesStore> preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_dbMode(*m_preferences)
    , m_settings(*m_preferences)
{
    m_dbMode.build();
    m_settings.build();
    // The real books are kept from every output even while Sample mode leaves them closed.
    if (const auto folder = DocumentsFolder::path())
        protectBooks(QDir(*folder).filePath(QStringLiteral("quenvale.db")));
}

AppScope::~AppScope()
{
    // The books wait for their operations still queued, so they go before their databases close.
    m_actualBooks.reset();
    m_sampleBooks.reset();
    if (m_actual)
        m_actual->close();
    if (m_sample)
        m_sample->close();
}

QString AppScope::actualDatabasePath()
{
    const auto folder = DocumentsFolder::path();
    if (!folder)
        throw DatabaseError(QStringLiteral("No documents folder was found for quenvale.db."));
    QDir().mkpath(*folder);
    return QDir(*folder).filePath(QStringLiteral("quenvale.db"));
}

std::shared_ptr<AppDatabase> AppScope::database()
{
    return m_dbMode.mode() == DbMode::actual ? actualDatabase() : sampleDatabase();
}

std::shared_ptr<AppDatabase> AppScope::actualDatabase()
{
    if (!m_actual) {
        m_actual = AppDatabase::file([] { return actualDatabasePath(); });
        m_actualBooks = std::make_unique<books::Books>(m_actual);
        followDateFormat(*m_actualBooks);
        QPointer<AppScope> self(this);
        // Called on the database's worker; the scope outlives it (its destructor closes the database).
        m_actual->setOpenFailureHandler([self](const QString& path, const QString& reason) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, path, reason] {
                    if (self)
                        emit self->databaseOpenFailed(path, reason);
                },
                Qt::QueuedConnection);
        });
        emit actualDatabaseCreated();
    }
    return m_actual;
}

std::shared_ptr<AppDatabase> AppScope::sampleDatabase()
{
    if (!m_sample) {
        m_sample = AppDatabase::inMemory();
        m_sampleBooks = std::make_unique<books::Books>(m_sample);
        followDateFormat(*m_sampleBooks);
        // Queued before anybody else can reach the database, so every later statement sees the
        // whole demo set. A failed seed rolls back and leaves empty tables.
        books::whole::seedDemoData(*m_sampleBooks,
                                   [](books::BookWriter& w) { SampleData::seed(w); });
    }
    return m_sample;
}

void AppScope::followDateFormat(books::Books& books)
{
    books.setDateFormat(settings().dateFormat);
    connect(&m_settings, &GlobalSettingsNotifier::changed, &books,
            [&books](const GlobalSettings& s) { books.setDateFormat(s.dateFormat); });
}

books::Books& AppScope::books()
{
    return m_dbMode.mode() == DbMode::actual ? actualBooks() : sampleBooks();
}

books::Books& AppScope::actualBooks()
{
    actualDatabase();
    return *m_actualBooks;
}

books::Books& AppScope::sampleBooks()
{
    sampleDatabase();
    return *m_sampleBooks;
}

void AppScope::setMode(DbMode mode) { m_dbMode.setMode(mode); }

void AppScope::setLogProblem(const QString& problem)
{
    if (problem == m_logProblem)
        return;
    m_logProblem = problem;
    emit logProblemChanged(problem);
}
