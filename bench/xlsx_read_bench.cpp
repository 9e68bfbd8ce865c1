// Times the workbook reader alone: every sheet of a workbook streamed and every cell turned into
// its text, best of a few runs. The digest of every row's position and cells tells whether two
// parsers read a workbook alike ("qt" reads the sheets with QXmlStreamReader alone).
// "check" times instead the read-back an export makes before its workbook replaces anything
// (every part against its CRC, the rows of each sheet counted).
// Usage: xlsx_read_bench WORKBOOK [RUNS] [qt | check]
#include "services/import_cells.h"
#include "services/xlsx_reader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: xlsx_read_bench WORKBOOK [RUNS]\n");
        return 2;
    }
    const QString book = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const auto parser = argc > 3 && QByteArray(argv[3]) == "qt" ? XlsxReader::Parser::QtReference
                                                                : XlsxReader::Parser::Scanner;
    double best = 1e9;
    if (argc > 3 && QByteArray(argv[3]) == "check") {
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QHash<QString, qint64> rows = XlsxReader::open(book)->checkEveryPart();
            const double s = timer.elapsed() / 1000.0;
            best = std::min(best, s);
            std::printf("run %d: %.3f s, %lld rows in the Transactions sheet\n", i + 1, s,
                        rows.value(QStringLiteral("Transactions")));
        }
        std::printf("best %.3f s\n", best);
        return 0;
    }
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto wb = XlsxReader::open(book, parser);
        qint64 chars = 0, rows = 0;
        QCryptographicHash digest(QCryptographicHash::Sha1);
        for (const QString& sheet : wb->sheetNames())
            wb->forEachRow(sheet, [&](int index, const XlsxRow& row, qint64) {
                ++rows;
                digest.addData(QByteArray::number(index));
                for (int c = 0; c < int(row.size()); ++c) {
                    chars += import_cells::_str(row, c).size();
                    digest.addData(row[size_t(c)] ? QByteArray::number(int(row[size_t(c)]->kind)) + ':'
                                                        + row[size_t(c)]->textForm().toUtf8()
                                                  : QByteArray("-"));
                    digest.addData("|");
                }
            });
        const double s = timer.elapsed() / 1000.0;
        best = std::min(best, s);
        std::printf("run %d: %.3f s, %lld rows, %lld characters, digest %s\n", i + 1, s, rows, chars,
                    digest.result().toHex().left(12).constData());
    }
    std::printf("best %.3f s\n", best);
    return 0;
}
