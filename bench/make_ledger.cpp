/*
 * Writes a synthetic ledger to a database file and prints how long the write took. The loop first
 * takes `--years N` out of the arguments wherever it stands. What is left must be the file, the
 * voucher count and an optional seed, in that order. Bad input prints a message and exits with 2.
 * An exception from `writeSyntheticLedger` is printed and exits with 1.
 */
#include "synthetic_ledger.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>

// make_ledger FILE.db VOUCHERS [SEED] [--years N]: writes a synthetic ledger and prints how long
// it took. With --years the vouchers are shared among N financial years ending with 2026-27
// (make_ledger ten.db 1000000 --years 10: 100,000 in each year from 2017-18).
int main(int argc, char** argv) {
    const auto usage = [] {
        std::fprintf(stderr, "usage: make_ledger FILE.db VOUCHERS [SEED] [--years N]\n");
        return 2;
    };
    QStringList args;
    int years = 1;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--years")) {
            bool ok = false;
            // A trailing `--years` with no value sets years to 0 and leaves ok false, so it
            // reaches the error below rather than reading past argv.
            years = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]).toInt(&ok) : 0;
            if (!ok || years < 1) {
                std::fprintf(stderr, "make_ledger: --years needs a whole number of 1 or more\n");
                return 2;
            }
        } else {
            args << a;
        }
    }
    if (args.size() < 2 || args.size() > 3)
        return usage();
    bool ok = false;
    const int vouchers = args[1].toInt(&ok);
    if (!ok || vouchers < 0) {
        std::fprintf(stderr, "make_ledger: VOUCHERS must be a whole number of 0 or more\n");
        return 2;
    }
    // Without a SEED argument, every run with the same count and years is given the same seed, 42.
    unsigned seed = 42;
    if (args.size() == 3) {
        seed = args[2].toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "make_ledger: SEED must be a whole number of 0 or more\n");
            return 2;
        }
    }
    QElapsedTimer timer;
    timer.start();
    try {
        writeSyntheticLedger(args[0], vouchers, seed, years);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_ledger: %s\n", e.what());
        return 1;
    }
    std::printf("%s: %d vouchers in %d year(s) written in %.3f s\n", qPrintable(args[0]), vouchers,
                years, double(timer.nsecsElapsed()) / 1e9);
    return 0;
}
