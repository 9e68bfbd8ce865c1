#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <variant>

// A value bound to a statement parameter. Every value that reaches SQLite goes through this;
// SQL text is only ever built from our own column names.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString>;

inline SqlValue sqlValue(const std::optional<QString>& v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
inline SqlValue sqlValue(const std::optional<qint64>& v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

// The text used for a value in the text form of rows and change records.
QString sqlValueText(const SqlValue& v);
