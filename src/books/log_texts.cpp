/*
 * Turns records into edit-log text, and that text back into readable changes. recordLabel and
 * changesJson take a table and its values in column order. They give a label and a compact JSON of
 * the columns that differ. changesText and fieldChanges parse that JSON, or an event's flat
 * details object, into one line or into side-by-side fields. Both readers share jsonText to render
 * values, and both tell a record's changes from an event's by its "before" and "after" members.
 */
#include "books/log_texts.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

namespace books {

namespace {

QString valueAt(const tables::Table& table, const std::vector<SqlValue>& values, const char* column)
{
    // An unknown column, or a value vector too short to hold it, gives an empty string instead of
    // failing, so the label just loses that part.
    const int i = table.indexOf(QLatin1String(column));
    if (i < 0 || size_t(i) >= values.size())
        return {};
    return sqlValueText(values[size_t(i)]);
}

// qint64 and double become JSON numbers and QString a string; any other alternative of the value
// is written as null.
QJsonValue json(const SqlValue& v)
{
    if (const auto* n = std::get_if<qint64>(&v))
        return QJsonValue(double(*n));
    if (const auto* d = std::get_if<double>(&v))
        return QJsonValue(*d);
    if (const auto* t = std::get_if<QString>(&v))
        return QJsonValue(*t);
    return QJsonValue(QJsonValue::Null);
}

} // namespace

QString recordLabel(const tables::Table& table, const std::vector<SqlValue>& values)
{
    const auto at = [&](const char* column) { return valueAt(table, values, column); };
    // Trimming drops the space left when one part is empty: a region with code "R1" and no name
    // gives "R1", not "R1 ".
    const auto join = [](const QString& a, const QString& b) {
        return QStringList{a, b}.join(QLatin1Char(' ')).trimmed();
    };
    // Tables are matched by address, so only the shared objects in tables:: are recognised; any
    // other table falls back to the id.
    if (&table == &tables::transactions)
        return QStringLiteral("Voucher %1 of %2").arg(at("voucher_no"), at("transaction_date"));
    if (&table == &tables::donors)
        return join(QStringLiteral("Donor ") + at("donor_code"), at("donor_name"));
    if (&table == &tables::donorFamilies)
        return join(QStringLiteral("Member ") + at("family_member_code"), at("family_member_name"));
    if (&table == &tables::accountHeads)
        return at("head_name");
    if (&table == &tables::regions)
        return join(at("region_code"), at("region_name"));
    if (&table == &tables::relationships)
        return join(at("relation_code"), at("relation"));
    return at("id");
}

QString changesJson(const tables::Table& table, const std::vector<SqlValue>& before,
                    const std::vector<SqlValue>& after)
{
    QJsonObject was;
    QJsonObject now;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        // The record's id is the entry's own field.
        if (table.columns[i].isKey())
            continue;
        const QString name = QLatin1String(table.columns[i].name);
        const bool hasBefore = i < before.size();
        const bool hasAfter = i < after.size();
        // Columns equal on both sides are left out. A side whose vector is shorter than the column
        // list, such as an empty `before` for a created record, adds nothing, so that record
        // appears only under "after".
        if (hasBefore && hasAfter && before[i] == after[i])
            continue;
        if (hasBefore)
            was.insert(name, json(before[i]));
        if (hasAfter)
            now.insert(name, json(after[i]));
    }
    // When nothing differs the result is an empty string, not "{}".
    if (was.isEmpty() && now.isEmpty())
        return {};
    QJsonObject out;
    if (!was.isEmpty())
        out.insert(QStringLiteral("before"), was);
    if (!now.isEmpty())
        out.insert(QStringLiteral("after"), now);
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

} // namespace books

namespace books {

namespace {

QString jsonText(const QJsonValue& v)
{
    // Absent and null values both print as "–", the same sign changesText uses for a removed
    // field.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("–");
    // 'g' with 17 significant digits prints 120 as "120" and keeps every digit a double holds.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isString())
        return v.toString();
    // A nested object reads as "key value" pairs joined by commas: {"mode":"Merge"} gives "mode
    // Merge".
    if (v.isObject()) {
        QStringList parts;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            parts << QStringLiteral("%1 %2").arg(it.key(), jsonText(it.value()));
        return parts.join(QStringLiteral(", "));
    }
    return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

} // namespace

std::vector<FieldChange> fieldChanges(const QString& json)
{
    const auto valueText = [](const QJsonValue& v) {
        // Undefined means that side lacks the field, whereas a stored null still reads "–" through
        // jsonText.
        if (v.isUndefined())
            return QString();
        // Objects keep their compact JSON here instead of jsonText's prose form.
        if (v.isObject())
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        return jsonText(v);
    };
    std::vector<FieldChange> out;
    if (json.isEmpty())
        return out;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonObject before = o.value(QStringLiteral("before")).toObject();
    const QJsonObject after = o.value(QStringLiteral("after")).toObject();
    // A record entry is recognised by either member being present; anything else is an event whose
    // top-level members are its details.
    const bool record = o.contains(QStringLiteral("before")) || o.contains(QStringLiteral("after"));
    QStringList keys;
    if (record) {
        // Keys come in this order: before's keys, then after's keys not yet listed; QJsonObject
        // returns each set sorted.
        keys = before.keys();
        for (const QString& k : after.keys())
            if (!keys.contains(k))
                keys << k;
    } else {
        keys = o.keys();
    }
    out.reserve(size_t(keys.size()));
    for (const QString& k : keys) {
        // `changed` only when both sides hold the field, as with amount 100 → 120; each field of a
        // created record has changed false and an empty before.
        if (record)
            out.push_back({k, valueText(before.value(k)), valueText(after.value(k)),
                           before.contains(k) && after.contains(k)});
        else
            out.push_back({k, QString(), valueText(o.value(k)), false});
    }
    return out;
}

QString changesText(const QString& json)
{
    if (json.isEmpty())
        return {};
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonObject before = o.value(QStringLiteral("before")).toObject();
    const QJsonObject after = o.value(QStringLiteral("after")).toObject();
    QStringList parts;
    // Here a record is recognised by a non-empty before or after object:
    // {"before":{"amount":100},"after":{"amount":120}} gives "amount: 100 → 120".
    if (!before.isEmpty() || !after.isEmpty()) {
        QStringList keys = before.keys();
        for (const QString& k : after.keys())
            if (!keys.contains(k))
                keys << k;
        for (const QString& k : keys) {
            if (before.contains(k) && after.contains(k))
                parts << QStringLiteral("%1: %2 → %3")
                             .arg(k, jsonText(before[k]), jsonText(after[k]));
            else if (before.contains(k))
                parts << QStringLiteral("%1: %2 → –").arg(k, jsonText(before[k]));
            else
                parts << QStringLiteral("%1: %2").arg(k, jsonText(after[k]));
        }
        return parts.join(QStringLiteral("; "));
    }
    // Event details: each top-level member becomes "key: value", joined by "; ".
    for (auto it = o.begin(); it != o.end(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key(), jsonText(it.value()));
    return parts.join(QStringLiteral("; "));
}

} // namespace books
