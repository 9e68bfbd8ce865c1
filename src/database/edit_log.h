#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Sql;

// The books' edit log: an append-only list of entries, each sealed by a SHA-256 over its content
// and the previous entry's seal, so a changed or removed entry breaks the chain from there on.
// Entries are appended only in the transaction of the change they record.
namespace edit_log {

struct Entry {
    qint64 number = 0;  // the running number, from 1
    QString id;         // stays with the entry when it travels through a workbook
    QString changedAt;  // UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ"
    QString operation;  // "Voucher added"
    QString recordKind; // "voucher", empty for an event that changes no record
    QString recordId;
    QString label;   // "Voucher 12 of 2026-04-01", "Donor 7 A. Rao"
    QString changes; // JSON: {"before": {column: value}, "after": {…}}; empty when there is none
    QString source;  // "the entry form"
    QString hash;
};

// The count and the seal of the newest entry; what a copy records of the log.
struct Head {
    qint64 count = 0;
    QString hash;
    bool operator==(const Head&) const = default;
};

// The seal of `e` after the entry sealed `previous` (empty for the first).
QString hashOf(const Entry& e, const QString& previous);

Head head(Sql& sql);

// Appends `e` as the next entry: number, seal, a new id unless it has one, the time now (UTC)
// unless it has one. Returns the entry as stored.
Entry append(Sql& sql, Entry e);

// The entry numbered `number`, if the log holds it.
std::optional<Entry> entry(Sql& sql, qint64 number);

// True when an entry of this id is in the log.
bool contains(Sql& sql, const QString& id);

struct Filter {
    QString fromUtc; // inclusive, compared with changed_at; empty: no bound
    QString toUtc;   // exclusive
    QString recordId;
    QString recordKind;
    QString operation;
    QString text; // in operation, label, changes or source
};

// Entries matching `filter`, newest first, `limit` of them after skipping `offset` (limit < 0:
// all).
std::vector<Entry> read(Sql& sql, const Filter& filter = {}, qint64 limit = -1, qint64 offset = 0);
// How many entries match `filter`.
qint64 count(Sql& sql, const Filter& filter);
// Every entry in order, oldest first, one at a time (for a check or an export of a long log).
void forEach(Sql& sql, const std::function<void(const Entry&)>& fn);
// The entries matching `filter`, oldest first, one at a time (the Edit Log report).
void forEach(Sql& sql, const Filter& filter, const std::function<void(const Entry&)>& fn);

struct Verdict {
    qint64 entries = 0;
    std::optional<qint64> firstBad; // the number of the first entry that does not match
    QString problem;                // why, in a sentence
    bool ok() const { return !firstBad; }
};

// Checks every entry's number and seal against the chain.
Verdict verify(Sql& sql);

// For an operation that appends more entries in one transaction than the log holds (an import
// into new books): the index of record ids is set aside while it lives and built again by
// finish() in one sort, which costs a third of keeping it up entry by entry. If the operation
// fails, the rollback of its transaction brings the index back with the rest.
class BulkAppend {
public:
    BulkAppend(Sql& sql, qint64 coming);
    BulkAppend(const BulkAppend&) = delete;
    BulkAppend& operator=(const BulkAppend&) = delete;
    // Builds the index again; call it before the transaction commits.
    void finish();

private:
    Sql& m_sql;
    bool m_setAside = false;
};

// The first entry, "Edit log started", with the number of records of each kind already present.
void start(Sql& sql);

} // namespace edit_log
