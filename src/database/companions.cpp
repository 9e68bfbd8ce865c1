#include "database/companions.h"

#include "database/errors.h"

#include <QStringList>

namespace {

template <class T>
SlotInfo slot(const char* field, const char* column, bool required, const Slot<T>& s)
{
    return {field, column, false, required, s.has_value(), s ? SqlValue(*s) : SqlValue(nullptr)};
}

template <class T>
SlotInfo slot(const char* field, const char* column, const NullableSlot<T>& s)
{
    SqlValue v = nullptr;
    if (s && *s)
        v = SqlValue(**s);
    return {field, column, true, false, s.has_value(), v};
}

SlotInfo rowidSlot(const Slot<qint64>& s) { return slot("rowid", "rowid", false, s); }

} // namespace

void validateChange(const char* typeName, const std::vector<SlotInfo>& slotInfos, bool forInsert)
{
    QString problems;
    for (const SlotInfo& s : slotInfos) {
        if (forInsert && s.requiredOnInsert && !s.present) {
            problems += QStringLiteral("• %1: This value was required, but isn't present\n").arg(QString::fromLatin1(s.field));
        } else if (s.present && !s.nullable && std::holds_alternative<std::nullptr_t>(s.value)) {
            problems += QStringLiteral("• %1: This column is not nullable and doesn't have a default value. "
                                       "Null fields thus can't be inserted.\n")
                            .arg(QString::fromLatin1(s.field));
        }
    }
    if (!problems.isEmpty())
        throw InvalidDataError(QStringLiteral("Sorry, ") + changeText(typeName, slotInfos)
                               + QStringLiteral(" cannot be used for that because: \n") + problems);
}

QString changeText(const char* typeName, const std::vector<SlotInfo>& slotInfos)
{
    QStringList parts;
    for (const SlotInfo& s : slotInfos) {
        const QString value = s.present ? QStringLiteral("Value(%1)").arg(sqlValueText(s.value))
                                        : QStringLiteral("Value.absent()");
        parts << QString::fromLatin1(s.field) + QStringLiteral(": ") + value;
    }
    return QString::fromLatin1(typeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

AccountHeadsCompanion AccountHeadsCompanion::insert(const QString& id, const QString& headName,
                                                    const QString& category, Slot<qint64> sequence)
{
    return {id, headName, category, sequence, std::nullopt};
}
std::vector<SlotInfo> AccountHeadsCompanion::slotList() const
{
    return {slot("id", "id", true, id), slot("headName", "head_name", true, headName),
            slot("category", "category", true, category), slot("sequence", "sequence", false, sequence),
            rowidSlot(rowid)};
}

RegionsCompanion RegionsCompanion::insert(const QString& id, const QString& regionName, const QString& regionCode)
{
    return {id, regionName, regionCode, std::nullopt};
}
std::vector<SlotInfo> RegionsCompanion::slotList() const
{
    return {slot("id", "id", true, id), slot("regionName", "region_name", true, regionName),
            slot("regionCode", "region_code", true, regionCode), rowidSlot(rowid)};
}

RelationshipsCompanion RelationshipsCompanion::insert(const QString& id, const QString& relationCode,
                                                      const QString& relation)
{
    return {id, relationCode, relation, std::nullopt};
}
std::vector<SlotInfo> RelationshipsCompanion::slotList() const
{
    return {slot("id", "id", true, id), slot("relationCode", "relation_code", true, relationCode),
            slot("relation", "relation", true, relation), rowidSlot(rowid)};
}

DonorsCompanion DonorsCompanion::insert(const QString& id, qint64 donorCode, const QString& donorName)
{
    DonorsCompanion c;
    c.id = id;
    c.donorCode = donorCode;
    c.donorName = donorName;
    return c;
}
std::vector<SlotInfo> DonorsCompanion::slotList() const
{
    return {slot("id", "id", true, id),
            slot("donorCode", "donor_code", true, donorCode),
            slot("donorName", "donor_name", true, donorName),
            slot("donorFamilyName", "donor_family_name", donorFamilyName),
            slot("phoneNumber", "phone_number", phoneNumber),
            slot("email", "email", email),
            slot("address", "address", address),
            slot("regionCode", "region_code", regionCode),
            slot("familyPhotoPath", "family_photo_path", familyPhotoPath),
            rowidSlot(rowid)};
}

DonorFamiliesCompanion DonorFamiliesCompanion::insert(const QString& id, const QString& donorId,
                                                      qint64 familyMemberCode, const QString& familyMemberName)
{
    DonorFamiliesCompanion c;
    c.id = id;
    c.donorId = donorId;
    c.familyMemberCode = familyMemberCode;
    c.familyMemberName = familyMemberName;
    return c;
}
std::vector<SlotInfo> DonorFamiliesCompanion::slotList() const
{
    return {slot("id", "id", true, id),
            slot("donorId", "donor_id", true, donorId),
            slot("familyMemberCode", "family_member_code", true, familyMemberCode),
            slot("familyMemberName", "family_member_name", true, familyMemberName),
            slot("dateOfBirth", "date_of_birth", dateOfBirth),
            slot("phoneNumber", "phone_number", phoneNumber),
            slot("relationCode", "relation_code", relationCode),
            rowidSlot(rowid)};
}

TransactionsCompanion TransactionsCompanion::insert(const QString& id, const QString& headId, double amount,
                                                    const QString& transactionDate, const QString& voucherNo)
{
    TransactionsCompanion c;
    c.id = id;
    c.headId = headId;
    c.amount = amount;
    c.transactionDate = transactionDate;
    c.voucherNo = voucherNo;
    return c;
}
std::vector<SlotInfo> TransactionsCompanion::slotList() const
{
    return {slot("id", "id", true, id),
            slot("headId", "head_id", true, headId),
            slot("amount", "amount", true, amount),
            slot("transactionDate", "transaction_date", true, transactionDate),
            slot("voucherNo", "voucher_no", true, voucherNo),
            slot("memberId", "member_id", memberId),
            slot("description", "description", description),
            slot("remarks", "remarks", remarks),
            slot("preDigitizationRef", "pre_digitization_ref", preDigitizationRef),
            rowidSlot(rowid)};
}
