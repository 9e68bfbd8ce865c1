#include "database/errors.h"

#include <sqlite3.h>

DatabaseError::DatabaseError(const QString& message, int code, int extendedCode)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_extendedCode(extendedCode)
{
}

bool DatabaseError::isConstraint() const { return (m_code & 0xff) == SQLITE_CONSTRAINT; }

bool DatabaseError::isForeignKey() const { return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY; }

bool DatabaseError::isUnique() const
{
    return m_extendedCode == SQLITE_CONSTRAINT_UNIQUE || m_extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

InvalidDataError::InvalidDataError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}
