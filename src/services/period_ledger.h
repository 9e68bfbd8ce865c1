#pragma once

#include "database/rows.h"

#include <QHash>
#include <QString>
#include <vector>

class Sql;
struct GlobalSettings;

// One voucher of the period as the home screen and the transactions browser show it.
struct VoucherView {
    Transaction tx;
    AccountHead head;     // the voucher's head, or AccountHead::placeholder() when it is gone
    QString computedDesc; // description + donor name + family name + "(code)"
    const Donor* donor = nullptr; // into PeriodLedger::donors; null when none or not found
};

// The accounting period's vouchers, newest date first and, within a date, last inserted first,
// with the heads and donors they were resolved against and the period's totals.
struct PeriodLedger {
    std::vector<AccountHead> heads; // as the database returned them
    std::vector<Donor> donors;      // as the database returned them
    std::vector<VoucherView> rows;
    double income = 0;  // vouchers whose head's category is exactly "Income" (or whose head is gone)
    double expense = 0; // every other voucher
    double balance() const { return income - expense; }

    PeriodLedger() = default;
    PeriodLedger(PeriodLedger&&) = default;
    PeriodLedger& operator=(PeriodLedger&&) = default;
    PeriodLedger(const PeriodLedger& other);
    PeriodLedger& operator=(const PeriodLedger& other);
};

// The text that stands for a voucher in tables: its description, then — when its donor exists —
// the donor's name, family name (when not empty) and "(code)", joined by single blanks.
QString computedDescription(const Transaction& tx, const Donor* donor);

// The vouchers whose date text lies in [start, end] (both included, text comparison), newest first.
std::vector<Transaction> selectPeriodVouchers(Sql& sql, const QString& startText, const QString& endText);

// Reads heads, the period's vouchers and donors and resolves each voucher's head and donor by hash
// look-up. Runs on the database's worker.
PeriodLedger loadPeriodLedger(Sql& sql, const GlobalSettings& settings);
