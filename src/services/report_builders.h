#pragma once

#include "database/sql_value.h"
#include "services/monthly_overview.h"
#include "services/receipt_report.h"
#include "services/report_definitions.h"
#include "services/report_figures.h"

#include <QFuture>
#include <map>
#include <utility>
#include <vector>

class Sql;
class AppDatabase;

// The builders named by the table of reports (report_definitions.cpp): each reads what its
// report needs in one job on the database's worker, then computes, lays out and paints off the
// UI thread.
namespace report_builders {

// Every query by which a report reads the vouchers or the sums of a period, named by the reports
// that run it; the first two parameters are the period's first and last date text.
struct PeriodQuery {
    QString reports; // "summary-alpha, summary-seq"
    QString text;
};
std::vector<PeriodQuery> periodQueries();

// The sums the reports without vouchers print, read by SQL aggregates on the worker; the first
// two arguments are the period's first and last date text. Each group's vouchers are added in
// entry order, so that the sums equal those of the vouchers added one by one, to the last bit.
HeadTotals sumByHead(Sql& sql, const std::vector<SqlValue>& args);
std::vector<MonthSum> sumByMonth(Sql& sql, const std::vector<SqlValue>& args);
std::map<QString, double> sumByRegion(Sql& sql, const std::vector<SqlValue>& args);
RegionHeadTotals sumByRegionAndHead(Sql& sql, const std::vector<SqlValue>& args);

// The reports that come in two forms, the flag choosing: alphabetical or in sequence, income or
// expense, manual ledger order or date order.
QCoro::Task<BuiltReport> summary(ReportJob job, bool alphabetical);
QCoro::Task<BuiltReport> ledger(ReportJob job, bool income);
QCoro::Task<BuiltReport> cashBook(ReportJob job, bool manual);
// One of them with its flag set, as a row of the table of reports names its builder.
template <QCoro::Task<BuiltReport> (*Build)(ReportJob, bool), bool Flag>
QCoro::Task<BuiltReport> withFlag(ReportJob job)
{
    return Build(std::move(job), Flag);
}

QCoro::Task<BuiltReport> donorStatement(ReportJob job);
QCoro::Task<BuiltReport> regionSummary(ReportJob job);
QCoro::Task<BuiltReport> regionAccountSummary(ReportJob job);
QCoro::Task<BuiltReport> regionHeadLedger(ReportJob job);
QCoro::Task<BuiltReport> monthlyOverview(ReportJob job);
QCoro::Task<BuiltReport> editLog(ReportJob job);
QCoro::Task<BuiltReport> receipt(ReportJob job);
QCoro::Task<BuiltReport> receipts(ReportJob job);
QCoro::Task<BuiltReport> donationStatements(ReportJob job);

// The period's income vouchers linked to a donor, summed by donor and mode (the donations list).
std::vector<DonationGroup> donationGroups(Sql& sql, const GlobalSettings& s);
// The same, read on the database's worker.
QFuture<std::vector<DonationGroup>> donationGroupsOf(AppDatabase& db, GlobalSettings s);

} // namespace report_builders
