// What the program writes for the user (workbooks, reports) never lands on the books, their
// copies or another database; it is complete before it replaces anything; and it reaches the disk
// before its name does.
#include "backup_fixture.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/xlsx_reader.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <zip.h>
#include <unistd.h>

using namespace backup_testing;

namespace {

// SHA-256 of the whole file, or an empty array when it cannot be opened, so two files that are
// both absent compare equal.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A database file with the fixture's ledger, or with `vouchers` more vouchers.
void makeBooks(const QString& path, int vouchers = 0)
{
    auto db = AppDatabase::file(path);
    // Seeds the fixture's ledger and adds the extra vouchers under head h-don in the same
    // transaction.
    db->transactionSync([vouchers](Sql& sql) {
        seedFixture(sql);
        // Dates cycle through months 04 to 12 and days 01 to 28, so each is a real date: i = 10
        // gives 2026-05-11, amount 110 and voucher number "10".
        for (int i = 0; i < vouchers; ++i)
            sql.exec(
                QStringLiteral(
                    "INSERT INTO transactions (id, head_id, amount, transaction_date, voucher_no, "
                    "description) VALUES (?, 'h-don', ?, ?, ?, ?)"),
                {QStringLiteral("bulk-%1").arg(i), double(100 + i % 900),
                 QStringLiteral("2026-%1-%2")
                     .arg(4 + i % 9, 2, 10, QChar('0'))
                     .arg(1 + i % 28, 2, 10, QChar('0')),
                 QString::number(i), QStringLiteral("festival gift number %1 of the year").arg(i)});
    });
    // Closed before another process opens the same file.
    db->close();
}

// ---------------------------------------------------------------------------------------------
// Outputs that would replace the books.

TEST(OutputPaths, EveryCommandRefusesTheBooksTheirCopiesAndOtherDatabasesUnderAnyName)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString books = d.filePath("l.db");
    makeBooks(books);
    const QString copies = d.filePath("quenvale-backups");
    // The copies folder beside the books; the cases expect it recognised as "the folder of the
    // copies of the books".
    d.mkpath("quenvale-backups");
    d.mkpath("sub");
    const QString other = d.filePath("other.sqlite");
    makeBooks(other);
    // Symbolic links give the books and the copies folder other names.
    QFile::link(books, d.filePath("link-to-books.xlsx"));
    QFile::link(copies, d.filePath("link-to-copies"));
    // The default books of the documents folder, kept even when another database is named.
    const QString documents = d.filePath("Documents");
    d.mkpath("Documents");
    const QString defaultBooks = QDir(documents).filePath("quenvale.db");
    makeBooks(defaultBooks);
    // A hard link is another name for the same file, here the documents folder's books, not those
    // named by --database; a check of paths alone would not match it.
    ASSERT_EQ(::link(QFile::encodeName(defaultBooks).constData(),
                     QFile::encodeName(d.filePath("hard.pdf")).constData()),
              0);

    const QStringList onBooks{"--database", books};
    const QStringList report{"report", "summary-alpha", "--from", "2026-04-01",
                             "--to",   "2027-03-31",    "-o"};
    struct Case {
        const char* name;
        QStringList args;
        QString target;
        const char* says;
    };
    const Case cases[] = {
        {"report over the books", report, books, "is the books"},
        {"export over the books", {"export", "-o"}, books, "is the books"},
        {"report over the books by another spelling", report, d.filePath("sub/../l.db"),
         "is the books"},
        {"export through a link to the books",
         {"export", "-o"},
         d.filePath("link-to-books.xlsx"),
         "is the books"},
        {"export where the books' journal goes",
         {"export", "-o"},
         books + "-journal",
         "is the books"},
        {"report over another database", report, other, "is a database"},
        {"report into the folder of the copies", report, QDir(copies).filePath("summary.pdf"),
         "the folder of the copies of the books"},
        {"export into that folder through a link",
         {"export", "-o"},
         d.filePath("link-to-copies/new.xlsx"),
         "the folder of the copies of the books"},
        {"report over a hard link to the documents' books", report, d.filePath("hard.pdf"),
         "is the books"},
        {"export over the documents' books in Sample mode",
         {"export", "--sample", "-o"},
         defaultBooks,
         "is the books"},
    };
    // Digests taken before any case runs, to prove at the end that no refused command touched a
    // database.
    const QByteArray booksBefore = digestOf(books), otherBefore = digestOf(other),
                     defaultBefore = digestOf(defaultBooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = QFileInfo::exists(c.target);
        QStringList args = c.args + QStringList{c.target};
        // A --sample case runs without --database, so the books it must protect are the default
        // ones.
        if (!args.contains("--sample"))
            args += onBooks;
        // Runs the program's binary with `dir` as its home, so the default documents folder is the
        // one made here.
        const CommandRun run = runQuenvale(args, dir.path());
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.message().contains(QLatin1String(c.says))) << run.message().toStdString();
        EXPECT_TRUE(run.message().contains("nothing was written")) << run.message().toStdString();
        // A refusal leaves the target as it found it: no file appears where none existed.
        EXPECT_EQ(QFileInfo::exists(c.target), existed);
    }
    EXPECT_EQ(digestOf(books), booksBefore);
    EXPECT_EQ(digestOf(other), otherBefore);
    EXPECT_EQ(digestOf(defaultBooks), defaultBefore);
    // Neither a finished nor a hidden temporary file may remain in the copies folder.
    EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // Anything else is written as before, an old report replaced.
    for (const QString& target : {d.filePath("sub/summary.pdf"), d.filePath("sub/summary.pdf")}) {
        const CommandRun run = runQuenvale(report + QStringList{target} + onBooks, dir.path());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
    }
    const CommandRun run =
        runQuenvale(QStringList{"export", "-o", d.filePath("sub/book.xlsx")} + onBooks, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Only the two outputs remain in sub, so no temporary part file was left behind.
    EXPECT_EQ(QDir(d.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"book.xlsx", "summary.pdf"}));
}

// ---------------------------------------------------------------------------------------------
// The read-back an export makes before its workbook replaces anything.

TEST(ReadBack, CountsEveryRowAndFindsADamagedOrShortenedSheet)
{
    QTemporaryDir dir;
    const QString books = dir.filePath("books.db");
    makeBooks(books, 3000); // a sheet of several chunks, tags across their seams
    const QString path = dir.filePath("book.xlsx");
    blockingWait(ExcelService::exportToFile(AppDatabase::file(books), path));
    const Snapshot written = snapshot(*AppDatabase::file(books));
    // checkEveryPart returns a row count for each sheet, header row included, hence the + 1.
    QHash<QString, qint64> rows = XlsxReader::open(path)->checkEveryPart();
    EXPECT_EQ(rows.value("Transactions"), qint64(written.transactions.size()) + 1);
    EXPECT_EQ(rows.value("Donors"), qint64(written.donors.size()) + 1);
    EXPECT_EQ(rows.size(), 8); // the six of the ledger, the edit log and the books' settings

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const auto writeCopy = [&](const QString& name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };

    // One byte changed inside the compressed Transactions sheet: its CRC no longer holds.
    const QByteArray local = QByteArray("PK\x03\x04", 4);
    const QByteArray name("xl/worksheets/sheet6.xml");
    qsizetype header = -1;
    // Scans every local file header for the entry's name, which starts 30 bytes in, after the
    // fixed fields.
    for (qsizetype at = good.indexOf(local); at >= 0; at = good.indexOf(local, at + 1)) {
        if (good.mid(at + 30, name.size()) == name)
            header = at;
    }
    ASSERT_GE(header, 0);
    // Reads a little-endian 16-bit field of the zip header.
    const auto le16 = [&](qsizetype at) {
        return int(uchar(good[at])) | int(uchar(good[at + 1])) << 8;
    };
    // The entry's data begins after the 30 fixed bytes, the name (its length at offset 26) and the
    // extra field (its length at offset 28).
    const qsizetype data = header + 30 + le16(header + 26) + le16(header + 28);
    QByteArray damaged = good;
    // Flips one bit 2000 bytes into the compressed data; reading must throw XlsxError and give no
    // counts.
    damaged[data + 2000] = char(damaged[data + 2000] ^ 0x10);
    EXPECT_THROW(XlsxReader::open(writeCopy("damaged.xlsx", damaged))->checkEveryPart(), XlsxError);

    // The sheet cut short after its 1,000th row, in a sound archive: the count tells.
    const QString shortened = writeCopy("short.xlsx", good);
    {
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(shortened).constData(), 0, &error);
        ASSERT_TRUE(zip);
        zip_file_t* entry = zip_fopen(zip, name.constData(), 0);
        ASSERT_TRUE(entry);
        QByteArray xml;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (zip_int64_t n; (n = zip_fread(entry, chunk.data(), zip_uint64_t(chunk.size()))) > 0;)
            xml += chunk.left(qsizetype(n));
        zip_fclose(entry);
        // Cuts the XML just before row 1001, keeping rows 1 to 1000 and no closing tags.
        xml.truncate(xml.indexOf("<row r=\"1001\""));
        const auto kept = std::make_shared<QByteArray>(xml); // libzip reads it at zip_close
        zip_source_t* source =
            zip_source_buffer(zip, kept->constData(), zip_uint64_t(kept->size()), 0);
        // Replacing the entry through libzip keeps the archive's checksums sound, so only the row
        // count shows the cut.
        ASSERT_GE(zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    rows = XlsxReader::open(shortened)->checkEveryPart();
    // Exactly 1000, the header and 999 vouchers: the shortened sheet is counted, not refused.
    EXPECT_EQ(rows.value("Transactions"), 1000);
}

// ---------------------------------------------------------------------------------------------
// Full folders. A small file system of our own is mounted for them, so they run as root only.

class FullFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mount needs root; without it the test is skipped, not failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        QDir(dir.path()).mkpath("small");
        small = dir.filePath("small");
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    }
    // Mounts a file system of `kib` KiB at `small`, and fills it up when asked. False when this
    // root may not mount (a container without the right).
    bool mountSmall(int kib, bool fill)
    {
        // tmpfs size in KiB: 256 gives size=256k.
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0,
                    options.constData()) != 0)
            return false;
        mounted = true;
        if (fill) {
            QFile filler(QDir(small).filePath("filler"));
            EXPECT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4 KiB blocks until a write or flush fails, leaving the file system full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        return true;
    }
    CommandRun exportWithTmpdir(const QString& books, const QString& out, const QString& tmpdir)
    {
        QProcess p;
        QProcessEnvironment env = commandEnvironment(dir.path());
        // TMPDIR sends the program's temporary files to the chosen folder.
        env.insert("TMPDIR", tmpdir);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUENVALE_BINARY), {"export", "-o", out, "--database", books});
        // Waits at most two minutes for the export.
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QTemporaryDir dir;
    QString small;
    bool mounted = false;
};

TEST_F(FullFolder, AFullTemporaryFolderCutsNoSheetShortAndIsNamedWhenItStopsTheExport)
{
    if (!mountSmall(256, true))
        GTEST_SKIP() << "no file system may be mounted here";
    const QString books = dir.filePath("books.db");
    // 5000 vouchers with the date index in place: the export must succeed with its temporary
    // folder full.
    makeBooks(books, 5000);
    const QString out = dir.filePath("book.xlsx");
    CommandRun run = exportWithTmpdir(books, out, small);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto workbook = XlsxReader::open(out);
    const Snapshot written = snapshot(*AppDatabase::file(books));
    // Every voucher plus the header row.
    EXPECT_EQ(qint64(workbook->readAll("Transactions").size()),
              qint64(written.transactions.size()) + 1);

    // A sort too large for memory spills into the temporary folder: when that is full, the
    // message names it, not the disk of the books, and the last backup stays. The vouchers are
    // exported in date order, which the date index gives without a sort; a book without it sorts.
    const QString large = dir.filePath("large.db");
    makeBooks(large, 60000);
    AppDatabase::file(large)->runSync(
        [](Sql& sql) { sql.exec(QStringLiteral("DROP INDEX transactions_by_date")); });
    const QByteArray before = digestOf(out);
    run = exportWithTmpdir(large, out, small);
    // The failure must name the temporary folder and leave the earlier workbook byte for byte.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.message().contains("The temporary folder " + small + " is full"))
        << run.message().toStdString();
    EXPECT_EQ(digestOf(out), before);
}

TEST_F(FullFolder, AnExportThatFillsItsFolderNamesItAndKeepsThePreviousBackup)
{
    if (!mountSmall(512, false))
        GTEST_SKIP() << "no file system may be mounted here";
    const QString books = dir.filePath("books.db");
    makeBooks(books);
    // The output goes into the small file system, while temporary files go to the ordinary folder.
    const QString out = QDir(small).filePath("book.xlsx");
    ASSERT_EQ(exportWithTmpdir(books, out, dir.path()).status, 0);
    const QByteArray before = digestOf(out);

    const QString large = dir.filePath("large.db");
    // 20000 vouchers, more than the 512 KiB system is expected to hold.
    makeBooks(large, 20000);
    const CommandRun run = exportWithTmpdir(large, out, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.message().contains("the disk holding the folder " + small + " is full"))
        << run.message().toStdString();
    EXPECT_EQ(digestOf(out), before);
    // Only the earlier book.xlsx stays; no partial file is left beside it.
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
}

// ---------------------------------------------------------------------------------------------
// On the disk before the name: watched with strace, as a power cut would find the files.

struct Traced {
    int status = -1;
    QStringList lines;
};

Traced traced(const QStringList& args, const QString& home)
{
    // The trace log goes into the home folder and is removed after reading.
    const QString log = home + QStringLiteral("/strace.log");
    QProcess p;
    QProcessEnvironment env = commandEnvironment(home);
    // The leak checker of a sanitizer build stops with an error under a tracer.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                   QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    // -f follows child processes and threads, -y adds the path behind each descriptor in <...>,
    // which `find` matches; only sync, rename and mmap calls are logged.
    p.start(QStringLiteral("strace"),
            QStringList{"-f", "-y", "-qq", "-o", log, "-e",
                        "trace=fsync,fdatasync,rename,renameat,renameat2,mmap",
                        QStringLiteral(QUENVALE_BINARY)} +
                args);
    p.waitForFinished(120000);
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    // One entry per non-empty log line, in call order, which the index comparisons rely on.
    Traced t{p.exitCode(), QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts)};
    QFile::remove(log);
    return t;
}

// Runs strace over `true` to learn whether tracing is allowed here.
bool canTrace()
{
    QProcess p;
    p.start("strace", {"-qq", "-e", "trace=none", "true"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The line index of the first call in `lines` (from `from` on) that contains every part.
qsizetype find(const QStringList& lines, const QStringList& parts, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const QString& p) { return lines[i].contains(p); }))
            return i;
    }
    return -1;
}

TEST(Durability, EveryFileReachesTheDiskBeforeItsNameAndTheNameAfter)
{
    if (!canTrace())
        GTEST_SKIP() << "strace cannot run here";
    QTemporaryDir dir;
    const QString books = dir.filePath("books.db");
    makeBooks(books);
    const QString copies = dir.filePath("quenvale-backups");
    // Apart from the books, whose own commits sync their folder.
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    struct Case {
        const char* name;
        QStringList args;
        QString folder;
        QString finalName; // the file the rename gives its name to
    };
    const Case cases[] = {
        {"export", {"export", "-o", out + "/book.xlsx"}, out, out + "/book.xlsx"},
        {"report",
         {"report", "summary-seq", "-o", out + "/summary.pdf"},
         out,
         out + "/summary.pdf"},
        {"safety copy of a reset", {"reset", "--yes"}, copies, QDir(copies).filePath("quenvale-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Traced t = traced(c.args + QStringList{"--database", books}, dir.path());
        ASSERT_EQ(t.status, 0) << t.lines.join('\n').toStdString();
        // The first rename whose target begins with finalName; for a reset it is only a prefix,
        // since the copy's full name is not known beforehand.
        const qsizetype rename = find(t.lines, {"rename", "\"" + c.finalName});
        ASSERT_GE(rename, 0) << t.lines.join('\n').toStdString();
        // rename("…/.book.xlsx.Ab12Cd.part", "…/book.xlsx"): the first quoted path is the new file.
        const QString written = t.lines[rename].section('"', 1, 1);
        // fsync and fdatasync both contain "sync(", matched on a descriptor that -y shows as the
        // new file.
        const qsizetype synced = find(t.lines, {"sync(", "<" + written + ">"});
        EXPECT_GE(synced, 0) << "the new file was never synced";
        EXPECT_LT(synced, rename) << "the new file was synced after it took the name";
        // Searched from the rename on: the folder must be synced after it so the new name itself
        // survives a power cut.
        EXPECT_GT(find(t.lines, {"fsync(", "<" + c.folder + ">"}, rename), rename)
            << "the folder was not synced after the rename";
    }
}

TEST(Durability, TheTotalsNeverMapTheBooksIntoMemory)
{
    if (!canTrace())
        GTEST_SKIP() << "strace cannot run here";
    QTemporaryDir dir;
    const QString books = dir.filePath("books.db");
    makeBooks(books, 2000);
    const Traced t = traced(
        {"totals", "--from", "2026-04-01", "--to", "2027-03-31", "--database", books}, dir.path());
    ASSERT_EQ(t.status, 0);
    // No mmap on any descriptor naming the books file.
    EXPECT_EQ(find(t.lines, {"mmap(", "<" + books + ">"}), -1) << t.lines.join('\n').toStdString();
}

} // namespace
