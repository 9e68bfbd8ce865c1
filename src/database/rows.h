#pragma once

#include "database/sql_row.h"
#include "database/sql_value.h"
#include "database/tables.h"

#include <QHashFunctions>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <tuple>

// Immutable row values of the six ledger tables. Each type names its table description and lists
// its fields in column order (fields()); reading a row, its text form, its map and its hash are
// one template over that list (below), so a column is added to the description and to the struct,
// and nowhere else.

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

struct AccountHead {
    QString id;
    QString headName;
    QString category;
    qint64 sequence = 0;

    static constexpr const tables::Table& table = tables::accountHeads;
    static constexpr auto fields()
    {
        return std::tuple{&AccountHead::id, &AccountHead::headName, &AccountHead::category,
                          &AccountHead::sequence};
    }
    QUENVALE_ROW_TYPE(AccountHead)

    // Stand-in for a voucher whose head no longer exists.
    static AccountHead placeholder()
    {
        return {QString(""), QStringLiteral("Unknown"), QStringLiteral("Income"), 0};
    }
};

struct Region {
    QString id;
    QString regionName;
    QString regionCode;

    static constexpr const tables::Table& table = tables::regions;
    static constexpr auto fields()
    {
        return std::tuple{&Region::id, &Region::regionName, &Region::regionCode};
    }
    QUENVALE_ROW_TYPE(Region)
};

struct Relationship {
    QString id;
    QString relationCode;
    QString relation;

    static constexpr const tables::Table& table = tables::relationships;
    static constexpr auto fields()
    {
        return std::tuple{&Relationship::id, &Relationship::relationCode, &Relationship::relation};
    }
    QUENVALE_ROW_TYPE(Relationship)
};

struct Donor {
    QString id;
    qint64 donorCode = 0;
    QString donorName;
    std::optional<QString> donorFamilyName;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> regionCode;
    std::optional<QString> familyPhotoPath;
    std::optional<QString> taxId;

    static constexpr const tables::Table& table = tables::donors;
    static constexpr auto fields()
    {
        return std::tuple{&Donor::id,
                          &Donor::donorCode,
                          &Donor::donorName,
                          &Donor::donorFamilyName,
                          &Donor::phoneNumber,
                          &Donor::email,
                          &Donor::address,
                          &Donor::regionCode,
                          &Donor::familyPhotoPath,
                          &Donor::taxId};
    }
    QUENVALE_ROW_TYPE(Donor)
};

struct DonorFamily {
    QString id;
    QString donorId;
    qint64 familyMemberCode = 0;
    QString familyMemberName;
    std::optional<QString> dateOfBirth;
    std::optional<QString> phoneNumber;
    std::optional<QString> relationCode;

    static constexpr const tables::Table& table = tables::donorFamilies;
    static constexpr auto fields()
    {
        return std::tuple{&DonorFamily::id,
                          &DonorFamily::donorId,
                          &DonorFamily::familyMemberCode,
                          &DonorFamily::familyMemberName,
                          &DonorFamily::dateOfBirth,
                          &DonorFamily::phoneNumber,
                          &DonorFamily::relationCode};
    }
    QUENVALE_ROW_TYPE(DonorFamily)
};

struct Transaction {
    QString id;
    QString headId;
    double amount = 0;
    QString transactionDate;
    QString voucherNo;
    std::optional<QString> memberId;
    std::optional<QString> description;
    std::optional<QString> remarks;
    std::optional<qint64> preDigitizationRef;
    std::optional<QString> paymentMode;
    std::optional<QString> referenceNo;

    static constexpr const tables::Table& table = tables::transactions;
    static constexpr auto fields()
    {
        return std::tuple{&Transaction::id,
                          &Transaction::headId,
                          &Transaction::amount,
                          &Transaction::transactionDate,
                          &Transaction::voucherNo,
                          &Transaction::memberId,
                          &Transaction::description,
                          &Transaction::remarks,
                          &Transaction::preDigitizationRef,
                          &Transaction::paymentMode,
                          &Transaction::referenceNo};
    }
    QUENVALE_ROW_TYPE(Transaction)
};

#undef QUENVALE_ROW_TYPE

namespace row_fields {

// Reading one column into one field; a NULL in a NOT NULL column is a fault of the file.
[[noreturn]] void nullInNotNull(const SqlRow& r, int i);

inline void read(const SqlRow& r, int i, QString& out)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    out = r.text(i);
}
inline void read(const SqlRow& r, int i, std::optional<QString>& out)
{
    out = r.isNull(i) ? std::nullopt : std::optional<QString>(r.text(i));
}
inline void read(const SqlRow& r, int i, qint64& out)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    out = r.integer(i);
}
inline void read(const SqlRow& r, int i, std::optional<qint64>& out)
{
    out = r.isNull(i) ? std::nullopt : std::optional<qint64>(r.integer(i));
}
inline void read(const SqlRow& r, int i, double& out)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    out = r.real(i);
}

inline SqlValue value(const QString& v)
{
    return v;
}
inline SqlValue value(qint64 v)
{
    return v;
}
inline SqlValue value(double v)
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
    std::apply([&](auto... member) { (row_fields::read(row, i++, out.*member), ...); },
               Row::fields());
    return out;
}

template <class Row> std::vector<SqlValue> rowValues(const Row& row)
{
    std::vector<SqlValue> values;
    std::apply([&](auto... member) { (values.push_back(row_fields::value(row.*member)), ...); },
               Row::fields());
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
        [&](auto... member) {
            ((map.insert(QLatin1String(Row::table.columns[i++].field),
                         row_fields::variant(row.*member))),
             ...);
        },
        Row::fields());
    return map;
}

template <class Row> size_t rowHash(const Row& row, size_t seed) noexcept
{
    std::apply([&](auto... member) { ((seed = row_fields::hash(row.*member, seed)), ...); },
               Row::fields());
    return seed;
}

template <class Row> struct RowHash {
    size_t operator()(const Row& r) const noexcept { return qHash(r); }
};
