#pragma once

#include <QString>

// Writes a database file with the real schema holding `vouchers` vouchers (33 heads, 5 regions,
// 2,000 donors, about 60 % donor-linked, about 80 % with a manual ledger reference, dates over the
// financial year 2026-04-01 to 2027-03-31). With `years` above one the vouchers are shared evenly
// among that many financial years ending with 2026-27, oldest first; the last year then holds
// the same vouchers a one-year ledger of its share would. The same arguments always give the same
// ledger, ids included: they come from the seeded generator. An existing file at `path` is
// replaced. Throws DatabaseError (or std::runtime_error) when the file cannot be written.
void writeSyntheticLedger(const QString& path, int vouchers, unsigned seed = 42, int years = 1);
