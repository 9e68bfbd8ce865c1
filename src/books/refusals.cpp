#include "books/refusals.h"

#include "database/errors.h"
#include "database/field_limits.h"
#include "database/sql.h"

namespace books {

namespace {

QString quoted(const SqlValue& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return QLatin1Char('"') + *s + QLatin1Char('"');
    return sqlValueText(v);
}

const SlotInfo* slotFor(const std::vector<SlotInfo>& change, const char* column)
{
    for (const SlotInfo& s : change) {
        if (s.present && qstrcmp(s.column, column) == 0)
            return &s;
    }
    return nullptr;
}

bool exists(Sql& sql, const char* table, const char* column, const SqlValue& value)
{
    return sql
        .scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                       .arg(QLatin1String(table), QLatin1String(column)),
                   {value})
        .has_value();
}

QString withArticle(const char* noun)
{
    const QChar first = QLatin1Char(noun[0]);
    return (QStringLiteral("aeiou").contains(first) ? QStringLiteral("an ")
                                                    : QStringLiteral("a ")) +
           QLatin1String(noun);
}

// "account head "…" does not exist." for a reference to a record's id, "region code "…" does
// not exist." for a reference to a code.
QString missingParent(const tables::Column& column, const SqlValue& value)
{
    const tables::Table& parent = *tables::byName(QLatin1String(column.references.table));
    const QString what = qstrcmp(column.references.column, "id") == 0
                             ? QString::fromLatin1(parent.noun)
                             : columnWords(*parent.column(QLatin1String(column.references.column)));
    return QStringLiteral("%1 %2 does not exist.").arg(what, quoted(value));
}

std::optional<Problem> explainForeignKey(Sql& sql, const tables::Table& table,
                                         const std::vector<SlotInfo>& change)
{
    // A reference this change makes to a parent that is not there.
    for (const tables::Column& c : table.columns) {
        if (!c.references)
            continue;
        const SlotInfo* slot = slotFor(change, c.name);
        if (slot && !std::holds_alternative<std::nullptr_t>(slot->value) &&
            !exists(sql, c.references.table, c.references.column, slot->value))
            return Problem{Problem::Kind::MissingParent, &c, slot->value,
                           missingParent(c, slot->value)};
    }
    // A stored record that others refer to by a key this change would alter.
    const SlotInfo* id = slotFor(change, "id");
    if (!id)
        return std::nullopt;
    for (const tables::Table* child : tables::all()) {
        for (const tables::Column& ref : child->columns) {
            if (!ref.references || qstrcmp(ref.references.table, table.name) != 0 ||
                qstrcmp(ref.references.column, "id") == 0)
                continue;
            const SlotInfo* key = slotFor(change, ref.references.column);
            if (!key)
                continue;
            std::optional<SqlValue> old;
            sql.forEachRow(
                QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                    .arg(QLatin1String(ref.references.column), QLatin1String(table.name)),
                {id->value}, [&](const SqlRow& r) { old = SqlValue(r.text(0)); });
            if (old && *old != key->value && exists(sql, child->name, ref.name, *old))
                return Problem{
                    Problem::Kind::InUse, table.column(QLatin1String(ref.references.column)),
                    key->value,
                    QStringLiteral("%1s still refer to %2, so it cannot change to %3.")
                        .arg(QLatin1String(child->noun), quoted(*old), quoted(key->value))};
        }
    }
    return std::nullopt;
}

std::optional<Problem> explainUnique(const DatabaseError& error, const tables::Table& table,
                                     const std::vector<SlotInfo>& change)
{
    const QString what = QString::fromUtf8(error.what());
    for (const tables::Column& c : table.columns) {
        if (!c.unique && !c.isKey())
            continue;
        if (!what.contains(
                QStringLiteral("%1.%2").arg(QLatin1String(table.name), QLatin1String(c.name))))
            continue;
        const SlotInfo* slot = slotFor(change, c.name);
        if (!slot)
            continue;
        const QString text =
            c.isKey() ? QStringLiteral("%1 with the id %2 is stored already.")
                            .arg(withArticle(table.noun), quoted(slot->value))
                      : QStringLiteral("%1 %2 belongs to another %3.")
                            .arg(columnWords(c), quoted(slot->value), QLatin1String(table.noun));
        return Problem{Problem::Kind::Taken, &c, slot->value, text};
    }
    return std::nullopt;
}

} // namespace

QString columnWords(const tables::Column& column)
{
    return QString::fromLatin1(column.name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

Problem explainRefusal(Sql& sql, const DatabaseError& error, const tables::Table& table,
                       const std::vector<SlotInfo>& change)
{
    std::optional<Problem> why;
    if (error.isForeignKey())
        why = explainForeignKey(sql, table, change);
    else if (error.isUnique())
        why = explainUnique(error, table, change);
    if (why)
        return *why;
    Problem other;
    other.text = QString::fromUtf8(error.what());
    if (error.isForeignKey())
        other.kind = Problem::Kind::InUse; // a delete or key change that children still refer to
    return other;
}

std::optional<QString> textLimitProblem(const tables::Table& table,
                                        const std::vector<SlotInfo>& change, bool typed)
{
    for (const SlotInfo& s : change) {
        const QString* text = std::get_if<QString>(&s.value);
        const tables::Column* column =
            s.present && text ? table.column(QLatin1String(s.column)) : nullptr;
        if (!column)
            continue;
        const qsizetype limit =
            typed && column->textLimit > 0 ? column->textLimit : FieldLimits::kMaxText;
        const qsizetype length =
            typed && column->textLimit > 0 ? text->size() : FieldLimits::workbookLength(*text);
        if (length > limit)
            return QStringLiteral("%1 is longer than %2 characters.")
                .arg(columnWords(*column))
                .arg(limit);
        if (FieldLimits::hasForbiddenControls(*text))
            return QStringLiteral("%1 holds a control character.").arg(columnWords(*column));
    }
    return std::nullopt;
}

} // namespace books
