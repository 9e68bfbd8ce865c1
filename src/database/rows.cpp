/*
 * Helpers for the row templates: the text form of one SQL value, the error raised for a NULL in a
 * NOT NULL column, and the "Type(field: value, ...)" string built from a table description.
 */
#include "database/rows.h"

#include "database/errors.h"

#include <QStringList>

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

namespace row_fields {

void nullInNotNull(const SqlRow& r, int i)
{
    // Names the offending column by the name the SqlRow reports for it.
    throw DatabaseError(
        QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(r.name(i))));
}

QString textForm(const char* type, const tables::Table& table, const std::vector<SqlValue>& values)
{
    QStringList parts;
    // Stops at the shorter of the two lists, so extra values or extra columns are left out rather
    // than read past the end.
    for (size_t i = 0; i < values.size() && i < table.columns.size(); ++i)
        parts << QLatin1String(table.columns[i].field) + QStringLiteral(": ") +
                     sqlValueText(values[i]);
    return QLatin1String(type) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

} // namespace row_fields
