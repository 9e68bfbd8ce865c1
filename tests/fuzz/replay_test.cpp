#include "fuzz_entries.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Every seed of the fuzz corpus and every reproducer of a fault once found, run through the same
// entry points as the fuzzers, in every build: a fixed fault stays fixed. An entry point aborts
// on a fault, which fails this test with the file's name in the log.

namespace {

using Entry = int (*)(const uint8_t*, size_t);

void replay(const char* target, Entry entry, bool readerFixtures)
{
    QStringList folders{QStringLiteral(QUENVALE_FUZZ_DIR "/corpus/") + QLatin1String(target),
                        QStringLiteral(QUENVALE_FUZZ_DIR "/reproducers/") + QLatin1String(target)};
    if (readerFixtures)
        folders << QStringLiteral(QUENVALE_FIXTURES_DIR "/reproducers");
    int replayed = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
            const QByteArray input = f.readAll();
            std::fprintf(stderr, "replaying %s\n", qPrintable(f.fileName()));
            entry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no corpus for " << target;
}

} // namespace

TEST(FuzzReplay, XmlScanner) { replay("xml_scanner", fuzz::xmlScanner, false); }

TEST(FuzzReplay, WorkbookReader) { replay("workbook_reader", fuzz::workbookReader, true); }

TEST(FuzzReplay, WholeImport) { replay("whole_import", fuzz::wholeImport, true); }
