#pragma once

#include "database/edit_log.h"
#include "database/rows.h"
#include "providers/global_settings.h"
#include "services/pdf_paginator.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The figures of each report, computed from plain rows, and the documents laid out from them.
// Reading is done by the report service; everything here is pure and runs on any thread.

// ---- Summary of accounts
struct HeadTotal {
    AccountHead head;
    double total = 0;
};
struct SummaryFigures {
    std::vector<HeadTotal> income, expense;
    double incomeTotal = 0, expenseTotal = 0, balance = 0;
};
// The period's sum per head id, every head's vouchers added in entry order.
using HeadTotals = std::unordered_map<QString, double>;
SummaryFigures computeSummary(const std::vector<AccountHead>& heads, const HeadTotals& totals,
                              bool alphabetical);
SummaryFigures computeSummary(const std::vector<AccountHead>& heads,
                              const std::vector<Transaction>& vouchers, bool alphabetical);
PdfDocument summaryDocument(const SummaryFigures& figures, const GlobalSettings& settings);

// ---- Reports that print their vouchers one by one
// The next voucher in the report's printing order; nothing after the last. The layout takes
// each voucher as it paints, so a report of any length holds a few of them.
using VoucherStream = std::function<std::optional<Transaction>()>;

// ---- Ledger of one category
// `vouchers`: those of the category's heads, head by head (heads in name order), each head's in
// date then voucher-number order. `heads`: the category's; a voucher of another head is left
// out. Each head with vouchers gets a section with its sum, then the grand total of them all.
PdfDocument ledgerDocument(const QString& category, const std::vector<AccountHead>& heads,
                           VoucherStream vouchers, std::shared_ptr<const std::vector<Donor>> donors,
                           const GlobalSettings& settings);

// ---- Cash books
struct CashBookLine {
    size_t voucher = 0; // index into its group's vouchers
    QString headName;
    bool income = true;
    int line = 0;     // within the day (from 1) or the paper-ledger line (0..99)
    int rowIndex = 0; // for the shading
    double runIncome = 0, runExpense = 0;
    double runBalance() const { return runIncome - runExpense; }
};
struct CashBookGroup {
    QString dateText; // date order
    qint64 page = 0;  // manual order
    std::vector<Transaction> vouchers; // the group's, in query order
    std::vector<CashBookLine> lines;   // in printing order
    double income = 0, expense = 0;
    double runIncome = 0, runExpense = 0; // after the group's last line
};
// What the cash book prints before its rows: the period's totals (its vouchers added in query
// order) and the largest figure it prints anywhere, which sizes the columns.
struct CashBookTotals {
    bool manual = false;
    double periodIncome = 0, periodExpense = 0;
    double largest = 0; // the largest absolute figure
    bool empty = true;  // no voucher at all
};
struct CashBookFigures {
    CashBookTotals totals;
    std::vector<CashBookGroup> groups;
};
// Page and line of a paper-ledger reference (floor division by 100; the line is never negative).
qint64 manualPage(qint64 reference);
int manualLine(qint64 reference);

// Puts the cash book's vouchers, given in query order (by date, or by paper reference), into
// their groups one group at a time: a group is complete when a voucher of another date (or paper
// page) comes, and leaves with its printing order and running totals. It holds one group, so a
// period of any length is read in the memory of its longest day.
class CashBookFlow {
public:
    CashBookFlow(std::vector<AccountHead> heads, bool manual);
    // Takes the next voucher; gives back the group it completes, if any.
    std::optional<CashBookGroup> add(Transaction voucher);
    // Gives back the last group, if any.
    std::optional<CashBookGroup> finish();
    // The totals so far; complete after finish().
    const CashBookTotals& totals() const { return m_totals; }

private:
    const AccountHead* headOf(const Transaction& v) const;
    CashBookGroup close();

    std::vector<AccountHead> m_heads;
    QHash<QString, const AccountHead*> m_index;
    CashBookTotals m_totals;
    std::optional<CashBookGroup> m_open;
    double m_runIncome = 0, m_runExpense = 0;
};

// `vouchers` in query order: by date (date order) or by reference (manual order).
CashBookFigures computeCashBook(std::vector<Transaction> vouchers,
                                const std::vector<AccountHead>& heads, bool manual);
// The next group of the cash book in printing order; nothing after the last.
using CashBookGroups = std::function<std::optional<CashBookGroup>()>;
// The body rows are made from the groups as they are painted.
PdfDocument cashBookDocument(const CashBookTotals& totals, CashBookGroups groups,
                             std::shared_ptr<const std::vector<Donor>> donors,
                             const GlobalSettings& settings);
PdfDocument cashBookDocument(std::shared_ptr<const CashBookFigures> figures,
                             std::shared_ptr<const std::vector<Donor>> donors,
                             const GlobalSettings& settings);

// ---- Donor statement
struct DonorStatementRow {
    QString date, voucherNo, headName, description;
    double amount = 0;
};
// "Asha Menon (7)": name, family name when there is one, and code.
QString donorStatementName(const Donor& donor);
// A voucher's row; a voucher whose head is gone shows "Unknown".
DonorStatementRow donorStatementRow(const Transaction& voucher,
                                    const QHash<QString, const AccountHead*>& headsById,
                                    const GlobalSettings& settings);
// `vouchers`: the donor's, by date.
PdfDocument donorStatementDocument(const QString& statementName, VoucherStream vouchers,
                                   std::vector<AccountHead> heads, const GlobalSettings& settings);

// ---- Region summary
// All regions by name, comparing character codes.
std::vector<Region> regionsInOrder(std::vector<Region> regions);
struct RegionSummaryFigures {
    std::vector<Region> regions;            // in order
    std::map<QString, double> totalsByCode; // every code met, known or not
    double grandTotal = 0;
};
// `totalsByCode`: per region code of the vouchers' donors, their sum in entry order.
RegionSummaryFigures computeRegionSummary(const std::vector<Region>& regions,
                                          std::map<QString, double> totalsByCode);
RegionSummaryFigures computeRegionSummary(const std::vector<Region>& regions,
                                          const std::vector<Donor>& donors,
                                          const std::vector<Transaction>& vouchers);
PdfDocument regionSummaryDocument(const RegionSummaryFigures& figures,
                                  const GlobalSettings& settings);

// ---- Region account head summary
struct RegionHeadEntry {
    QString headId;
    double total = 0;
};
struct RegionAccountRow {
    int rowIndex = 0;
    QString regionLabel; // only on the region's first printed row
    QString headName;
    double total = 0;
};
struct RegionAccountSection {
    Region region;
    std::vector<RegionAccountRow> rows;
    double total = 0;
};
struct RegionAccountFigures {
    std::vector<RegionAccountSection> sections;
    double grandTotal = 0;
};
// Per region code of the vouchers' donors, the heads in the order their first voucher was met,
// each with its vouchers' sum in entry order.
using RegionHeadTotals = std::unordered_map<QString, std::vector<RegionHeadEntry>>;
RegionAccountFigures computeRegionAccountSummary(const std::vector<Region>& regions,
                                                 const std::vector<AccountHead>& heads,
                                                 const RegionHeadTotals& entries);
RegionAccountFigures computeRegionAccountSummary(const std::vector<Region>& regions,
                                                 const std::vector<AccountHead>& heads,
                                                 const std::vector<Donor>& donors,
                                                 const std::vector<Transaction>& vouchers);
PdfDocument regionAccountDocument(const RegionAccountFigures& figures,
                                  const GlobalSettings& settings);

// ---- Account head ledger for a region
// "Alms – North (N)".
QString regionHeadLedgerName(const AccountHead& head, const Region& region);
// `vouchers`: the head's of the region's donors, by date; numbered from 1, then their total.
PdfDocument regionHeadLedgerDocument(const QString& ledgerName, VoucherStream vouchers,
                                     std::shared_ptr<const std::vector<Donor>> donors,
                                     const GlobalSettings& settings);

// ---- Edit log
// The start of a local day as the log writes its times (UTC).
QString logDayStartUtc(const QDate& day);
// The entries written from the first local day to the end of the last.
edit_log::Filter logPeriod(const QDate& first, const QDate& last);
// An entry's time of change in local time: the organisation's date, then HH:mm:ss.
QString logTimeText(const GlobalSettings& settings, const QString& changedAtUtc);
// What an entry names its record by: its label, or else its id.
QString logRecordText(const edit_log::Entry& entry);
// What the first page needs: how many entries the report lists, and the newest entry's number
// (which sizes the number column).
struct EditLogStart {
    qint64 entries = 0;
    qint64 lastNumber = 0;
};
// The next entry of the report, oldest first; nothing after the last.
using LogEntries = std::function<std::optional<edit_log::Entry>()>;
// The body rows are made from the entries as they are painted.
PdfDocument editLogDocument(const EditLogStart& start, LogEntries entries,
                            const GlobalSettings& settings);
