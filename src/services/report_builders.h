#pragma once

#include "services/report_definitions.h"

// The builders named by the table of reports (report_definitions.cpp): each reads what its
// report needs in one job on the database's worker, then computes, lays out and paints off the
// UI thread.
namespace report_builders {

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

} // namespace report_builders
