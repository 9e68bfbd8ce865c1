#pragma once

#include <QString>

#include <stdexcept>

// An output the program refuses to write because it would replace the books, a file in the folder
// of their copies, or another database. what() says which, for the user.
class OutputRefused : public std::runtime_error {
public:
    explicit OutputRefused(const QString& why);
};

// The files no report, workbook or printout of ours may replace. The database layer names the
// books (and the folder of their copies) as it opens them; every writer of a file the user chose
// asks checkOutput() first.
class ProtectedFiles {
public:
    // The books at `path`, with their journal; they need not exist yet.
    static void protectFile(const QString& path);
    // Every file in `folder` and below it.
    static void protectFolder(const QString& folder);

    // Throws OutputRefused when writing `target` would replace a protected file (under any other
    // spelling: a symbolic link, "..", a hard link), put a file in a protected folder, or replace
    // an existing SQLite database of any name.
    static void checkOutput(const QString& target);
};
