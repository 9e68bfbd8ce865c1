#include "database/rows.h"

#include "database/errors.h"
#include "database/sql_row.h"
#include "database/sql_value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QStringList>

namespace {

[[noreturn]] void nullInNotNull(SQLite::Statement& st, int i)
{
    throw DatabaseError(QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(st.getColumnName(i))));
}

QString columnText(const SQLite::Column& c)
{
    const char* p = c.getText();
    return QString::fromUtf8(p, c.getBytes());
}

QString text(SQLite::Statement& st, int i)
{
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull())
        nullInNotNull(st, i);
    return columnText(c);
}

std::optional<QString> optText(SQLite::Statement& st, int i)
{
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    return columnText(c);
}

qint64 integer(SQLite::Statement& st, int i)
{
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull())
        nullInNotNull(st, i);
    return c.getInt64();
}

std::optional<qint64> optInteger(SQLite::Statement& st, int i)
{
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    return c.getInt64();
}

double real(SQLite::Statement& st, int i)
{
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull())
        nullInNotNull(st, i);
    return c.getDouble();
}

// The same reads straight from SQLite's buffers, for rows stepped by Sql::forEachRow().
[[noreturn]] void nullInNotNull(const SqlRow& r, int i)
{
    throw DatabaseError(QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(r.name(i))));
}

QString text(const SqlRow& r, int i)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    return r.text(i);
}

std::optional<QString> optText(const SqlRow& r, int i)
{
    if (r.isNull(i))
        return std::nullopt;
    return r.text(i);
}

qint64 integer(const SqlRow& r, int i)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    return r.integer(i);
}

std::optional<qint64> optInteger(const SqlRow& r, int i)
{
    if (r.isNull(i))
        return std::nullopt;
    return r.integer(i);
}

double real(const SqlRow& r, int i)
{
    if (r.isNull(i))
        nullInNotNull(r, i);
    return r.real(i);
}

// Builds "Type(name: value, ...)".
class TextForm {
public:
    explicit TextForm(const char* type) : m_type(QString::fromLatin1(type)) {}
    TextForm& add(const char* name, const SqlValue& v)
    {
        m_parts << QString::fromLatin1(name) + QStringLiteral(": ") + sqlValueText(v);
        return *this;
    }
    QString str() const { return m_type + QLatin1Char('(') + m_parts.join(QStringLiteral(", ")) + QLatin1Char(')'); }

private:
    QString m_type;
    QStringList m_parts;
};

QVariant var(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant var(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }

size_t hashOpt(const std::optional<QString>& v, size_t seed) { return v ? qHash(*v, seed) : seed ^ 0x9e3779b9u; }
size_t hashOpt(const std::optional<qint64>& v, size_t seed) { return v ? qHash(*v, seed) : seed ^ 0x7f4a7c15u; }

} // namespace

QString sqlValueText(const SqlValue& v)
{
    if (std::holds_alternative<std::nullptr_t>(v))
        return QStringLiteral("null");
    if (auto i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (auto d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 17);
    return std::get<QString>(v);
}

// --- AccountHead
namespace {
template <class Src>
AccountHead readAccountHead(Src& st, int f)
{
    return {text(st, f), text(st, f + 1), text(st, f + 2), integer(st, f + 3)};
}
} // namespace
AccountHead AccountHead::read(SQLite::Statement& st, int f) { return readAccountHead(st, f); }
AccountHead AccountHead::read(const SqlRow& r, int f) { return readAccountHead(r, f); }
QString AccountHead::toString() const
{
    return TextForm("AccountHead").add("id", id).add("headName", headName).add("category", category).add("sequence", sequence).str();
}
QVariantMap AccountHead::toMap() const
{
    return {{"id", id}, {"headName", headName}, {"category", category}, {"sequence", sequence}};
}
size_t qHash(const AccountHead& r, size_t seed) noexcept
{
    return qHashMulti(seed, r.id, r.headName, r.category, r.sequence);
}

// --- Region
namespace {
template <class Src>
Region readRegion(Src& st, int f)
{ return {text(st, f), text(st, f + 1), text(st, f + 2)}; }
} // namespace
Region Region::read(SQLite::Statement& st, int f) { return readRegion(st, f); }
Region Region::read(const SqlRow& r, int f) { return readRegion(r, f); }
QString Region::toString() const
{
    return TextForm("Region").add("id", id).add("regionName", regionName).add("regionCode", regionCode).str();
}
QVariantMap Region::toMap() const { return {{"id", id}, {"regionName", regionName}, {"regionCode", regionCode}}; }
size_t qHash(const Region& r, size_t seed) noexcept { return qHashMulti(seed, r.id, r.regionName, r.regionCode); }

// --- Relationship
namespace {
template <class Src>
Relationship readRelationship(Src& st, int f)
{ return {text(st, f), text(st, f + 1), text(st, f + 2)}; }
} // namespace
Relationship Relationship::read(SQLite::Statement& st, int f) { return readRelationship(st, f); }
Relationship Relationship::read(const SqlRow& r, int f) { return readRelationship(r, f); }
QString Relationship::toString() const
{
    return TextForm("Relationship").add("id", id).add("relationCode", relationCode).add("relation", relation).str();
}
QVariantMap Relationship::toMap() const { return {{"id", id}, {"relationCode", relationCode}, {"relation", relation}}; }
size_t qHash(const Relationship& r, size_t seed) noexcept { return qHashMulti(seed, r.id, r.relationCode, r.relation); }

// --- Donor
namespace {
template <class Src>
Donor readDonor(Src& st, int f)
{
    return {text(st, f),           integer(st, f + 1),    text(st, f + 2),
            optText(st, f + 3),    optText(st, f + 4),    optText(st, f + 5),
            optText(st, f + 6),    optText(st, f + 7),    optText(st, f + 8)};
}
} // namespace
Donor Donor::read(SQLite::Statement& st, int f) { return readDonor(st, f); }
Donor Donor::read(const SqlRow& r, int f) { return readDonor(r, f); }
QString Donor::toString() const
{
    return TextForm("Donor")
        .add("id", id)
        .add("donorCode", donorCode)
        .add("donorName", donorName)
        .add("donorFamilyName", sqlValue(donorFamilyName))
        .add("phoneNumber", sqlValue(phoneNumber))
        .add("email", sqlValue(email))
        .add("address", sqlValue(address))
        .add("regionCode", sqlValue(regionCode))
        .add("familyPhotoPath", sqlValue(familyPhotoPath))
        .str();
}
QVariantMap Donor::toMap() const
{
    return {{"id", id},
            {"donorCode", donorCode},
            {"donorName", donorName},
            {"donorFamilyName", var(donorFamilyName)},
            {"phoneNumber", var(phoneNumber)},
            {"email", var(email)},
            {"address", var(address)},
            {"regionCode", var(regionCode)},
            {"familyPhotoPath", var(familyPhotoPath)}};
}
size_t qHash(const Donor& r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.id, r.donorCode, r.donorName);
    for (const auto* o : {&r.donorFamilyName, &r.phoneNumber, &r.email, &r.address, &r.regionCode, &r.familyPhotoPath})
        seed = hashOpt(*o, seed);
    return seed;
}

// --- DonorFamily
namespace {
template <class Src>
DonorFamily readDonorFamily(Src& st, int f)
{
    return {text(st, f),        text(st, f + 1),    integer(st, f + 2), text(st, f + 3),
            optText(st, f + 4), optText(st, f + 5), optText(st, f + 6)};
}
} // namespace
DonorFamily DonorFamily::read(SQLite::Statement& st, int f) { return readDonorFamily(st, f); }
DonorFamily DonorFamily::read(const SqlRow& r, int f) { return readDonorFamily(r, f); }
QString DonorFamily::toString() const
{
    return TextForm("DonorFamily")
        .add("id", id)
        .add("donorId", donorId)
        .add("familyMemberCode", familyMemberCode)
        .add("familyMemberName", familyMemberName)
        .add("dateOfBirth", sqlValue(dateOfBirth))
        .add("phoneNumber", sqlValue(phoneNumber))
        .add("relationCode", sqlValue(relationCode))
        .str();
}
QVariantMap DonorFamily::toMap() const
{
    return {{"id", id},
            {"donorId", donorId},
            {"familyMemberCode", familyMemberCode},
            {"familyMemberName", familyMemberName},
            {"dateOfBirth", var(dateOfBirth)},
            {"phoneNumber", var(phoneNumber)},
            {"relationCode", var(relationCode)}};
}
size_t qHash(const DonorFamily& r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.id, r.donorId, r.familyMemberCode, r.familyMemberName);
    for (const auto* o : {&r.dateOfBirth, &r.phoneNumber, &r.relationCode})
        seed = hashOpt(*o, seed);
    return seed;
}

// --- Transaction
namespace {
template <class Src>
Transaction readTransaction(Src& st, int f)
{
    return {text(st, f),        text(st, f + 1),    real(st, f + 2),    text(st, f + 3),
            text(st, f + 4),    optText(st, f + 5), optText(st, f + 6), optText(st, f + 7),
            optInteger(st, f + 8)};
}
} // namespace
Transaction Transaction::read(SQLite::Statement& st, int f) { return readTransaction(st, f); }
Transaction Transaction::read(const SqlRow& r, int f) { return readTransaction(r, f); }
QString Transaction::toString() const
{
    return TextForm("Transaction")
        .add("id", id)
        .add("headId", headId)
        .add("amount", amount)
        .add("transactionDate", transactionDate)
        .add("voucherNo", voucherNo)
        .add("memberId", sqlValue(memberId))
        .add("description", sqlValue(description))
        .add("remarks", sqlValue(remarks))
        .add("preDigitizationRef", sqlValue(preDigitizationRef))
        .str();
}
QVariantMap Transaction::toMap() const
{
    return {{"id", id},
            {"headId", headId},
            {"amount", amount},
            {"transactionDate", transactionDate},
            {"voucherNo", voucherNo},
            {"memberId", var(memberId)},
            {"description", var(description)},
            {"remarks", var(remarks)},
            {"preDigitizationRef", var(preDigitizationRef)}};
}
size_t qHash(const Transaction& r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.id, r.headId, r.amount, r.transactionDate, r.voucherNo);
    for (const auto* o : {&r.memberId, &r.description, &r.remarks})
        seed = hashOpt(*o, seed);
    return hashOpt(r.preDigitizationRef, seed);
}
