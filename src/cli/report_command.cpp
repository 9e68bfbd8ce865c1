/*
 * Handles the report command. parseRequest matches the one report name to its definition and finds
 * the kPromptOptions row for that definition's prompt. It requires and reads that row's options
 * into a ReportRequest and refuses any option that belongs only to other rows. runReport then
 * checks the output path, builds the report through ReportService, saves the PDF and logs the
 * receipts the build issued. reportNames builds the help text from the same table, so the options
 * it lists are the ones parsing asks for.
 */
#include "cli/cli.h"

#include "platform/protected_files.h"
#include "services/blocking_wait.h"
#include "services/receipt_report.h"
#include "services/report_service.h"
#include "books/events.h"

#include <QCoroTask>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

namespace {

// The command line's options for each prompt, and how their values fill the request.
struct PromptOptions {
    ReportPrompt prompt;
    std::vector<const char*> names; // every one is needed, unless optional
    const char* needs;              // as the message for a missing option spells them
    // Runs only after the presence check and throws UsageError for a value it cannot use.
    void (*fill)(ReportRequest& request, const Invocation& inv);
    // When true, a report with this prompt runs without its options, so fill must cope with them
    // missing, as the DonorOrAll row does by testing for --donor.
    bool optional = false;
};

QString value(const Invocation& inv, const char* name)
{
    // An absent option reads as an empty string.
    return inv.option(QLatin1String(name)).value_or(QString());
}

void fillDonorCode(ReportRequest& r, const Invocation& inv)
{
    const QString donor = value(inv, "--donor");
    bool ok = false;
    // Surrounding spaces are trimmed. Text that does not parse gives ok false, and zero is refused
    // too, so " 12 " gives 12 while "0" or "abc" is a usage error.
    r.donorCode = donor.trimmed().toLongLong(&ok);
    if (!ok || r.donorCode == 0)
        throw UsageError(QStringLiteral("--donor must be a whole number, not \"%1\".")
                             .arg(donor)
                             .toStdString());
}

// Each prompt has one row here. parseRequest keeps the last row matching a prompt, and
// reportsAsking and reportNames scan every row.
const PromptOptions kPromptOptions[] = {
    {ReportPrompt::DonorCode, {"--donor"}, "--donor CODE", fillDonorCode},
    {ReportPrompt::RegionAndHead,
     {"--region", "--head"},
     "--region CODE and --head HEAD_ID",
     [](ReportRequest& r, const Invocation& inv) {
         r.regionCode = value(inv, "--region");
         r.headId = value(inv, "--head");
     }},
    {ReportPrompt::Voucher,
     {"--voucher"},
     "--voucher ID",
     [](ReportRequest& r, const Invocation& inv) { r.voucherId = value(inv, "--voucher"); }},
    {ReportPrompt::DonorOrAll,
     {"--donor"},
     "--donor CODE",
     [](ReportRequest& r, const Invocation& inv) {
         // Without --donor, donorCode keeps the request's default.
         if (inv.option(QStringLiteral("--donor")))
             fillDonorCode(r, inv);
     },
     true},
};

// "--region and --head".
QString optionNames(const PromptOptions& p)
{
    QStringList names;
    for (const char* n : p.names)
        names << QLatin1String(n);
    return names.join(QStringLiteral(" and "));
}

// The reports that take these options, by name: "donor", or "donor and receipts".
QStringList reportsAsking(const std::vector<const char*>& options)
{
    QStringList names;
    // A row matches only when its names equal the given list in the same order. Since {"--donor"}
    // matches both the DonorCode and DonorOrAll rows, reports of both prompts are named, in
    // reportDefinitions order.
    for (const ReportDefinition& d : reportDefinitions())
        for (const PromptOptions& p : kPromptOptions)
            if (p.prompt == d.prompt &&
                std::equal(p.names.begin(), p.names.end(), options.begin(), options.end(),
                           [](const char* a, const char* b) { return qstrcmp(a, b) == 0; }))
                names << QLatin1String(d.command);
    return names;
}

QString listed(const QStringList& names)
{
    // Zero names give an empty string and one name gives itself. Three names a, b, c give "a, b
    // and c".
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.back();
}

ReportRequest parseRequest(const Invocation& inv)
{
    if (inv.positionals().size() != 1)
        throw UsageError("report needs exactly one report name.");
    const ReportDefinition* definition = reportByCommand(inv.positionals().front());
    if (!definition)
        throw UsageError(
            QStringLiteral("Unknown report \"%1\".").arg(inv.positionals().front()).toStdString());
    ReportRequest r;
    r.kind = definition->kind;
    const PromptOptions* own = nullptr;
    for (const PromptOptions& p : kPromptOptions)
        if (definition->prompt == p.prompt)
            own = &p;
    // Lets the check below skip an option this report's own row also uses. --donor appears in two
    // rows, so a DonorOrAll report must not refuse it as belonging to the DonorCode reports.
    const auto owns = [own](const char* name) {
        return own && std::any_of(own->names.begin(), own->names.end(),
                                  [name](const char* n) { return qstrcmp(n, name) == 0; });
    };
    if (own) {
        const bool all = std::all_of(own->names.begin(), own->names.end(), [&](const char* n) {
            return inv.option(QLatin1String(n)).has_value();
        });
        // An optional row with only some of its options given still reaches fill.
        if (!all && !own->optional)
            throw UsageError(QStringLiteral("The %1 report needs %2.")
                                 .arg(QLatin1String(definition->command), QLatin1String(own->needs))
                                 .toStdString());
        own->fill(r, inv);
    }
    // The first option found that some other row names and this report does not own ends parsing
    // with an error naming every report that takes it.
    for (const PromptOptions& p : kPromptOptions) {
        if (&p == own)
            continue;
        for (const char* n : p.names) {
            if (owns(n) || !inv.option(QLatin1String(n)))
                continue;
            const QStringList owners = reportsAsking(p.names);
            // For the RegionAndHead row the message reads "--region and --head belong to the …
            // report(s) only", with "belong" and the plural following the counts.
            throw UsageError(QStringLiteral("%1 %2 to the %3 report%4 only.")
                                 .arg(optionNames(p),
                                      QLatin1String(p.names.size() == 1 ? "belongs" : "belong"),
                                      listed(owners), QLatin1String(owners.size() == 1 ? "" : "s"))
                                 .toStdString());
        }
    }
    return r;
}

} // namespace

QString reportNames()
{
    // The help names the reports in the order of ReportKind, a line at most kWidth long.
    constexpr qsizetype kWidth = 90;
    // stable_sort keeps reportDefinitions order among definitions of equal kind.
    std::vector<const ReportDefinition*> byKind;
    for (const ReportDefinition& d : reportDefinitions())
        byKind.push_back(&d);
    std::stable_sort(
        byKind.begin(), byKind.end(),
        [](const ReportDefinition* a, const ReportDefinition* b) { return a->kind < b->kind; });
    QString text, line = QStringLiteral("Report names:");
    for (size_t i = 0; i < byKind.size(); ++i) {
        QString item = QLatin1String(byKind[i]->command);
        for (const PromptOptions& p : kPromptOptions)
            if (p.prompt == byKind[i]->prompt)
                item += QString::fromLatin1(p.optional ? " (or only %1)" : " (needs %1)")
                            .arg(optionNames(p));
        // The one report whose PERIOD bounds when entries were written, not voucher dates.
        if (byKind[i]->kind == ReportKind::EditLog)
            item += QStringLiteral(" (entries changed in PERIOD)");
        // Every item but the last ends with a comma; the last ends with a period.
        item += i + 1 < byKind.size() ? QLatin1Char(',') : QLatin1Char('.');
        // Items are packed greedily; an item too long for kWidth still gets a line of its own, and
        // the first line always starts with the "Report names:" heading.
        if (line.size() + 1 + item.size() > kWidth) {
            text += line + QLatin1Char('\n');
            line = item;
        } else {
            line += QLatin1Char(' ') + item;
        }
    }
    return text + line + QLatin1Char('\n');
}

int runReport(const Invocation& inv)
{
    // The request is parsed before -o is checked, so a wrong report name or option is reported
    // first.
    const ReportRequest request = parseRequest(inv);
    const auto out = inv.option(QStringLiteral("-o"));
    if (!out || out->isEmpty())
        throw UsageError("report needs -o FILE.pdf.");
    const GlobalSettings settings = inv.settings();
    auto db = inv.database();
    // Refused before the work: never over the books, their copies or another database.
    ProtectedFiles::checkOutput(*out);
    BuiltReport built;
    // Any std::exception from the build becomes a runtime_error with this prefix, so callers see
    // one error type for every build failure.
    try {
        built = blockingWait(ReportService::build(request, db, settings));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Error generating report: ") + e.what());
    }
    // With no PDF nothing is saved and no receipt is logged; the reason goes to stderr and the
    // command fails.
    if (!built.pdf) {
        std::fprintf(stderr, "No report was written: %s\n",
                     built.whyNone.toLocal8Bit().constData());
        return kFailure;
    }
    built.pdf->saveTo(*out);
    // A receipt written is a receipt issued: the next one of the voucher says "DUPLICATE".
    if (!built.issued.empty())
        books::logRecordEvents(inv.books(), kReceiptIssued, std::move(built.issued),
                               books::Source::command())
            .waitForFinished();
    std::printf("%s\n", out->toLocal8Bit().constData());
    return kOk;
}

} // namespace cli
