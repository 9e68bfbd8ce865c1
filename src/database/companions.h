#pragma once

#include "database/record_fields.h"
#include "database/sql_value.h"
#include "database/table_fields.h"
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
// declares its slots in column order from the table's field list (table_fields.h), the rowid
// slot last; their view for the query layer, their text form and their checks are one template
// over those members and the table description.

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

#define QUENVALE_SLOT(T, name) Slot<T> name;
#define QUENVALE_NULLABLE_SLOT(T, name) NullableSlot<T> name;

struct AccountHeadsCompanion {
    QUENVALE_ACCOUNT_HEAD_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(AccountHeadsCompanion)

    static constexpr const tables::Table& table = tables::accountHeads;
    static AccountHeadsCompanion insert(const QString& id, const QString& headName,
                                        const QString& category,
                                        Slot<qint64> sequence = std::nullopt)
    {
        return {id, headName, category, sequence};
    }
};

struct RegionsCompanion {
    QUENVALE_REGION_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(RegionsCompanion)

    static constexpr const tables::Table& table = tables::regions;
    static RegionsCompanion insert(const QString& id, const QString& regionName,
                                   const QString& regionCode)
    {
        return {id, regionName, regionCode};
    }
};

struct RelationshipsCompanion {
    QUENVALE_RELATIONSHIP_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(RelationshipsCompanion)

    static constexpr const tables::Table& table = tables::relationships;
    static RelationshipsCompanion insert(const QString& id, const QString& relationCode,
                                         const QString& relation)
    {
        return {id, relationCode, relation};
    }
};

struct DonorsCompanion {
    QUENVALE_DONOR_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(DonorsCompanion)

    static constexpr const tables::Table& table = tables::donors;
    static DonorsCompanion insert(const QString& id, qint64 donorCode, const QString& donorName)
    {
        return {.id = id, .donorCode = donorCode, .donorName = donorName};
    }
};

struct DonorFamiliesCompanion {
    QUENVALE_DONOR_FAMILY_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(DonorFamiliesCompanion)

    static constexpr const tables::Table& table = tables::donorFamilies;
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
    QUENVALE_TRANSACTION_FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)
    QUENVALE_CHANGE_TYPE(TransactionsCompanion)

    static constexpr const tables::Table& table = tables::transactions;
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
#undef QUENVALE_SLOT
#undef QUENVALE_NULLABLE_SLOT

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

// A change record's column slots, in column order, by reference: every member but the rowid.
template <class Change> constexpr auto columnSlots(Change& change)
{
    return record_fields::tieFirst<record_fields::memberCount<std::remove_const_t<Change>> - 1>(
        change);
}

template <class Change> std::vector<SlotInfo> slotInfos(const Change& change)
{
    std::vector<SlotInfo> out;
    size_t i = 0;
    std::apply(
        [&](const auto&... slot) {
            ((out.push_back(change_slots::info(Change::table.columns[i++], slot.has_value(),
                                               change_slots::value(slot)))),
             ...);
        },
        columnSlots(change));
    out.push_back(change_slots::rowidInfo(change.rowid));
    return out;
}
