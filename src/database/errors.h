#pragma once

#include <QString>
#include <stdexcept>

// A statement that SQLite refused (constraint, I/O, corrupt file, ...). what() is SQLite's message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, int code = 0, int extendedCode = 0);
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }
    // True for SQLITE_CONSTRAINT and its extended codes.
    bool isConstraint() const;
    bool isForeignKey() const;
    bool isUnique() const;

private:
    int m_code;
    int m_extendedCode;
};

// A change record that must not be written (missing required slot, null in a NOT NULL column).
class InvalidDataError : public std::runtime_error {
public:
    explicit InvalidDataError(const QString& message);
};
