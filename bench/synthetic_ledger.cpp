#include "synthetic_ledger.h"

void writeSyntheticLedger(const QString&, int, unsigned) {}
