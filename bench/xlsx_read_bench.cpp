// Times the workbook reader alone: every sheet of a workbook streamed and every cell turned into
// its text, best of a few runs.
// Usage: xlsx_read_bench WORKBOOK [RUNS]
#include "services/import_cells.h"
#include "services/xlsx_reader.h"

#include <QCoreApplication>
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
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto wb = XlsxReader::open(book);
        qint64 chars = 0, rows = 0;
        for (const QString& sheet : wb->sheetNames())
            wb->forEachRow(sheet, [&](int, const XlsxRow& row, qint64) {
                ++rows;
                for (int c = 0; c < int(row.size()); ++c)
                    chars += import_cells::_str(row, c).size();
            });
        const double s = timer.elapsed() / 1000.0;
        best = std::min(best, s);
        std::printf("run %d: %.3f s, %lld rows, %lld characters\n", i + 1, s, rows, chars);
    }
    std::printf("best %.3f s\n", best);
    return 0;
}
