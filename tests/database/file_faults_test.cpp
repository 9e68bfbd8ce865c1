// Faults of the database file itself, as the headless commands and the desktop program meet
// them: each message names the file and says what to do, never SQLite's bare text; and a write
// that fails at the disk leaves the books as they were, with no journal left behind.
#include "ledger_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace ledger_fixture;

namespace {

struct CommandRun {
    int status = -1;
    QString err;
    // The last line on stderr: the command's own message (Qt may print notes before it).
    QString message() const { return err.trimmed().split(QLatin1Char('\n')).last(); }
};

enum class As { Caller, Unprivileged };

// Starts the headless program. As root every file is writable, so read-only cases run the
// program as the unprivileged user "nobody". `beforeExec` runs in the child just before the
// program.
void start(QProcess& p, const QStringList& args, const QString& home, As as = As::Caller,
           std::function<void()> beforeExec = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const bool drop = as == As::Unprivileged && ::geteuid() == 0;
    p.setChildProcessModifier([drop, beforeExec] {
        if (beforeExec)
            beforeExec();
        if (drop && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
    p.start(QStringLiteral(QUENVALE_BINARY), args);
}

CommandRun finish(QProcess& p)
{
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

CommandRun quenvale(const QStringList& args, const QString& home, As as = As::Caller,
                    std::function<void()> beforeExec = {})
{
    QProcess p;
    start(p, args, home, as, std::move(beforeExec));
    return finish(p);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A database with the schema and `vouchers` vouchers, closed again.
void makeBooks(const QString& path, int vouchers = 0)
{
    auto db = AppDatabase::file(path);
    db->transactionSync([vouchers](Sql& sql) {
        addHead(sql, "h1");
        for (int i = 0; i < vouchers; ++i) {
            addVoucher(sql, QStringLiteral("v%1").arg(i), "h1", "2026-05-01");
            sql.exec(QStringLiteral("UPDATE transactions SET description = ? WHERE id = ?"),
                     {QStringLiteral("a long enough description ").repeated(12),
                      QStringLiteral("v%1").arg(i)});
        }
    });
    db->close();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 voucherCount(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM transactions").getInt64();
}

const char* const kBareTexts[] = {"unable to open database file",
                                  "file is not a database",
                                  "database disk image is malformed",
                                  "database is locked",
                                  "attempt to write a readonly database",
                                  "database or disk is full",
                                  "disk I/O error"};

} // namespace

TEST(FileFaults, EachFaultIsToldWithTheFileAndWhatToDo)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)); // the user "nobody" too
    const QDir d(dir.path());

    std::unique_ptr<SQLite::Database> holder; // another program's connection

    struct Fault {
        const char* name;
        std::function<QString()> prepare; // makes the fault; returns the database path
        QStringList command;              // the database option is added
        As as;
        QStringList says;
    };
    const QStringList totals{"totals"};
    const QStringList reset{"reset", "--yes"};
    const QString backups = native(d.filePath("quenvale-backups"));
    const std::vector<Fault> faults = {
        {"missing folder",
         [&] { return d.filePath("no-such-folder/books.db"); },
         totals,
         As::Caller,
         {"the folder " + native(d.filePath("no-such-folder")) + " does not exist", "create it"}},
        {"random bytes",
         [&] {
             QByteArray bytes(16384, '\0');
             QRandomGenerator gen(7);
             for (char& c : bytes)
                 c = char(gen.bounded(256));
             writeBytes(d.filePath("random.db"), bytes);
             return d.filePath("random.db");
         },
         totals,
         As::Caller,
         {"is not a database that Quenvale can read, or it is damaged", backups}},
        {"truncated file",
         [&] {
             const QString path = d.filePath("truncated.db");
             makeBooks(path, 400);
             QFile f(path);
             f.resize(f.size() / 3);
             return path;
         },
         totals,
         As::Caller,
         {"is not a database that Quenvale can read, or it is damaged", backups}},
        {"lock held by another connection",
         [&] {
             const QString path = d.filePath("locked.db");
             makeBooks(path);
             holder =
                 std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
             holder->exec("BEGIN EXCLUSIVE");
             return path;
         },
         totals,
         As::Caller,
         {"are in use by another program", "Close it and try again"}},
        {"read-only file",
         [&] {
             const QString path = d.filePath("readonly.db");
             makeBooks(path, 3);
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther);
             return path;
         },
         reset,
         As::Unprivileged,
         {"cannot be changed: the file or its folder is read-only"}},
        {"read-only folder",
         [&] {
             d.mkdir("readonly-folder");
             QFile::setPermissions(d.filePath("readonly-folder"), QFileDevice::Permissions(0x5555));
             return d.filePath("readonly-folder/books.db");
         },
         totals,
         As::Unprivileged,
         {"cannot be opened: the file or its folder is read-only"}},
    };

    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const QString path = f.prepare();
        const CommandRun run =
            quenvale(f.command + QStringList{"--database", path}, dir.path(), f.as);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        const QString message = run.message();
        EXPECT_TRUE(message.contains(native(path))) << message.toStdString();
        for (const QString& part : f.says)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        for (const char* bare : kBareTexts)
            EXPECT_FALSE(run.err.contains(QLatin1String(bare))) << run.err.toStdString();

        // The desktop program meets the same fault through the same database layer.
        if (f.as == As::Caller) {
            auto db = AppDatabase::file(path);
            try {
                db->runSync([](Sql& sql) { return count(sql, "transactions"); });
                ADD_FAILURE() << "the statement succeeded";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), message);
            }
        }
        holder.reset();
    }
}

TEST(FileFaults, AWriteThatFailsAtTheDiskLeavesTheBooksAsTheyWere)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString source = d.filePath("source.db");
    makeBooks(source, 3000);
    const QString workbook = d.filePath("backup.xlsx");
    ASSERT_EQ(quenvale({"export", "-o", workbook, "--database", source}, dir.path()).status, 0);

    for (const char* mode : {"append", "restore"}) {
        SCOPED_TRACE(mode);
        const QString books = d.filePath(QStringLiteral("%1.db").arg(mode));
        makeBooks(books, 5);
        const QByteArray before = fileBytes(books);
        // Files may not grow much beyond the books: the import's writes fail at the disk, as
        // on a full one.
        const rlim_t limit = rlim_t(before.size() + 64 * 1024);
        const CommandRun run = quenvale({"import", mode, workbook, "--database", books}, dir.path(),
                                        As::Caller, [limit] {
                                            std::signal(SIGXFSZ, SIG_IGN);
                                            const rlimit l{limit, limit};
                                            ::setrlimit(RLIMIT_FSIZE, &l);
                                        });
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.message().contains(native(books))) << run.message().toStdString();
        EXPECT_TRUE(run.message().contains("full")) << run.message().toStdString();
        EXPECT_FALSE(QFile::exists(books + "-journal")) << "no hot journal is left behind";
        EXPECT_EQ(QFileInfo(books).size(), before.size()) << "the file does not stay grown";
        EXPECT_EQ(voucherCount(books), 5);
    }
}

// A folder made read-only while an import writes: SQLite cannot remove its journal at the commit
// and says "I/O error". The message names the cause, the books stay as they were, and the
// import's safety copy goes again, as every failed change's does.
TEST(FileFaults, AFolderMadeReadOnlyDuringAnImportIsNamedAndTheImportKeepsNoCopy)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QDir d(dir.path());
    const QString source = d.filePath("source.db");
    makeBooks(source, 20000);
    const QString workbook = d.filePath("backup.xlsx");
    ASSERT_EQ(quenvale({"export", "-o", workbook, "--database", source}, dir.path()).status, 0);
    QFile::setPermissions(workbook, QFileDevice::Permissions(0x6666));

    const QString folder = d.filePath("books");
    const QString copies = d.filePath("books/quenvale-backups");
    d.mkpath("books/quenvale-backups");
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    QFile::setPermissions(copies, QFileDevice::Permissions(0x7777));
    const QString books = d.filePath("books/books.db");
    makeBooks(books, 5);
    QFile::setPermissions(books, QFileDevice::Permissions(0x6666));

    QProcess p;
    start(p, {"import", "append", workbook, "--database", books}, dir.path(), As::Unprivileged);
    // The journal is there from the import's first write to its commit.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(books + "-journal") && p.state() != QProcess::NotRunning &&
           waited.elapsed() < 60000)
        QThread::usleep(200);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
    const CommandRun run = finish(p);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));

    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.message().contains(native(books))) << run.message().toStdString();
    EXPECT_TRUE(run.message().contains("read-only")) << run.message().toStdString();
    EXPECT_FALSE(run.message().contains("may be full")) << run.message().toStdString();
    // The journal it could not remove takes the import back at the next opening.
    EXPECT_EQ(
        AppDatabase::file(books)->runSync([](Sql& sql) { return count(sql, "transactions"); }), 5);
    EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "the failed import's copy";
}
