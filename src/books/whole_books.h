#pragma once

#include "books/books.h"

#include <QFileInfo>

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
// safety copy of the books as they are), then every record goes.
QFuture<void> resetAll(Books& books, Source source, std::function<void(Sql&)> underLock);

// A copy of the books written over them by replace(Sql&), which brings its own transaction.
template <class F> auto restoreCopy(Books& books, const QString& fileName, F replace)
{
    return books.replaceWhole(kCopyRestored, Source::backupCopy(fileName), std::move(replace));
}

// The demo data of the Sample mode, written by seed(BookWriter&) into empty books.
template <class F> QFuture<void> seedDemoData(Books& books, F seed)
{
    return books.apply(kDemoDataSeeded, Source::sampleData(), std::move(seed), true);
}

} // namespace books::whole
