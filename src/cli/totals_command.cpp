#include "cli/cli.h"

#include "database/app_database.h"
#include "services/period_ledger.h"

#include <cstdio>

namespace cli {

// The same figures the home screen's balance bar shows, from the same loader.
int runTotals(const Invocation& inv)
{
    if (!inv.positionals().isEmpty())
        throw UsageError("totals takes no arguments besides the database and the period.");
    const GlobalSettings settings = inv.settings();
    auto db = inv.database();
    const PeriodLedger ledger =
        db->runSync([settings](Sql& sql) { return loadPeriodLedger(sql, settings); });
    const QString out =
        QStringLiteral("Income: %1\nExpense: %2\nBalance: %3\n")
            .arg(settings.formatCurrency(ledger.income), settings.formatCurrency(ledger.expense),
                 settings.formatCurrency(ledger.balance()));
    std::fputs(out.toUtf8().constData(), stdout);
    return kOk;
}

} // namespace cli
