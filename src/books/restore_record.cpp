#include "books/restore_record.h"

#include "database/companions.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace books::restore {

namespace {

const tables::Table* restorableTable(const QString& recordKind)
{
    for (const tables::Table* t : {&tables::transactions, &tables::donors, &tables::accountHeads,
                                   &tables::regions, &tables::relationships})
        if (recordKind == QLatin1String(t->noun))
            return t;
    return nullptr;
}

QJsonObject beforeOf(const QString& changes)
{
    return QJsonDocument::fromJson(changes.toUtf8())
        .object()
        .value(QStringLiteral("before"))
        .toObject();
}

// A deletion's entry: the record's values, in the column order of its table.
std::vector<SqlValue> valuesOf(const tables::Table& table, const QString& id,
                               const QJsonObject& before)
{
    std::vector<SqlValue> out;
    out.reserve(table.columns.size());
    for (const tables::Column& c : table.columns) {
        const QJsonValue v = before.value(QLatin1String(c.name));
        if (c.isKey())
            out.emplace_back(std::in_place_type<QString>, id);
        else if (v.isDouble() && c.type == tables::Type::Real)
            out.emplace_back(std::in_place_type<double>, v.toDouble());
        else if (v.isDouble())
            out.emplace_back(std::in_place_type<qint64>, qint64(v.toDouble()));
        else if (v.isString())
            out.emplace_back(std::in_place_type<QString>, v.toString());
        else
            out.emplace_back(nullptr);
    }
    return out;
}

template <class T> std::optional<T> as(const SqlValue& v)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (const auto* s = std::get_if<QString>(&v))
            return *s;
        if (std::holds_alternative<std::nullptr_t>(v))
            return std::nullopt;
        return sqlValueText(v);
    } else {
        if (const auto* i = std::get_if<qint64>(&v))
            return T(*i);
        if (const auto* d = std::get_if<double>(&v))
            return T(*d);
        return std::nullopt;
    }
}

template <class T> void assign(Slot<T>& slot, const SqlValue& v)
{
    slot = as<T>(v);
}
template <class T> void assign(NullableSlot<T>& slot, const SqlValue& v)
{
    slot = slotOf(as<T>(v));
}

// A change record that inserts every value, nulls as nulls.
template <class Change> Change changeOf(const std::vector<SqlValue>& values)
{
    Change c;
    size_t i = 0;
    std::apply([&](auto&... slot) { (assign(slot, values[i++]), ...); }, columnSlots(c));
    return c;
}

void insertValues(BookWriter& w, const tables::Table& table, const std::vector<SqlValue>& values)
{
    if (&table == &tables::transactions)
        w.insert(changeOf<TransactionsCompanion>(values));
    else if (&table == &tables::donors)
        w.insert(changeOf<DonorsCompanion>(values));
    else if (&table == &tables::donorFamilies)
        w.insert(changeOf<DonorFamiliesCompanion>(values));
    else if (&table == &tables::accountHeads)
        w.insert(changeOf<AccountHeadsCompanion>(values));
    else if (&table == &tables::regions)
        w.insert(changeOf<RegionsCompanion>(values));
    else
        w.insert(changeOf<RelationshipsCompanion>(values));
}

QString operationName(const tables::Table& table, qint64 number)
{
    QString noun = QLatin1String(table.noun);
    noun[0] = noun[0].toUpper();
    return QStringLiteral("%1 restored from entry %2").arg(noun).arg(number);
}

} // namespace

bool canRestore(const QString& operation, const QString& recordKind, const QString& changes)
{
    return operation.endsWith(QLatin1String(" deleted")) && restorableTable(recordKind) &&
           !beforeOf(changes).isEmpty();
}

QFuture<Outcome> fromEntry(Books& books, edit_log::Entry entry, Source source)
{
    const tables::Table* table = restorableTable(entry.recordKind);
    if (!table || !canRestore(entry.operation, entry.recordKind, entry.changes))
        return QtFuture::makeReadyFuture(Outcome::refused(
            Outcome::Status::Invalid,
            QStringLiteral("Entry %1 does not record a deleted record that can be restored.")
                .arg(entry.number)));
    return books.apply(
        operationName(*table, entry.number), std::move(source), [entry, table](BookWriter& w) {
            // The log is append-only, so the entry read by the caller is still the one stored;
            // a different id means the caller held an entry of other books.
            const auto stored = edit_log::entry(w.sql(), entry.number);
            if (!stored || stored->id != entry.id)
                return Outcome::refused(
                    Outcome::Status::Missing,
                    QStringLiteral("Entry %1 is not in the edit log of these books.")
                        .arg(entry.number));
            if (w.values(*table, entry.recordId))
                return Outcome::refused(
                    Outcome::Status::Duplicate,
                    QStringLiteral("%1 is in the books already; nothing was restored.")
                        .arg(entry.label));
            try {
                insertValues(w, *table,
                             valuesOf(*table, entry.recordId, beforeOf(stored->changes)));
                // A donor's members were deleted just before it, in the same operation.
                if (table == &tables::donors) {
                    std::vector<edit_log::Entry> members;
                    for (qint64 n = entry.number - 1; n > 0; --n) {
                        const auto member = edit_log::entry(w.sql(), n);
                        if (!member || member->operation != entry.operation ||
                            member->recordKind != QLatin1String(tables::donorFamilies.noun))
                            break;
                        const QJsonObject before = beforeOf(member->changes);
                        if (before.value(QStringLiteral("donor_id")).toString() != entry.recordId)
                            break;
                        members.insert(members.begin(), *member);
                    }
                    for (const edit_log::Entry& m : members)
                        if (!w.values(tables::donorFamilies, m.recordId))
                            insertValues(
                                w, tables::donorFamilies,
                                valuesOf(tables::donorFamilies, m.recordId, beforeOf(m.changes)));
                }
            } catch (const Refused& r) {
                throw RefusedOutcome(
                    refusedOutcome(r, QStringLiteral("%1 cannot be restored: ").arg(entry.label)));
            }
            return Outcome::done(entry.recordId);
        });
}

} // namespace books::restore
