/*
 * Tests how the stored database mode is read and written, and how the app scope hands out its two
 * databases: an in-memory Sample one and an Actual file in the documents folder. DbModeNotifier
 * reads the db_mode preference in build() and reports Sample until then. setMode writes the key
 * before it emits modeChanged, so a refused write changes neither the mode nor the listeners. The
 * Actual file is created with the empty schema only when its first statement runs. A file that
 * cannot be opened fails every statement with one reason, is reported once through
 * databaseOpenFailed, and is left untouched.
 */
#include "database/app_database.h"
#include "database/sql.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "providers/db_mode.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support;

namespace {

// Every write throws, for checking that setMode changes nothing when its write is refused.
class RefusingStore : public MemoryPreferencesStore {
public:
    void set(const QString&, const QString&) override {
        throw std::runtime_error("The preferences could not be saved.");
    }
};

TEST(DbMode, OnlyTheExactTextActualSelectsActual) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        DbMode expected;
    };
    // Only the exact lowercase word selects Actual; absence, other case, padding, a newline or any
    // other value all read as Sample.
    const Case cases[] = {
        {"absent", std::nullopt, DbMode::sample},
        {"actual", QStringLiteral("actual"), DbMode::actual},
        {"sample", QStringLiteral("sample"), DbMode::sample},
        {"capital A", QStringLiteral("Actual"), DbMode::sample},
        {"upper case", QStringLiteral("ACTUAL"), DbMode::sample},
        {"one", QStringLiteral("1"), DbMode::sample},
        {"empty", QString(), DbMode::sample},
        {"padded", QStringLiteral(" actual"), DbMode::sample},
        {"trailing newline", QStringLiteral("actual\n"), DbMode::sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore prefs;
        if (c.stored)
            prefs.values[QStringLiteral("db_mode")] = *c.stored;
        DbModeNotifier notifier(prefs);
        // Before build() the mode has not been read, yet mode() already answers Sample.
        EXPECT_FALSE(notifier.isKnown());
        EXPECT_EQ(notifier.mode(), DbMode::sample); // unknown reads as Sample
        // build() returns the mode it read, and that mode is then known.
        EXPECT_EQ(notifier.build(), c.expected);
        EXPECT_TRUE(notifier.isKnown());
        EXPECT_EQ(notifier.mode(), c.expected);
        // Reading the mode writes nothing back, not even a default.
        EXPECT_TRUE(prefs.writes.isEmpty());
    }
    EXPECT_EQ(dbModeName(DbMode::actual), QStringLiteral("actual"));
    EXPECT_EQ(dbModeName(DbMode::sample), QStringLiteral("sample"));
}

class UnreadableStore : public MemoryPreferencesStore {
public:
    // Every read throws, as if the preferences could not be read at all.
    std::optional<QString> get(const QString&) const override {
        throw std::runtime_error("The preferences could not be read.");
    }
};

TEST(DbMode, UnreadablePreferencesReadAsSample) {
    auto prefs = std::make_shared<UnreadableStore>();
    AppScope scope(prefs);
    EXPECT_FALSE(scope.dbMode().isKnown());
    EXPECT_EQ(scope.dbMode().mode(), DbMode::sample);
    // An unreadable mode falls back to Sample, which is in memory.
    EXPECT_TRUE(scope.database()->isInMemory());
    // The global settings have no value, so settings() falls back to the defaults below.
    EXPECT_FALSE(scope.globalSettings().value().has_value());
    EXPECT_EQ(scope.settings().orgName, QStringLiteral("My Organization"));
    // A switch still works once it can be written.
    scope.setMode(DbMode::actual);
    EXPECT_EQ(scope.dbMode().mode(), DbMode::actual);
}

// Checks that the key is already stored when the signal is handled, so a listener that reads the
// store sees the new mode.
TEST(DbMode, SetModeWritesTheKeyBeforePublishing) {
    MemoryPreferencesStore prefs;
    DbModeNotifier notifier(prefs);
    notifier.build();
    std::optional<QString> storedAtSignal;
    std::vector<DbMode> published;
    QObject::connect(&notifier, &DbModeNotifier::modeChanged, [&](DbMode m) {
        // Reading inside the handler shows that the write happened before the emit.
        storedAtSignal = prefs.get(QStringLiteral("db_mode"));
        published.push_back(m);
    });

    notifier.setMode(DbMode::actual);
    EXPECT_EQ(notifier.mode(), DbMode::actual);
    EXPECT_EQ(storedAtSignal, QStringLiteral("actual"));
    notifier.setMode(DbMode::sample);
    EXPECT_EQ(storedAtSignal, QStringLiteral("sample"));

    EXPECT_EQ(published, (std::vector<DbMode>{DbMode::actual, DbMode::sample}));
    // One write of db_mode per setMode call.
    EXPECT_EQ(prefs.writes, (QStringList{"db_mode", "db_mode"}));
}

TEST(DbMode, RefusedWriteChangesNothing) {
    RefusingStore prefs;
    DbModeNotifier notifier(prefs);
    notifier.build();
    QSignalSpy published(&notifier, &DbModeNotifier::modeChanged);
    // The store's exception reaches the caller, and the mode and signal are left as they were.
    EXPECT_THROW(notifier.setMode(DbMode::actual), std::runtime_error);
    EXPECT_EQ(notifier.mode(), DbMode::sample);
    EXPECT_EQ(published.count(), 0);
}

// Lists the database's tables from sqlite_master, sorted by name, so the list can be compared with
// kLedgerTables, which is also sorted. await blocks until the statement has run.
QStringList tableNames(AppDatabase& db) {
    return await(db.run([](Sql& sql) {
        QStringList names;
        auto& st = sql.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (st.executeStep())
            names << QString::fromStdString(st.getColumn(0).getString());
        return names;
    }));
}

// The ledger's tables with the edit log and the books' own settings, by name.
const QStringList kLedgerTables = {"account_heads", "book_settings", "donor_families", "donors",
                                   "edit_log",      "regions",       "relationships",  "transactions"};

// Counts regions; -1 stands in when the count comes back empty.
int regionCount(AppDatabase& db) {
    return int(await(db.run([](Sql& sql) {
                   return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM regions"));
               })).value_or(-1));
}

// Inserts a region, using the code as both its id and its region code.
void addRegion(AppDatabase& db, const QString& code) {
    await(db.run([code](Sql& sql) {
        sql.exec(
            QStringLiteral("INSERT INTO regions (id, region_name, region_code) VALUES (?, ?, ?)"),
            {code, QStringLiteral("Region ") + code, code});
    }));
}

// Checks that choosing Actual stores the mode, but creates the file only when the first statement
// runs, and then with the empty schema stamped with the current version.
TEST(AppScopeDatabases, FirstStatementInActualModeCreatesTheFileWithTheEmptySchema) {
    TestScope t;
    AppScope& scope = *t.scope;
    const QString path = QDir(t.documents.path()).filePath(QStringLiteral("quenvale.db"));

    scope.setMode(DbMode::actual);
    EXPECT_EQ(t.prefs->values.at("db_mode"), QStringLiteral("actual"));
    auto db = scope.database();
    // In Actual mode, database() returns the scope's actual database.
    EXPECT_EQ(db, scope.actualDatabase());
    EXPECT_FALSE(db->isInMemory());
    // Handing out the database opens nothing yet.
    EXPECT_FALSE(QFileInfo::exists(path));

    // The first statement opens the file and creates the schema; the ledger starts empty.
    EXPECT_EQ(tableNames(*db), kLedgerTables);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(db->path(), path);
    EXPECT_EQ(regionCount(*db), 0);

    // A separate read-only connection checks the schema version stamped in the file.
    SQLite::Database check(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), AppDatabase::schemaVersion);
}

// Checks that a documents folder that does not exist yet is created before the file.
TEST(AppScopeDatabases, AMissingDocumentsFolderIsCreated) {
    TestScope t;
    const QString folder = QDir(t.documents.path()).filePath(QStringLiteral("new user/Documents"));
    // The finder points at a nested folder that does not exist yet.
    DocumentsFolder::setFinder([folder] { return std::optional<QString>(folder); });
    t.scope->setMode(DbMode::actual);
    EXPECT_EQ(tableNames(*t.scope->database()), kLedgerTables);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("quenvale.db"))));
}

// Checks that an Actual mode already stored is used as soon as the scope is built, without a call
// to setMode.
TEST(AppScopeDatabases, AStoredActualModeIsUsedFromTheStart) {
    TestScope t;
    t.prefs->values[QStringLiteral("db_mode")] = QStringLiteral("actual");
    AppScope scope(t.prefs);
    EXPECT_EQ(scope.dbMode().mode(), DbMode::actual);
    EXPECT_FALSE(scope.database()->isInMemory());
}

// The demo set the Sample database starts with has five regions.
constexpr int kDemoRegions = 5;

// Checks that switching modes keeps both databases open with their own contents.
TEST(AppScopeDatabases, SwitchingKeepsBothDatabasesAndTheirContents) {
    TestScope t;
    AppScope& scope = *t.scope;
    EXPECT_EQ(scope.dbMode().mode(), DbMode::sample);

    auto sample = scope.database();
    EXPECT_TRUE(sample->isInMemory());
    EXPECT_EQ(sample, scope.sampleDatabase());
    addRegion(*sample, QStringLiteral("S1"));

    scope.setMode(DbMode::actual);
    auto actual = scope.database();
    EXPECT_NE(actual, sample);
    EXPECT_EQ(regionCount(*actual), 0);
    addRegion(*actual, QStringLiteral("A1"));
    addRegion(*actual, QStringLiteral("A2"));

    scope.setMode(DbMode::sample);
    EXPECT_EQ(scope.database(), sample);
    // The demo set's regions plus the one added before the switch, so 6.
    EXPECT_EQ(regionCount(*sample), kDemoRegions + 1);

    scope.setMode(DbMode::actual);
    EXPECT_EQ(scope.database(), actual);
    // The Actual file kept its own two regions.
    EXPECT_EQ(regionCount(*actual), 2);
    // Three setMode calls, three writes of db_mode.
    EXPECT_EQ(t.prefs->writes, (QStringList{"db_mode", "db_mode", "db_mode"}));
}

// Checks that a new run starts from a fresh demo set, while the Actual file keeps its rows.
TEST(AppScopeDatabases, ANewRunStartsFromAFreshSampleAndAnUntouchedActualFile) {
    TestScope t;
    const QString path = QDir(t.documents.path()).filePath(QStringLiteral("quenvale.db"));
    {
        // The first scope is destroyed at the end of this block, before the second is built.
        AppScope first(t.prefs);
        first.setMode(DbMode::actual);
        addRegion(*first.database(), QStringLiteral("A1"));
        first.setMode(DbMode::sample);
        addRegion(*first.database(), QStringLiteral("S1"));
    }
    AppScope second(t.prefs);
    EXPECT_EQ(second.dbMode().mode(), DbMode::sample);
    // The new Sample database is seeded again, so the region added in the first run is gone.
    EXPECT_EQ(regionCount(*second.database()), kDemoRegions);
    second.setMode(DbMode::actual);
    // The Actual file kept the one region added in the first run.
    EXPECT_EQ(regionCount(*second.database()), 1);
}

// SHA-256 of the file's bytes; an unreadable file gives an empty array.
QByteArray fileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A newer program's database: a schema version past ours with a table of its own.
void writeNewerDatabase(const QString& path) {
    // Created with plain SQLite and stamped with a user_version one higher than this program's
    // schema version.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE future_things (id TEXT PRIMARY KEY)");
    db.exec("INSERT INTO future_things VALUES ('x')");
    db.exec("PRAGMA user_version = " + std::to_string(AppDatabase::schemaVersion + 1));
}

void writeNotADatabase(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text repeated many times, so the file exists and has content.
    f.write(QByteArray("Quenvale notes, not a database.\n").repeated(200));
}

// For each unopenable file, checks that every statement fails with the same reason, one signal is
// sent with the file and that reason, the file is left as it was, and Sample mode still works.
TEST(AppScopeDatabases, AnUnopenableActualFileFailsEveryStatementAndIsNotChanged) {
    struct Case {
        const char* name;
        void (*write)(const QString&);
        const char* reasonPart;
    };
    const Case cases[] = {
        {"not a database", writeNotADatabase, "not a database"},
        {"newer schema version", writeNewerDatabase, "newer version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScope t;
        const QString path = QDir(t.documents.path()).filePath(QStringLiteral("quenvale.db"));
        c.write(path);
        // The file's digest, modification time and the folder listing are taken before the scope
        // tries to open the file, to prove later that nothing was changed or added.
        const QByteArray before = fileDigest(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        const QStringList filesBefore = QDir(t.documents.path()).entryList(QDir::Files);

        AppScope& scope = *t.scope;
        QSignalSpy failed(&scope, &AppScope::databaseOpenFailed);
        scope.setMode(DbMode::actual);

        QStringList messages;
        // Three tries, each of which must throw DatabaseError with the same message.
        for (int i = 0; i < 3; ++i) {
            try {
                addRegion(*scope.database(), QStringLiteral("A%1").arg(i));
                ADD_FAILURE() << "statement " << i << " succeeded";
            } catch (const DatabaseError& e) {
                messages << QString::fromUtf8(e.what());
            }
        }
        ASSERT_EQ(messages.size(), 3);
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_EQ(messages[2], messages[0]);
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.reasonPart), Qt::CaseInsensitive))
            << messages[0].toStdString();

        // Told once, on the scope's thread, with the file and the same reason.
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }));
        // A short extra wait lets any second signal arrive before the count is checked.
        QTest::qWait(50);
        ASSERT_EQ(failed.count(), 1);
        // The signal carries the file path and then the same reason the statements threw.
        EXPECT_EQ(failed.at(0).at(0).toString(), path);
        EXPECT_EQ(failed.at(0).at(1).toString(), messages[0]);

        EXPECT_EQ(fileDigest(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_EQ(QDir(t.documents.path()).entryList(QDir::Files), filesBefore);

        // Sample mode still works.
        scope.setMode(DbMode::sample);
        // Switching back to Sample still gives the untouched demo set.
        EXPECT_EQ(regionCount(*scope.database()), kDemoRegions);
    }
}

// Checks that with no documents folder, every statement fails and one signal reports a reason that
// mentions the documents folder.
TEST(AppScopeDatabases, NoDocumentsFolderFailsEveryStatement) {
    TestScope t;
    // The finder finds no folder at all.
    DocumentsFolder::setFinder([] { return std::optional<QString>(); });
    AppScope& scope = *t.scope;
    QSignalSpy failed(&scope, &AppScope::databaseOpenFailed);
    scope.setMode(DbMode::actual);
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(regionCount(*scope.database()), DatabaseError);
    ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toString().contains(QLatin1String("documents folder")));
}

} // namespace
