#pragma once

#include <QDateTime>
#include <QString>

namespace SQLite {
class Database;
}

// The copy of the books taken before an import or an erase changes them: SQLite's online backup
// of the open connection into quenvale-backups/quenvale-yyyyMMdd-HHmmss.db beside the database
// file. Only the newest kKeep copies are kept.
class SafetyCopy {
public:
    static constexpr int kKeep = 10;

    // Writes the copy and returns its path. Throws std::runtime_error (and leaves no partial copy)
    // when it cannot be written; the caller then changes nothing.
    static QString make(SQLite::Database& db, const QString& databasePath, const QDateTime& at);
    static QString folderFor(const QString& databasePath);
};
