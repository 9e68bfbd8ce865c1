#pragma once

#include "database/edit_log.h"

#include <QString>

class Sql;

// The edit log checked as `quenvale log verify` and the desktop program after the daily copy
// check it: the chain of seals, then the log against the head (count and seal) each copy in the
// backups folder holds, so an entry changed or removed with another tool is found even when the
// chain was sealed again after it.
namespace log_check {

struct Result {
    edit_log::Verdict chain;
    QString copyProblem; // the first copy whose head the log does not match, in a sentence
    bool ok() const { return chain.ok() && copyProblem.isEmpty(); }
    // "The edit log is intact: N entries." or the first fault.
    QString text() const;
};

// `databasePath` empty (the Sample's books): the chain alone.
Result check(Sql& sql, const QString& databasePath);

// The head of the log a copy of the books holds, with its first entry's id; nothing when the
// copy keeps no log or cannot be read.
struct CopyHead {
    edit_log::Head head;
    QString firstId;
};
std::optional<CopyHead> headOfCopy(const QString& copyPath);

} // namespace log_check
