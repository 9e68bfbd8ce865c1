#include "cli/cli.h"

#include "database/app_database.h"
#include "services/period_totals.h"

#include <cstdio>

namespace cli {

// The same figures the home screen's balance bar shows, summed by SQLite: no voucher is read.
int runTotals(const Invocation& inv)
{
    if (!inv.positionals().isEmpty())
        throw UsageError("totals takes no arguments besides the database and the period.");
    const GlobalSettings settings = inv.settings();
    auto db = inv.database();
    const PeriodTotals totals =
        db->runSync([settings](Sql& sql) { return loadPeriodTotals(sql, settings); });
    const QString out =
        QStringLiteral("Income: %1\nExpense: %2\nBalance: %3\n")
            .arg(settings.formatCurrency(totals.income), settings.formatCurrency(totals.expense),
                 settings.formatCurrency(totals.balance()));
    std::fputs(out.toUtf8().constData(), stdout);
    return kOk;
}

} // namespace cli
