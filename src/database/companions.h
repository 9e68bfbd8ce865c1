#pragma once

#include "database/sql_value.h"
#include "database/tables.h"

#include <QString>
#include <optional>
#include <tuple>
#include <vector>

// Change records: one optional slot per column, plus a trailing rowid slot we never fill.
// A NOT NULL column's slot is std::optional<T> (absent / present). A nullable column's slot is
// std::optional<std::optional<T>>: absent, present with a value, or present null (writes NULL).
// Only present slots are written. The insert() factories take exactly the slots an insert must
// supply; the plain form (aggregate initialisation) starts with every slot absent. Each type
// lists its slots in column order (fields()); their view for the query layer, their text form and
// their checks are one template over the table description.

template <class T> using Slot = std::optional<T>;
template <class T> using NullableSlot = std::optional<std::optional<T>>;

// Present-null for a nullable slot: `c.email = null<QString>();`
template <class T> constexpr NullableSlot<T> null()
{
    return NullableSlot<T>(std::in_place, std::nullopt);
}

// A nullable slot present with `v`, which may be null.
template <class T> NullableSlot<T> slotOf(const std::optional<T>& v)
{
    return NullableSlot<T>(std::in_place, v);
}

// One slot as the query layer sees it.
struct SlotInfo {
    const char* field;  // row field name, e.g. "headName"
    const char* column; // SQL column name, e.g. "head_name"
    bool nullable;
    bool requiredOnInsert;
    bool present;
    SqlValue value; // nullptr for absent and for present-null
};

// Checks a change record before it is written; throws InvalidDataError with the
// user-facing text that lists every offending field.
void validateChange(const char* typeName, const std::vector<SlotInfo>& slotInfos, bool forInsert);
QString changeText(const char* typeName, const std::vector<SlotInfo>& slotInfos);

template <class Change> std::vector<SlotInfo> slotInfos(const Change& change);

#define QUENVALE_CHANGE_TYPE(Type)                                                                 \
    Slot<qint64> rowid;                                                                            \
    static constexpr const char* typeName = #Type;                                                 \
    std::vector<SlotInfo> slotList() const                                                         \
    {                                                                                              \
        return slotInfos(*this);                                                                   \
    }                                                                                              \
    QString toString() const                                                                       \
    {                                                                                              \
        return changeText(typeName, slotList());                                                   \
    }

struct AccountHeadsCompanion {
    Slot<QString> id;
    Slot<QString> headName;
    Slot<QString> category;
    Slot<qint64> sequence;
    QUENVALE_CHANGE_TYPE(AccountHeadsCompanion)

    static constexpr const tables::Table& table = tables::accountHeads;
    static constexpr auto fields()
    {
        return std::tuple{&AccountHeadsCompanion::id, &AccountHeadsCompanion::headName,
                          &AccountHeadsCompanion::category, &AccountHeadsCompanion::sequence};
    }
    static AccountHeadsCompanion insert(const QString& id, const QString& headName,
                                        const QString& category,
                                        Slot<qint64> sequence = std::nullopt)
    {
        return {id, headName, category, sequence};
    }
};

struct RegionsCompanion {
    Slot<QString> id;
    Slot<QString> regionName;
    Slot<QString> regionCode;
    QUENVALE_CHANGE_TYPE(RegionsCompanion)

    static constexpr const tables::Table& table = tables::regions;
    static constexpr auto fields()
    {
        return std::tuple{&RegionsCompanion::id, &RegionsCompanion::regionName,
                          &RegionsCompanion::regionCode};
    }
    static RegionsCompanion insert(const QString& id, const QString& regionName,
                                   const QString& regionCode)
    {
        return {id, regionName, regionCode};
    }
};

struct RelationshipsCompanion {
    Slot<QString> id;
    Slot<QString> relationCode;
    Slot<QString> relation;
    QUENVALE_CHANGE_TYPE(RelationshipsCompanion)

    static constexpr const tables::Table& table = tables::relationships;
    static constexpr auto fields()
    {
        return std::tuple{&RelationshipsCompanion::id, &RelationshipsCompanion::relationCode,
                          &RelationshipsCompanion::relation};
    }
    static RelationshipsCompanion insert(const QString& id, const QString& relationCode,
                                         const QString& relation)
    {
        return {id, relationCode, relation};
    }
};

struct DonorsCompanion {
    Slot<QString> id;
    Slot<qint64> donorCode;
    Slot<QString> donorName;
    NullableSlot<QString> donorFamilyName;
    NullableSlot<QString> phoneNumber;
    NullableSlot<QString> email;
    NullableSlot<QString> address;
    NullableSlot<QString> regionCode;
    NullableSlot<QString> familyPhotoPath;
    NullableSlot<QString> taxId;
    QUENVALE_CHANGE_TYPE(DonorsCompanion)

    static constexpr const tables::Table& table = tables::donors;
    static constexpr auto fields()
    {
        return std::tuple{&DonorsCompanion::id,
                          &DonorsCompanion::donorCode,
                          &DonorsCompanion::donorName,
                          &DonorsCompanion::donorFamilyName,
                          &DonorsCompanion::phoneNumber,
                          &DonorsCompanion::email,
                          &DonorsCompanion::address,
                          &DonorsCompanion::regionCode,
                          &DonorsCompanion::familyPhotoPath,
                          &DonorsCompanion::taxId};
    }
    static DonorsCompanion insert(const QString& id, qint64 donorCode, const QString& donorName)
    {
        return {.id = id, .donorCode = donorCode, .donorName = donorName};
    }
};

struct DonorFamiliesCompanion {
    Slot<QString> id;
    Slot<QString> donorId;
    Slot<qint64> familyMemberCode;
    Slot<QString> familyMemberName;
    NullableSlot<QString> dateOfBirth;
    NullableSlot<QString> phoneNumber;
    NullableSlot<QString> relationCode;
    QUENVALE_CHANGE_TYPE(DonorFamiliesCompanion)

    static constexpr const tables::Table& table = tables::donorFamilies;
    static constexpr auto fields()
    {
        return std::tuple{&DonorFamiliesCompanion::id,
                          &DonorFamiliesCompanion::donorId,
                          &DonorFamiliesCompanion::familyMemberCode,
                          &DonorFamiliesCompanion::familyMemberName,
                          &DonorFamiliesCompanion::dateOfBirth,
                          &DonorFamiliesCompanion::phoneNumber,
                          &DonorFamiliesCompanion::relationCode};
    }
    static DonorFamiliesCompanion insert(const QString& id, const QString& donorId,
                                         qint64 familyMemberCode, const QString& familyMemberName)
    {
        return {.id = id,
                .donorId = donorId,
                .familyMemberCode = familyMemberCode,
                .familyMemberName = familyMemberName};
    }
};

struct TransactionsCompanion {
    Slot<QString> id;
    Slot<QString> headId;
    Slot<double> amount;
    Slot<QString> transactionDate;
    Slot<QString> voucherNo;
    NullableSlot<QString> memberId;
    NullableSlot<QString> description;
    NullableSlot<QString> remarks;
    NullableSlot<qint64> preDigitizationRef;
    NullableSlot<QString> paymentMode;
    NullableSlot<QString> referenceNo;
    QUENVALE_CHANGE_TYPE(TransactionsCompanion)

    static constexpr const tables::Table& table = tables::transactions;
    static constexpr auto fields()
    {
        return std::tuple{&TransactionsCompanion::id,
                          &TransactionsCompanion::headId,
                          &TransactionsCompanion::amount,
                          &TransactionsCompanion::transactionDate,
                          &TransactionsCompanion::voucherNo,
                          &TransactionsCompanion::memberId,
                          &TransactionsCompanion::description,
                          &TransactionsCompanion::remarks,
                          &TransactionsCompanion::preDigitizationRef,
                          &TransactionsCompanion::paymentMode,
                          &TransactionsCompanion::referenceNo};
    }
    static TransactionsCompanion insert(const QString& id, const QString& headId, double amount,
                                        const QString& transactionDate, const QString& voucherNo)
    {
        return {.id = id,
                .headId = headId,
                .amount = amount,
                .transactionDate = transactionDate,
                .voucherNo = voucherNo};
    }
};

#undef QUENVALE_CHANGE_TYPE

namespace change_slots {

template <class T> SqlValue value(const Slot<T>& s)
{
    return s ? SqlValue(*s) : SqlValue(nullptr);
}
template <class T> SqlValue value(const NullableSlot<T>& s)
{
    return s && *s ? SqlValue(**s) : SqlValue(nullptr);
}

SlotInfo info(const tables::Column& column, bool present, SqlValue value);
SlotInfo rowidInfo(const Slot<qint64>& rowid);

} // namespace change_slots

template <class Change> std::vector<SlotInfo> slotInfos(const Change& change)
{
    std::vector<SlotInfo> out;
    size_t i = 0;
    std::apply(
        [&](auto... member) {
            ((out.push_back(change_slots::info(Change::table.columns[i++],
                                               (change.*member).has_value(),
                                               change_slots::value(change.*member)))),
             ...);
        },
        Change::fields());
    out.push_back(change_slots::rowidInfo(change.rowid));
    return out;
}
