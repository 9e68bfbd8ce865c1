#pragma once

#include "database/record_fields.h"
#include "database/sql_row.h"
#include "database/sql_value.h"
#include "database/table_fields.h"
#include "database/tables.h"

#include <QHashFunctions>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

// Immutable row values of the six ledger tables. Each type names its table description and
// declares its fields in column order from the table's field list (table_fields.h); reading a row,
// its text form, its map and its hash are one template over those members (record_fields::tie,
// below), so a column is added to the description and to the field list, and nowhere else.

template <class Row> Row readRow(const SqlRow& row, int first = 0);
template <class Row> QString rowText(const Row& row);
template <class Row> QVariantMap rowMap(const Row& row);
template <class Row> std::vector<SqlValue> rowValues(const Row& row);
template <class Row> size_t rowHash(const Row& row, size_t seed) noexcept;

// What every row type offers, for the templates below. qHash is a friend, not one template for
// all rows: QHash would find such a template tied with Qt's own forwarding qHash(key, seed).
#define QUENVALE_ROW_TYPE(Type)                                                                    \
    static Type read(const SqlRow& row, int first = 0)                                             \
    {                                                                                              \
        return readRow<Type>(row, first);                                                          \
    }                                                                                              \
    QString toString() const                                                                       \
    {                                                                                              \
        return rowText(*this);                                                                     \
    }                                                                                              \
    QVariantMap toMap() const                                                                      \
    {                                                                                              \
        return rowMap(*this);                                                                      \
    }                                                                                              \
    bool operator==(const Type&) const = default;                                                  \
    friend size_t qHash(const Type& row, size_t seed = 0) noexcept                                 \
    {                                                                                              \
        return rowHash(row, seed);                                                                 \
    }                                                                                              \
    static const QString& columnList()                                                             \
    {                                                                                              \
        return table.columnList();                                                                 \
    }

// A row's members: a NOT NULL column's value (zero or empty until read), a nullable one's optional.
#define QUENVALE_ROW_VALUE(T, name) T name{};
#define QUENVALE_ROW_NULLABLE(T, name) std::optional<T> name;

// AccountHead, Region, Relationship, Donor, DonorFamily and Transaction: each holds its field
// list's members, names its table description and offers the above.
#define QUENVALE_ROW(Row, Change, FIELDS, tableName)                                               \
    struct Row {                                                                                   \
        FIELDS(QUENVALE_ROW_VALUE, QUENVALE_ROW_NULLABLE)                                          \
        static constexpr const tables::Table& table = tables::tableName;                           \
        QUENVALE_ROW_TYPE(Row)                                                                     \
    };
QUENVALE_LEDGER_RECORDS(QUENVALE_ROW)

// Stand-in for a voucher whose head no longer exists.
inline AccountHead placeholderHead()
{
    return {QString(""), QStringLiteral("Unknown"), QStringLiteral("Income"), 0};
}

#undef QUENVALE_ROW
#undef QUENVALE_ROW_TYPE
#undef QUENVALE_ROW_VALUE
#undef QUENVALE_ROW_NULLABLE

namespace row_fields {

// Reading one column into one field; a NULL in a NOT NULL column is a fault of the file.
[[noreturn]] void nullInNotNull(const SqlRow& r, int i);

// A NOT NULL column's value as the field's type.
template <class T> T columnValue(const SqlRow& r, int i)
{
    if constexpr (std::is_same_v<T, QString>)
        return r.text(i);
    else if constexpr (std::is_same_v<T, qint64>)
        return r.integer(i);
    else
        return r.real(i);
}

template <class T> void read(const SqlRow& r, int i, T& out)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    out = columnValue<T>(r, i);
}
template <class T> void read(const SqlRow& r, int i, std::optional<T>& out)
{
    out = r.isNull(i) ? std::nullopt : std::optional<T>(columnValue<T>(r, i));
}

template <class T> SqlValue value(const T& v)
{
    return v;
}
template <class T> SqlValue value(const std::optional<T>& v)
{
    return v ? value(*v) : SqlValue(nullptr);
}

template <class T> QVariant variant(const T& v)
{
    return QVariant::fromValue(v);
}
template <class T> QVariant variant(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

template <class T> size_t hash(const T& v, size_t seed)
{
    return qHashMulti(seed, v);
}
template <class T> size_t hash(const std::optional<T>& v, size_t seed)
{
    return v ? qHashMulti(seed, *v) : seed ^ 0x9e3779b9u;
}

// "Type(name: value, ...)" from the field names of the description.
QString textForm(const char* type, const tables::Table& table, const std::vector<SqlValue>& values);

} // namespace row_fields

template <class Row> Row readRow(const SqlRow& row, int first)
{
    Row out{};
    int i = first;
    std::apply([&](auto&... field) { (row_fields::read(row, i++, field), ...); },
               record_fields::tie(out));
    return out;
}

template <class Row> std::vector<SqlValue> rowValues(const Row& row)
{
    std::vector<SqlValue> values;
    std::apply([&](const auto&... field) { (values.push_back(row_fields::value(field)), ...); },
               record_fields::tie(row));
    return values;
}

template <class Row> QString rowText(const Row& row)
{
    return row_fields::textForm(Row::table.rowType, Row::table, rowValues(row));
}

template <class Row> QVariantMap rowMap(const Row& row)
{
    QVariantMap map;
    size_t i = 0;
    std::apply(
        [&](const auto&... field) {
            ((map.insert(QLatin1String(Row::table.columns[i++].field), row_fields::variant(field))),
             ...);
        },
        record_fields::tie(row));
    return map;
}

template <class Row> size_t rowHash(const Row& row, size_t seed) noexcept
{
    std::apply([&](const auto&... field) { ((seed = row_fields::hash(field, seed)), ...); },
               record_fields::tie(row));
    return seed;
}

template <class Row> struct RowHash {
    size_t operator()(const Row& r) const noexcept { return qHash(r); }
};
