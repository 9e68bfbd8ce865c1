/*
 * Handles the donations-csv command. It takes no names and requires a non-empty -o file. It
 * refuses a protected output path before any query runs, then builds the donation groups from the
 * database with the global settings, writes them durably as CSV and prints the path.
 */
#include "cli/cli.h"

#include "database/app_database.h"
#include "platform/durable_files.h"
#include "platform/protected_files.h"
#include "services/receipt_report.h"
#include "services/report_builders.h"

#include <cstdio>

namespace cli {

int runDonationsCsv(const Invocation& inv)
{
    if (!inv.positionals().isEmpty())
        throw UsageError("donations-csv takes no names, only its options.");
    const auto out = inv.option(QStringLiteral("-o"));
    if (!out || out->isEmpty())
        throw UsageError("donations-csv needs -o FILE.csv.");
    const GlobalSettings settings = inv.settings();
    auto db = inv.database();
    ProtectedFiles::checkOutput(*out);
    const auto groups = report_builders::donationGroupsOf(*db, settings).result();
    writeFileDurably(*out, donationsCsv(groups));
    std::printf("%s\n", out->toLocal8Bit().constData());
    return kOk;
}

} // namespace cli
