#pragma once

#include "database/sql_value.h"
#include "services/monthly_overview.h"
#include "services/report_definitions.h"
#include "services/report_figures.h"

#include <map>
#include <vector>

class Sql;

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

QCoro::Task<BuiltReport> summaryAlphabetical(ReportJob job);
QCoro::Task<BuiltReport> summaryInSequence(ReportJob job);
QCoro::Task<BuiltReport> incomeLedger(ReportJob job);
QCoro::Task<BuiltReport> expenseLedger(ReportJob job);
QCoro::Task<BuiltReport> cashBookByDate(ReportJob job);
QCoro::Task<BuiltReport> cashBookByManualLedger(ReportJob job);
QCoro::Task<BuiltReport> donorStatement(ReportJob job);
QCoro::Task<BuiltReport> regionSummary(ReportJob job);
QCoro::Task<BuiltReport> regionAccountSummary(ReportJob job);
QCoro::Task<BuiltReport> regionHeadLedger(ReportJob job);
QCoro::Task<BuiltReport> monthlyOverview(ReportJob job);
QCoro::Task<BuiltReport> editLog(ReportJob job);

} // namespace report_builders
