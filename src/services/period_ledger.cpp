#include "services/period_ledger.h"

#include "database/sql.h"
#include "providers/global_settings.h"

#include <QStringList>

namespace {

// Re-points each row's donor into this ledger's own donor list (after a copy).
void relinkDonors(PeriodLedger& ledger, const PeriodLedger& from)
{
    if (from.donors.empty())
        return;
    const Donor* base = from.donors.data();
    for (VoucherView& v : ledger.rows) {
        if (v.donor)
            v.donor = ledger.donors.data() + (v.donor - base);
    }
}

} // namespace

PeriodLedger::PeriodLedger(const PeriodLedger& other)
    : heads(other.heads)
    , donors(other.donors)
    , rows(other.rows)
    , income(other.income)
    , expense(other.expense)
{
    relinkDonors(*this, other);
}

PeriodLedger& PeriodLedger::operator=(const PeriodLedger& other)
{
    if (this != &other) {
        PeriodLedger copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QString computedDescription(const Transaction& tx, const Donor* donor)
{
    const QString desc = tx.description.value_or(QString());
    if (!tx.memberId || !donor)
        return desc;
    QStringList parts;
    if (!desc.isEmpty())
        parts << desc;
    parts << donor->donorName;
    if (donor->donorFamilyName && !donor->donorFamilyName->isEmpty())
        parts << *donor->donorFamilyName;
    parts << QStringLiteral("(%1)").arg(donor->donorCode);
    return parts.join(QLatin1Char(' '));
}

std::vector<Transaction> selectPeriodVouchers(Sql& sql, const QString& startText, const QString& endText)
{
    return sql.select<Transaction>(QStringLiteral("WHERE transaction_date >= ? AND transaction_date <= ? "
                                                  "ORDER BY transaction_date DESC, rowid DESC"),
                                   {startText, endText});
}

PeriodLedger loadPeriodLedger(Sql& sql, const GlobalSettings& settings)
{
    PeriodLedger ledger;
    ledger.heads = sql.select<AccountHead>();
    const std::vector<Transaction> vouchers = selectPeriodVouchers(sql, settings.periodStartText(), settings.periodEndText());
    ledger.donors = sql.select<Donor>();

    // First match wins, as a scan of the lists in load order would find.
    QHash<QString, const AccountHead*> headById;
    headById.reserve(qsizetype(ledger.heads.size()));
    for (const AccountHead& h : ledger.heads)
        if (!headById.contains(h.id))
            headById.insert(h.id, &h);
    QHash<QString, const Donor*> donorById;
    donorById.reserve(qsizetype(ledger.donors.size()));
    for (const Donor& d : ledger.donors)
        if (!donorById.contains(d.id))
            donorById.insert(d.id, &d);

    const AccountHead placeholder = AccountHead::placeholder();
    ledger.rows.reserve(vouchers.size());
    for (const Transaction& tx : vouchers) {
        const AccountHead* head = headById.value(tx.headId, nullptr);
        const Donor* donor = tx.memberId ? donorById.value(*tx.memberId, nullptr) : nullptr;
        const AccountHead& h = head ? *head : placeholder;
        if (h.category == QLatin1String("Income"))
            ledger.income += tx.amount;
        else
            ledger.expense += tx.amount;
        ledger.rows.push_back({tx, h, computedDescription(tx, donor), donor});
    }
    return ledger;
}
