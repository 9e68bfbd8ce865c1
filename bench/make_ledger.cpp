#include "synthetic_ledger.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>

// make_ledger FILE.db VOUCHERS [SEED]: writes a synthetic ledger and prints how long it took.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_ledger FILE.db VOUCHERS [SEED]\n");
        return 2;
    }
    bool ok = false;
    const int vouchers = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || vouchers < 0) {
        std::fprintf(stderr, "make_ledger: VOUCHERS must be a whole number of 0 or more\n");
        return 2;
    }
    unsigned seed = 42;
    if (argc == 4) {
        seed = QString::fromLocal8Bit(argv[3]).toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "make_ledger: SEED must be a whole number of 0 or more\n");
            return 2;
        }
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    timer.start();
    try {
        writeSyntheticLedger(path, vouchers, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ledger: %s\n", e.what());
        return 1;
    }
    std::printf("%s: %d vouchers written in %.3f s\n", argv[1], vouchers,
                double(timer.nsecsElapsed()) / 1e9);
    return 0;
}
