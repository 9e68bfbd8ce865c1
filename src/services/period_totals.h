#pragma once

#include <QString>

class Sql;
struct GlobalSettings;

// The period's income and expense, as the home screen's balance bar shows them, without reading
// a single voucher into memory.
struct PeriodTotals {
    double income = 0;  // vouchers whose head's category is exactly "Income" (or whose head is gone)
    double expense = 0; // every other voucher
    double balance() const { return income - expense; }
};

// The aggregate behind sumPeriodTotals(), with two parameters: the first and the last date text of
// the period. The vouchers are added newest first, last inserted first, the order in which the
// home screen's loader adds them, so that both give the same sums to the last bit.
QString periodTotalsQuery();

// Sums the vouchers whose date text lies in [startText, endText] (both included, text comparison).
PeriodTotals sumPeriodTotals(Sql& sql, const QString& startText, const QString& endText);
PeriodTotals loadPeriodTotals(Sql& sql, const GlobalSettings& settings);
