/*
 * Test helpers that each add one row through the companion record its table's insert factory
 * builds, naming rows after their code, plus a row counter and a file reader.
 */
#include "ledger_fixture.h"

#include <QFile>

namespace ledger_fixture {

void addHead(Sql& sql, const QString& id, const QString& name, const QString& category) {
    sql.insert(AccountHeadsCompanion::insert(id, name, category));
}

void addRegion(Sql& sql, const QString& id, const QString& code) {
    sql.insert(RegionsCompanion::insert(id, QStringLiteral("Region ") + code, code));
}

void addRelationship(Sql& sql, const QString& id, const QString& code) {
    sql.insert(RelationshipsCompanion::insert(id, code, QStringLiteral("Relation ") + code));
}

void addDonor(Sql& sql, const QString& id, qint64 code, std::optional<QString> regionCode) {
    DonorsCompanion c = DonorsCompanion::insert(id, code, QStringLiteral("Donor %1").arg(code));
    // Without a region code the slot stays as the factory left it.
    if (regionCode)
        c.regionCode = regionCode;
    sql.insert(c);
}

void addMember(Sql& sql, const QString& id, const QString& donorId, qint64 code) {
    sql.insert(
        DonorFamiliesCompanion::insert(id, donorId, code, QStringLiteral("Member %1").arg(code)));
}

void addVoucher(Sql& sql, const QString& id, const QString& headId, const QString& date,
                std::optional<QString> memberId, double amount) {
    // The voucher number is the id itself.
    TransactionsCompanion c = TransactionsCompanion::insert(id, headId, amount, date, id);
    if (memberId)
        c.memberId = memberId;
    sql.insert(c);
}

qint64 count(Sql& sql, const char* table) {
    // Gives -1 when the query returns no value, a number no real count takes.
    return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
        .value_or(-1);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace ledger_fixture
