// The table of reports: a new report is one row here plus its builder (report_builders.cpp).
#include "services/report_definitions.h"

#include "services/report_builders.h"

#include <algorithm>
#include <stdexcept>

namespace {

using enum ReportIcon;
using enum ReportPrompt;
using enum PageOrientation;
namespace rb = report_builders;

// clang-format off
const ReportDefinition kReports[] = {
    // kind                              command               file prefix           tile label                                     tile name
    //     icon            prompt         paper      builder
    {ReportKind::SummaryAlpha,         "summary-alpha",      "Summary_Alpha",      "Summary of Accounts (Alphabetical)",          "summaryAlphaButton",
         SortByAlphabet, None,          Portrait,  rb::withFlag<rb::summary, true>},
    {ReportKind::SummarySeq,           "summary-seq",        "Summary_Seq",        "Summary of Accounts (Sequence)",              "summarySeqButton",
         NumberedList,   None,          Portrait,  rb::withFlag<rb::summary, false>},
    {ReportKind::CashBookDate,         "cashbook-date",      "CashBook_DateOrder", "Cash Book – Date Order",                      "cashBookDateButton",
         Calendar,       None,          Landscape, rb::withFlag<rb::cashBook, false>},
    {ReportKind::CashBookManual,       "cashbook-manual",    "CashBook_ManualOrder", "Cash Book – Manual Ledger Order",           "cashBookManualButton",
         OpenBook,       None,          Landscape, rb::withFlag<rb::cashBook, true>},
    {ReportKind::LedgerIncome,         "ledger-income",      "Ledger_Income",      "Ledger – Income",                             "ledgerIncomeButton",
         TrendUp,        None,          Portrait,  rb::withFlag<rb::ledger, true>},
    {ReportKind::LedgerExpense,        "ledger-expense",     "Ledger_Expense",     "Ledger – Expense",                            "ledgerExpenseButton",
         TrendDown,      None,          Portrait,  rb::withFlag<rb::ledger, false>},
    {ReportKind::DonorStatement,       "donor",              "DonorStatement",     "Donor / Member Statement",                    "donorStatementButton",
         Person,         DonorCode,     Portrait,  rb::donorStatement},
    {ReportKind::RegionSummary,        "region-summary",     "RegionSummary",      "Region Summary",                              "regionSummaryButton",
         Map,            None,          Portrait,  rb::regionSummary},
    {ReportKind::RegionAccountSummary, "region-heads",       "RegionAcctSummary",  "Region Account Head Summary",                 "regionAccountSummaryButton",
         Tree,           None,          Portrait,  rb::regionAccountSummary},
    {ReportKind::RegionHeadLedger,     "region-head-ledger", "RegionHeadLedger",   "Account Head Ledger for a Region",            "regionHeadLedgerButton",
         FilterList,     RegionAndHead, Portrait,  rb::regionHeadLedger},
    {ReportKind::MonthlyOverview,      "monthly-overview",   "MonthlyOverview",    "Monthly Overview",                            "monthlyOverviewButton",
         BarChart,       None,          Landscape, rb::monthlyOverview},
    {ReportKind::EditLog,              "edit-log",           "EditLog",            "Edit Log",                                    "editLogButton",
         ClockFace,      None,          Landscape, rb::editLog},
    {ReportKind::Receipts,             "receipts",           "Receipts",           "Receipts",                                    "receiptsButton",
         NumberedList,   DonorOrAll,    Portrait,  rb::receipts},
    {ReportKind::DonationStatements,   "donation-statements", "DonationStatements", "Annual Donation Statement",                  "donationStatementsButton",
         Person,         DonorOrAll,    Portrait,  rb::donationStatements},
    {ReportKind::Receipt,              "receipt",            "Receipt",            "Receipt",                                     "receiptButton",
         NumberedList,   Voucher,       Portrait,  rb::receipt},
};
// clang-format on

} // namespace

// Gives the rows in the table's order, which is the order of the Reports screen's tiles; this
// differs from the order of ReportKind, where the ledgers come before the cash books. The span
// views a static array, so it stays valid for the whole run.
std::span<const ReportDefinition> reportDefinitions()
{
    // The array converts to a span of its own length, so adding a row needs no count changed
    // anywhere.
    return kReports;
}

// Every ReportKind needs a row in kReports: a kind without one throws instead of giving a
// reference to nothing. The reference points into static storage and never dangles.
const ReportDefinition& reportDefinition(ReportKind kind)
{
    // A linear scan over the fifteen rows; find_if stops at the first match, so if two rows shared
    // a kind, the later one could never be reached.
    const auto* found = std::find_if(std::begin(kReports), std::end(kReports),
                                     [kind](const ReportDefinition& d) { return d.kind == kind; });
    // Reaching the end means the table and the enum have drifted apart, a programming error rather
    // than bad input, hence std::logic_error.
    if (found == std::end(kReports))
        throw std::logic_error("A report kind has no row in the table of reports.");
    return *found;
}

// Looks a command-line name up against each row's command text. The match is exact and
// case-sensitive, so "Summary-Alpha" or "summary-alpha " finds nothing.
const ReportDefinition* reportByCommand(const QString& command)
{
    const auto* found =
        std::find_if(std::begin(kReports), std::end(kReports), [&](const ReportDefinition& d) {
            // d.command is viewed as Latin-1 without copying; every command shown is plain ASCII,
            // so this view compares equal to the QString the user typed.
            return command == QLatin1String(d.command);
        });
    // Gives nullptr for an unknown name rather than throwing, because a wrong command is user
    // input; callers must check before dereferencing.
    return found == std::end(kReports) ? nullptr : found;
}
