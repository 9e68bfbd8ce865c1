#pragma once

#include "database/sql_value.h"

#include <QString>
#include <QtGlobal>
#include <sqlite3.h>
#include <string_view>

// One result row read in place from SQLite's own buffers: no object per column, no copy of a
// text until the caller asks for one. A text stays valid until the statement steps again.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* st)
        : m_st(st)
    {
    }

    int type(int i) const { return sqlite3_column_type(m_st, i); }
    bool isNull(int i) const { return type(i) == SQLITE_NULL; }
    bool isInteger(int i) const { return type(i) == SQLITE_INTEGER; }
    // A whole or a real number.
    bool isNumber(int i) const { return type(i) == SQLITE_INTEGER || type(i) == SQLITE_FLOAT; }
    qint64 integer(int i) const { return sqlite3_column_int64(m_st, i); }
    double real(int i) const { return sqlite3_column_double(m_st, i); }
    // The column as UTF-8 text; empty for NULL.
    std::string_view utf8(int i) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_st, i))) : std::string_view();
    }
    QString text(int i) const
    {
        const std::string_view t = utf8(i);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    const char* name(int i) const { return sqlite3_column_name(m_st, i); }
    // The column as the value it holds: NULL, a whole number, a real number or a text.
    SqlValue value(int i) const
    {
        switch (type(i)) {
        case SQLITE_NULL: return nullptr;
        case SQLITE_INTEGER: return integer(i);
        case SQLITE_FLOAT: return real(i);
        default: return text(i);
        }
    }

private:
    sqlite3_stmt* m_st;
};
