#include "books/queries.h"

#include "database/sql.h"

namespace books::queries {

std::vector<AccountHead> headsForRegister(Sql& sql)
{
    return sql.select<AccountHead>(
        QStringLiteral("ORDER BY category ASC, sequence ASC, head_name ASC"));
}

std::vector<CodeEntry> codeList(Sql& sql, CodeList list)
{
    std::vector<CodeEntry> entries;
    if (list == CodeList::Regions) {
        for (Region& r : sql.select<Region>(QStringLiteral("ORDER BY region_code ASC")))
            entries.push_back({std::move(r.id), std::move(r.regionCode), std::move(r.regionName)});
    } else {
        for (Relationship& r :
             sql.select<Relationship>(QStringLiteral("ORDER BY relation_code ASC")))
            entries.push_back({std::move(r.id), std::move(r.relationCode), std::move(r.relation)});
    }
    return entries;
}

std::vector<Donor> donors(Sql& sql)
{
    return sql.select<Donor>();
}

std::optional<Donor> donorByCode(Sql& sql, qint64 code)
{
    return sql.selectOne<Donor>(QStringLiteral("WHERE donor_code = ?"), {SqlValue(code)});
}

DonorRegister donorRegister(Sql& sql)
{
    DonorRegister out;
    sql.forEachRow(
        QStringLiteral("SELECT donor_id, family_member_name FROM donor_families ORDER BY rowid"),
        {}, [&](const SqlRow& r) {
            out.members.push_back({r.text(0), r.text(1)});
        });
    out.donors = sql.select<Donor>(QStringLiteral("ORDER BY donor_code ASC"));
    return out;
}

DonorForm donorForm(Sql& sql, const QString& donorId)
{
    DonorForm d;
    d.regions = sql.select<Region>();
    d.relationships = sql.select<Relationship>();
    for (DonorFamily& m : sql.select<DonorFamily>(QStringLiteral("ORDER BY rowid"))) {
        if (m.donorId == donorId)
            d.members.push_back(std::move(m));
        else
            d.codesOfOthers.insert(m.familyMemberCode);
    }
    return d;
}

RegionHeadChoices regionHeadChoices(Sql& sql)
{
    return {sql.select<Region>(QStringLiteral("ORDER BY region_name ASC")),
            sql.select<AccountHead>(), sql.select<Donor>(),
            sql.select<Transaction>(QStringLiteral("WHERE member_id IS NOT NULL"))};
}

std::optional<VoucherWithDonor> voucherWithDonor(Sql& sql, const QString& id)
{
    auto voucher = sql.selectOne<Transaction>(QStringLiteral("WHERE id = ?"), {id});
    if (!voucher)
        return std::nullopt;
    std::optional<Donor> donor;
    if (voucher->memberId)
        donor = sql.selectOne<Donor>(QStringLiteral("WHERE id = ?"), {*voucher->memberId});
    return VoucherWithDonor{*voucher, donor};
}

namespace {

std::optional<QString> firstText(Sql& sql, const QString& query, const std::vector<SqlValue>& args)
{
    std::optional<QString> out;
    sql.forEachRow(query, args, [&](const SqlRow& r) {
        if (!out)
            out = r.text(0);
    });
    return out;
}

} // namespace

std::optional<QString> lastVoucherNo(Sql& sql, const QString& category)
{
    if (category.isEmpty())
        return firstText(
            sql, QStringLiteral("SELECT voucher_no FROM transactions ORDER BY rowid DESC LIMIT 1"),
            {});
    return firstText(sql,
                     QStringLiteral("SELECT t.voucher_no FROM transactions t JOIN account_heads h "
                                    "ON h.id = t.head_id WHERE h.category = ? "
                                    "ORDER BY t.rowid DESC LIMIT 1"),
                     {category});
}

QString voucherNoTakenQuery()
{
    return QStringLiteral("SELECT t.transaction_date FROM transactions t "
                          "JOIN account_heads h ON h.id = t.head_id "
                          "WHERE t.voucher_no = ? AND h.category = ? AND t.id <> ? "
                          "ORDER BY t.rowid LIMIT 1");
}

std::optional<QString> voucherNoTaken(Sql& sql, const QString& voucherNo, const QString& category,
                                      const QString& exceptId)
{
    return firstText(sql, voucherNoTakenQuery(), {voucherNo, category, exceptId});
}

} // namespace books::queries
