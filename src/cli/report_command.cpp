#include "cli/cli.h"

#include "platform/protected_files.h"
#include "services/blocking_wait.h"
#include "services/report_service.h"

#include <QCoroTask>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace cli {

namespace {

const std::map<QString, ReportKind> kReports = {
    {QStringLiteral("summary-alpha"), ReportKind::SummaryAlpha},
    {QStringLiteral("summary-seq"), ReportKind::SummarySeq},
    {QStringLiteral("ledger-income"), ReportKind::LedgerIncome},
    {QStringLiteral("ledger-expense"), ReportKind::LedgerExpense},
    {QStringLiteral("cashbook-date"), ReportKind::CashBookDate},
    {QStringLiteral("cashbook-manual"), ReportKind::CashBookManual},
    {QStringLiteral("donor"), ReportKind::DonorStatement},
    {QStringLiteral("region-summary"), ReportKind::RegionSummary},
    {QStringLiteral("region-heads"), ReportKind::RegionAccountSummary},
    {QStringLiteral("region-head-ledger"), ReportKind::RegionHeadLedger},
    {QStringLiteral("monthly-overview"), ReportKind::MonthlyOverview},
};

ReportRequest parseRequest(const Invocation& inv) {
    if (inv.positionals().size() != 1)
        throw UsageError("report needs exactly one report name.");
    const auto found = kReports.find(inv.positionals().front());
    if (found == kReports.end())
        throw UsageError(
            QStringLiteral("Unknown report \"%1\".").arg(inv.positionals().front()).toStdString());
    ReportRequest r;
    r.kind = found->second;
    const auto donor = inv.option(QStringLiteral("--donor"));
    const auto region = inv.option(QStringLiteral("--region"));
    const auto head = inv.option(QStringLiteral("--head"));
    if (r.kind == ReportKind::DonorStatement) {
        if (!donor)
            throw UsageError("The donor report needs --donor CODE.");
        bool ok = false;
        r.donorCode = donor->trimmed().toLongLong(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("--donor must be a whole number, not \"%1\".")
                                 .arg(*donor)
                                 .toStdString());
    } else if (donor) {
        throw UsageError("--donor belongs to the donor report only.");
    }
    if (r.kind == ReportKind::RegionHeadLedger) {
        if (!region || !head)
            throw UsageError(
                "The region-head-ledger report needs --region CODE and --head HEAD_ID.");
        r.regionCode = *region;
        r.headId = *head;
    } else if (region || head) {
        throw UsageError("--region and --head belong to the region-head-ledger report only.");
    }
    return r;
}

} // namespace

int runReport(const Invocation& inv) {
    const ReportRequest request = parseRequest(inv);
    const auto out = inv.option(QStringLiteral("-o"));
    if (!out || out->isEmpty())
        throw UsageError("report needs -o FILE.pdf.");
    const GlobalSettings settings = inv.settings();
    auto db = inv.database();
    // Refused before the work: never over the books, their copies or another database.
    ProtectedFiles::checkOutput(*out);
    BuiltReport built;
    try {
        built = blockingWait(ReportService::build(request, db, settings));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Error generating report: ") + e.what());
    }
    if (!built.pdf) {
        std::fprintf(stderr, "No report was written: %s\n",
                     built.whyNone.toLocal8Bit().constData());
        return kFailure;
    }
    built.pdf->saveTo(*out);
    std::printf("%s\n", out->toLocal8Bit().constData());
    return kOk;
}

} // namespace cli
