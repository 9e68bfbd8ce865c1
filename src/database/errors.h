#pragma once

#include <QString>
#include <optional>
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

// What to tell the user when SQLite fails because of the database file itself (it cannot be
// opened, is no database or is damaged, is held by another program, is read-only, or its disk is
// full): a message that names the file and says what to do. Nothing for any other failure.
// `systemError` is the errno of the failed call (sqlite3_system_errno), which tells a folder made
// read-only, and a full disk, from a failing one; when the disk that is full holds SQLite's
// temporary folder rather than the books, the message names that folder.
std::optional<QString> describeFileFault(const QString& path, int code, int extendedCode,
                                         int systemError = 0);

// The folder where SQLite keeps the temporary files of large sorts, found as SQLite finds it.
QString sqliteTemporaryFolder();
