#include "services/period_totals.h"

#include "database/sql.h"
#include "providers/global_settings.h"


QString periodTotalsQuery()
{
    // The ORDER BY keeps the subquery from being flattened, so total() sees the vouchers in the
    // loader's order. Each voucher's kind is settled before the sort, so the sort carries only the
    // amount and a flag; a head that is gone reads as NULL and counts as income.
    return QStringLiteral(
        "SELECT total(CASE WHEN income THEN amount END), total(CASE WHEN income THEN NULL ELSE amount END) "
        "FROM (SELECT t.amount AS amount, (h.category IS NULL OR h.category = 'Income') AS income "
        "FROM transactions AS t LEFT JOIN account_heads AS h ON h.id = t.head_id "
        "WHERE t.transaction_date >= ? AND t.transaction_date <= ? "
        "ORDER BY t.transaction_date DESC, t.rowid DESC)");
}

PeriodTotals sumPeriodTotals(Sql& sql, const QString& startText, const QString& endText)
{
    static const QString query = periodTotalsQuery();
    // SQLite's own page cache: the books are read, never mapped, and a larger cache would cost
    // more in fresh memory for every page read than it saves; a long period's sort spills to
    // temporary files as the sqlite3 tool's does.
    PeriodTotals totals;
    sql.forEachRow(query, {startText, endText}, [&totals](const SqlRow& r) {
        totals.income = r.real(0);
        totals.expense = r.real(1);
    });
    return totals;
}

PeriodTotals loadPeriodTotals(Sql& sql, const GlobalSettings& settings)
{
    return sumPeriodTotals(sql, settings.periodStartText(), settings.periodEndText());
}
