#pragma once

#include "database/record_fields.h"
#include "database/sql_value.h"
#include "database/table_fields.h"
#include "database/tables.h"

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// Change records: one optional slot per column, plus a trailing rowid slot we never fill.
// A NOT NULL column's slot is std::optional<T> (absent / present). A nullable column's slot is
// std::optional<std::optional<T>>: absent, present with a value, or present null (writes NULL).
// Only present slots are written. insert() takes the slots an insert must supply; the plain form
// (aggregate initialisation) starts with every slot absent. Each type declares its slots in column
// order from the table's field list (table_fields.h), the rowid slot last; their view for the
// query layer, their text form and their checks are one template over those members and the
// table description.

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

#define QUENVALE_SLOT(T, name) Slot<T> name;
#define QUENVALE_NULLABLE_SLOT(T, name) NullableSlot<T> name;
#define QUENVALE_NOT_NULL(T, name) false,
#define QUENVALE_NULLABLE(T, name) true,

// How many columns come before the first nullable one.
constexpr std::size_t leadingNotNull(std::initializer_list<bool> nullable)
{
    std::size_t n = 0;
    for (bool isNullable : nullable) {
        if (isNullable)
            break;
        ++n;
    }
    return n;
}

// AccountHeadsCompanion, RegionsCompanion, …, TransactionsCompanion: each holds its slots from the
// field list, the rowid slot and its table description, and offers insert(): a new row from the
// slots an insert must supply, in column order. Those are the table's leading NOT NULL columns; one
// with a default may be left out at the end. What an insert still lacks is named when it is
// written (validateChange).
#define QUENVALE_CHANGE_RECORD(Row, Type, FIELDS, tableName)                                       \
    struct Type {                                                                                  \
        FIELDS(QUENVALE_SLOT, QUENVALE_NULLABLE_SLOT)                                              \
        Slot<qint64> rowid;                                                                        \
        static constexpr const char* typeName = #Type;                                             \
        static constexpr const tables::Table& table = tables::tableName;                           \
        static constexpr std::size_t kLeadingNotNull =                                             \
            leadingNotNull({FIELDS(QUENVALE_NOT_NULL, QUENVALE_NULLABLE)});                        \
        template <class... A>                                                                      \
        requires(sizeof...(A) >= 2 && sizeof...(A) <= kLeadingNotNull) static Type                 \
            insert(A&&... given)                                                                   \
        {                                                                                          \
            return Type{std::forward<A>(given)...};                                                \
        }                                                                                          \
        std::vector<SlotInfo> slotList() const { return slotInfos(*this); }                        \
        QString toString() const { return changeText(typeName, slotList()); }                      \
    };

QUENVALE_LEDGER_RECORDS(QUENVALE_CHANGE_RECORD)

#undef QUENVALE_CHANGE_RECORD
#undef QUENVALE_NOT_NULL
#undef QUENVALE_NULLABLE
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
