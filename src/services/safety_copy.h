#pragma once

#include "services/backup_copies.h"

#include <QString>
#include <optional>

class Sql;

// The copy of the books taken just before an import or an erase changes them. It counts only if
// the change goes through: a change that fails takes its copy away again, so refused workbooks
// never push good copies out of the folder. Nothing is copied for an in-memory database, nor
// when the books are those of the newest copy already.
class SafetyCopy {
public:
    explicit SafetyCopy(CopyReason reason);

    // "quenvale-backups" beside the database file.
    static QString folderFor(const QString& databasePath);

    // Takes the copy (once; later calls do nothing), inside the change's transaction before its
    // first write. Throws std::runtime_error when it cannot be written; the caller then changes
    // nothing.
    void take(Sql& sql);
    // The change went through: older copies the retention rule lets go are deleted.
    void keep();
    // The change failed: the copy goes.
    void discard();

    // The copy written, if any.
    const std::optional<QString>& path() const { return m_copy; }

private:
    CopyReason m_reason;
    bool m_taken = false;
    QString m_databasePath;
    std::optional<QString> m_copy;
};
