/*
 * Turns change-record slots into SlotInfo entries and uses them both to check a record before it
 * is written and to print it as text. info builds one column's entry from the table description,
 * and rowidInfo builds the trailing rowid entry. validateChange collects every offending field
 * into one message and throws InvalidDataError, naming the record through changeText.
 */
#include "database/companions.h"

#include "database/errors.h"

#include <QStringList>

namespace change_slots {

SlotInfo info(const tables::Column& column, bool present, SqlValue value)
{
    return {column.field, column.name,     column.nullable, column.requiredOnInsert(),
            present,      std::move(value)};
}

SlotInfo rowidInfo(const Slot<qint64>& rowid)
{
    // The rowid entry is never required and never holds a present null, so validateChange never
    // flags it.
    return {"rowid", "rowid",           false,
            false,   rowid.has_value(), rowid ? SqlValue(*rowid) : SqlValue(nullptr)};
}

} // namespace change_slots

void validateChange(const char* typeName, const std::vector<SlotInfo>& slotInfos, bool forInsert)
{
    QString problems;
    for (const SlotInfo& s : slotInfos) {
        // The else makes a missing required value the only complaint for that field, so each field
        // adds at most one line.
        if (forInsert && s.requiredOnInsert && !s.present) {
            problems += QStringLiteral("• %1: This value was required, but isn't present\n")
                            .arg(QString::fromLatin1(s.field));
        } else if (s.present && !s.nullable && std::holds_alternative<std::nullptr_t>(s.value)) {
            problems += QStringLiteral(
                            "• %1: This column is not nullable and doesn't have a default value. "
                            "Null fields thus can't be inserted.\n")
                            .arg(QString::fromLatin1(s.field));
        }
    }
    if (!problems.isEmpty())
        throw InvalidDataError(QStringLiteral("Sorry, ") + changeText(typeName, slotInfos) +
                               QStringLiteral(" cannot be used for that because: \n") + problems);
}

QString changeText(const char* typeName, const std::vector<SlotInfo>& slotInfos)
{
    QStringList parts;
    for (const SlotInfo& s : slotInfos) {
        // An absent slot prints as "Value.absent()", so the text shows which slots would be
        // written.
        const QString value = s.present ? QStringLiteral("Value(%1)").arg(sqlValueText(s.value))
                                        : QStringLiteral("Value.absent()");
        parts << QString::fromLatin1(s.field) + QStringLiteral(": ") + value;
    }
    return QString::fromLatin1(typeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}
