// The shared rules of the reports, and the road from a request to its builder and on to the
// share-or-save facility.
#include "services/report_service.h"

#include "platform/clock.h"
#include "services/pdf_helper.h"
#include "services/receipt_report.h"

#include <QCoroFuture>

#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

QString today()
{
    return Clock::current().today().toString(QStringLiteral("yyyyMMdd"));
}

// The part of the file name that tells one answer to the prompt from another.
QString promptTag(ReportPrompt prompt, const ReportRequest& r)
{
    switch (prompt) {
    case ReportPrompt::None:
        return {};
    case ReportPrompt::DonorCode:
        return QString::number(r.donorCode) + QLatin1Char('_');
    case ReportPrompt::RegionAndHead:
        return r.regionCode + QLatin1Char('_');
    case ReportPrompt::Voucher:
        return r.voucherId + QLatin1Char('_');
    case ReportPrompt::DonorOrAll:
        return r.donorCode ? QString::number(r.donorCode) + QLatin1Char('_') : QString();
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- shared rules

QString ReportService::_fmt(const GlobalSettings& settings, double amount)
{
    // A total that overflowed would print as "inf": a wrong figure in the books, so the report
    // stops instead.
    if (!std::isfinite(amount))
        throw std::runtime_error(
            "An amount or total of the report is too large to print; check the amounts of the "
            "vouchers.");
    return settings.formatAmount(amount);
}

QString ReportService::_periodLabel(const GlobalSettings& s)
{
    return QStringLiteral("Period: ") + s.formatDateTime(s.periodStart) + QStringLiteral(" to ") +
           s.formatDateTime(s.periodEnd);
}

QString ReportService::_computedDesc(const Transaction& v, const std::vector<Donor>& donors)
{
    return _computedDesc(v, donorsById(donors));
}

QString ReportService::_computedDesc(const Transaction& v,
                                     const QHash<QString, const Donor*>& donors)
{
    QStringList parts;
    if (v.description && !v.description->isEmpty())
        parts << *v.description;
    if (v.memberId) {
        const auto it = donors.constFind(*v.memberId);
        if (it != donors.cend()) {
            const Donor& d = **it;
            parts << d.donorName;
            if (d.donorFamilyName && !d.donorFamilyName->isEmpty())
                parts << *d.donorFamilyName;
            parts << QStringLiteral("(") + QString::number(d.donorCode) + QLatin1Char(')');
        }
    }
    return parts.isEmpty() ? QStringLiteral("(No description)") : parts.join(QLatin1Char(' '));
}

QString ReportService::periodCondition()
{
    return QStringLiteral("WHERE transaction_date >= ? AND transaction_date <= ?");
}

std::vector<SqlValue> ReportService::periodArgs(const GlobalSettings& s)
{
    return {s.periodStartText(), s.periodEndText()};
}

QHash<QString, const Donor*> donorsById(const std::vector<Donor>& donors)
{
    QHash<QString, const Donor*> index;
    index.reserve(qsizetype(donors.size()));
    for (const auto& d : donors)
        if (!index.contains(d.id))
            index.insert(d.id, &d);
    return index;
}

QHash<QString, const AccountHead*> headsById(const std::vector<AccountHead>& heads)
{
    QHash<QString, const AccountHead*> index;
    index.reserve(qsizetype(heads.size()));
    for (const auto& h : heads)
        if (!index.contains(h.id))
            index.insert(h.id, &h);
    return index;
}

QString ReportService::reportName(const ReportRequest& r)
{
    const ReportDefinition& d = reportDefinition(r.kind);
    return QLatin1String(d.filePrefix) + QLatin1Char('_') + promptTag(d.prompt, r) + today();
}

QCoro::Task<BuiltReport> ReportService::build(ReportRequest r, std::shared_ptr<AppDatabase> db,
                                              GlobalSettings s)
{
    // The fonts load while the builder starts on its first read; its layout waits for them.
    loadFontsMeanwhile();
    // However the build ends, the loading thread is done with when it does.
    struct FontsAwaited {
        ~FontsAwaited()
        {
            try {
                waitForFonts();
            } catch (...) { // the build's own outcome is what the caller needs
            }
        }
    } fontsAwaited;
    const ReportDefinition& definition = reportDefinition(r.kind);
    auto task = definition.build(ReportJob{&definition, std::move(r), std::move(db), std::move(s)});
    BuiltReport built = co_await std::move(task);
    co_return built;
}

QCoro::Task<bool> ReportService::generate(ReportRequest r, std::shared_ptr<AppDatabase> db,
                                          GlobalSettings s, books::Books* issuer)
{
    auto task = build(r, std::move(db), std::move(s));
    BuiltReport built = co_await std::move(task);
    if (!built.pdf)
        co_return false;
    auto handing = handOff(std::move(built), std::move(r), issuer);
    co_await std::move(handing);
    co_return true;
}

QCoro::Task<> ReportService::handOff(BuiltReport built, ReportRequest r, books::Books* issuer)
{
    // Issued once it is shown for printing or saving: a receipt shown again is a duplicate.
    if (issuer && !built.issued.empty()) {
        auto logging = books::logRecordEvents(*issuer, kReceiptIssued, std::move(built.issued),
                                              books::Source{QStringLiteral("the reports")});
        co_await logging;
    }
    auto saving = PdfHelper::savePdf(*built.pdf, reportName(r));
    co_await std::move(saving);
}
