/*
 * Checks the edit log in two stages. First, edit_log::verify walks the chain of seals in the open
 * books. Then, when the books have a file path, each backup copy listed for that path is opened
 * read-only, and its last entry's seq and seal are compared with the live log's entry at the same
 * seq. A copy that cannot be read, keeps no log, or starts with another first id is passed over.
 * The first mismatch ends the check as a sentence in Result::copyProblem, and Result::text turns
 * either fault, or the entry count, into the message.
 */
#include "services/log_check.h"

#include "database/sql.h"
#include "services/backup_copies.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QFileInfo>

namespace log_check {

QString Result::text() const
{
    // The chain's fault is reported first; check returns before looking at copies when the chain
    // fails, so it never sets both.
    if (!chain.ok())
        return QStringLiteral("The edit log is not intact: %1").arg(chain.problem);
    if (!copyProblem.isEmpty())
        return QStringLiteral("The edit log is not intact: %1").arg(copyProblem);
    return QStringLiteral("The edit log is intact: %1 entries.").arg(chain.entries);
}

std::optional<CopyHead> headOfCopy(const QString& copyPath)
{
    try {
        // Read-only, so looking at a copy never changes it; a missing or unreadable file throws
        // and ends in the catch below.
        SQLite::Database db(copyPath.toStdString(), SQLite::OPEN_READONLY);
        if (!db.tableExists("edit_log"))
            return std::nullopt;
        CopyHead out;
        // The earliest entry by seq ties the copy to the live books' history; a log table with no
        // rows gives nothing.
        SQLite::Statement first(db, "SELECT id FROM edit_log ORDER BY seq ASC LIMIT 1");
        if (!first.executeStep())
            return std::nullopt;
        out.firstId = QString::fromStdString(first.getColumn(0).getString());
        // The highest seq stands as the head's count and its hash as the seal; if no row came
        // back, the head keeps its defaults.
        SQLite::Statement last(db, "SELECT seq, hash FROM edit_log ORDER BY seq DESC LIMIT 1");
        if (last.executeStep()) {
            out.head.count = last.getColumn(0).getInt64();
            out.head.hash = QString::fromStdString(last.getColumn(1).getString());
        }
        return out;
    } catch (const std::exception&) {
        // A copy that cannot be read is the copies' own check's business, not the log's.
        return std::nullopt;
    }
}

Result check(Sql& sql, const QString& databasePath)
{
    Result r;
    r.chain = edit_log::verify(sql);
    // Copies are compared only against a chain that verifies; with no path, there is no backups
    // folder to look in.
    if (!r.chain.ok() || databasePath.isEmpty())
        return r;
    // With an empty live log, firstId stays empty, so a copy whose first id holds any text never
    // matches and is skipped.
    const QString firstId =
        sql.scalarInt(QStringLiteral("SELECT count(*) FROM edit_log")).value_or(0) > 0
            ? [&] {
                  QString id;
                  sql.forEachRow(QStringLiteral("SELECT id FROM edit_log ORDER BY seq LIMIT 1"), {},
                                 [&](const SqlRow& row) { id = row.text(0); });
                  return id;
              }()
            : QString();
    for (const BackupCopyInfo& copy : BackupCopies::list(databasePath)) {
        const auto held = headOfCopy(copy.path);
        // A copy of other books (brought from elsewhere) holds another history.
        if (!held || held->firstId != firstId || held->head.count == 0)
            continue;
        // The live log's seal at the copy's head seq. For example, a copy with a head count of 120
        // against a live log of 100 entries finds no row, so ours stays empty and the shortfall is
        // reported.
        std::optional<QString> ours;
        sql.forEachRow(QStringLiteral("SELECT hash FROM edit_log WHERE seq = ?"),
                       {held->head.count}, [&](const SqlRow& row) { ours = row.text(0); });
        if (!ours) {
            r.copyProblem = QStringLiteral("entries up to %1 were kept in the copy %2, but the log "
                                           "holds only %3.")
                                .arg(held->head.count)
                                .arg(copy.name.fileName)
                                .arg(r.chain.entries);
            return r;
        }
        // Unequal seals at the same seq mean the live log's history up to that entry is not the
        // one the copy kept; only the first such copy is reported.
        if (*ours != held->head.hash) {
            r.copyProblem = QStringLiteral("the entries up to %1 differ from those kept in the "
                                           "copy %2.")
                                .arg(held->head.count)
                                .arg(copy.name.fileName);
            return r;
        }
    }
    return r;
}

} // namespace log_check
