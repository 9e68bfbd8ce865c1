#include "synthetic_ledger.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ledger FILE.db VOUCHERS\n");
        return 2;
    }
    writeSyntheticLedger(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    return 0;
}
