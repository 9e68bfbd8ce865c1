#pragma once

#include "books/books.h"

#include "database/edit_log.h"

#include <QFileInfo>
#include <QJsonObject>

#include <functional>

// The operations that replace or erase the books as a whole: the imports of a backup workbook,
// Reset All Data, a copy of the books restored and the demo data. Each is announced as a whole
// (ChangeSet::everything); whoever shows the books reloads them.
namespace books::whole {

// The operations' names, as an edit log shows them.
inline const QString kImportMerge = QStringLiteral("Import (Merge)");
inline const QString kImportAppend = QStringLiteral("Import (Append)");
inline const QString kImportOverwrite = QStringLiteral("Import (Overwrite)");
inline const QString kResetAndRestore = QStringLiteral("Reset & Restore");
inline const QString kResetAllData = QStringLiteral("Reset All Data");
inline const QString kCopyRestored = QStringLiteral("Copy restored");
inline const QString kDemoDataSeeded = QStringLiteral("Demo data seeded");

// The number of records of each ledger table, as an entry of the log records what an operation
// erased or replaced: {"transactions": 120, …}.
QJsonObject recordCounts(Sql& sql);
// The name and SHA-256 of a copy the operation took before it changed anything, for its entry.
QJsonObject copyNote(const std::optional<QString>& path, const QString& nameKey = {});

// The entries of the log as they are now, to bring back after the books were replaced by a copy.
std::vector<edit_log::Entry> logEntries(Sql& sql);
// Appends the entries whose id the log does not hold yet, in their order. Returns how many.
qint64 bringIntoLog(Sql& sql, const std::vector<edit_log::Entry>& entries);
// After a copy replaced the books: the entries written since the copy come back, then the
// restore's own entry, in one transaction.
void logCopyRestored(Sql& sql, const std::vector<edit_log::Entry>& before, const QString& fileName,
                     const std::optional<QString>& safetyCopy);

// Erases every record, children before the records they refer to.
void eraseAll(BookWriter& writer);
// Erases the vouchers and the account heads, and nothing else.
void eraseVouchersAndHeads(BookWriter& writer);

// An import of the workbook `path` as the operation `operation` (one of the four above): body
// reads the workbook and writes each row through the writer, in one transaction.
template <class F>
auto importWorkbook(Books& books, const QString& operation, const QString& path, F body)
{
    return books.apply(operation, Source::workbook(QFileInfo(path).fileName()), std::move(body),
                       true);
}

// Reset All Data: underLock runs first, under the write lock and before anything is erased (the
// safety copy of the books as they are; it returns the copy's path, if one was written), then
// every record goes. The log stays, with an entry of what was erased.
QFuture<void> resetAll(Books& books, Source source,
                       std::function<std::optional<QString>(Sql&)> underLock);

// A copy of the books written over them by replace(Sql&), which brings its own transaction and
// returns what it did, with `safetyCopy` (the books as they were). The log keeps the entries
// written since the copy, and records the restore.
template <class F> auto restoreCopy(Books& books, const QString& fileName, F replace)
{
    return books.replaceWhole(kCopyRestored, Source::backupCopy(fileName),
                              [fileName, replace = std::move(replace)](Sql& sql) mutable {
                                  const auto before = logEntries(sql);
                                  auto done = replace(sql);
                                  logCopyRestored(sql, before, fileName, done.safetyCopy);
                                  return done;
                              });
}

// The demo data of the Sample mode, written by seed(BookWriter&) into empty books.
template <class F> QFuture<void> seedDemoData(Books& books, F seed)
{
    return books.apply(kDemoDataSeeded, Source::sampleData(), std::move(seed), true);
}

} // namespace books::whole
