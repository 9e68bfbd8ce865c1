#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "books/change_set.h"

class AppDatabase;
class Sql;
namespace books {
class Books;
class BookWriter;
} // namespace books
class WorkbookLayout;
class XlsxReader;

// The outcome of one import.
struct ImportResult {
    int imported = 0;   // rows written (inserted or updated)
    int skipped = 0;    // rows found to exist already (Append only)
    QStringList errors; // one text per failed row, or the one reason nothing was imported
    QStringList notes;  // what the treasurer should know beside the counts (shown after them)
    QStringList warnings; // rows written with a change, such as control characters removed

    bool hasErrors() const { return !errors.isEmpty(); }
    // "12 records imported", then ", 3 skipped", ", 2 errors" and ", 1 warnings" when there are any.
    QString summary() const;
    bool operator==(const ImportResult&) const = default;
};

enum class ImportMode { Merge, Append, Overwrite, Restore };

// How far a long export or import has got: `done` out of `total`, in one unit. Called on the
// database's worker thread, so a screen must hop back to its own thread before touching widgets.
using BackupProgress = std::function<void(qint64 done, qint64 total)>;

// The backup workbook: export of the whole ledger to six sheets (see backup_sheets.h), the four
// import modes and the full erase. Each import mode and the erase is a named operation of the
// books (books/whole_books.h), announced by them once it committed.
//
// Each import mode runs as one database transaction in which every row has its own savepoint:
// a row the database refuses is rolled back alone and reported; any other failure rolls back the
// whole import, the erase of Overwrite and Reset-and-restore included. Just before an import or an
// erase first changes a file database, a safety copy of it is written beside it (see SafetyCopy).
class ExcelService {
public:
    // Asks where to save (file dialog seam), then writes the workbook there. Returns the path, or
    // nothing when the dialog was cancelled. Database and file failures propagate.
    static QCoro::Task<std::optional<QString>> exportAllTables(std::shared_ptr<AppDatabase> database,
                                                               BackupProgress progress = {});

    // Asks for the workbook (file dialog seam) and imports it as the books' operation of `mode`
    // (Import, Append, Overwrite, Reset & Restore); nothing when cancelled. A file that is not a
    // readable .xlsx workbook fails before anything changes.
    static QCoro::Task<std::optional<ImportResult>> pickAndImport(books::Books& books, ImportMode mode,
                                                                  BackupProgress progress = {});

    // Reset All Data: erases every record in one operation (after the safety copy of a file
    // database). Fails as a whole when the database refuses.
    static QCoro::Task<> resetAllTables(books::Books& books, books::Source source);

    // The same work without dialogs, for the headless commands: the workbook is written to
    // exactly `path` (through a temporary file beside it), or read from `path`.
    static QCoro::Task<> exportToFile(std::shared_ptr<AppDatabase> database, QString path,
                                      BackupProgress progress = {});
    static QCoro::Task<ImportResult> importFile(books::Books& books, ImportMode mode, QString path,
                                                BackupProgress progress = {});

    // For a database whose books nobody else holds (tests, benchmarks): the operations run on
    // books made for the call.
    static QCoro::Task<ImportResult> importFile(std::shared_ptr<AppDatabase> database, ImportMode mode,
                                                QString path, BackupProgress progress = {});
    static QCoro::Task<> resetAllTables(std::shared_ptr<AppDatabase> database);

    // "Quenvale_Backup_yyyyMMdd_HHmm.xlsx" for the given local time.
    static QString suggestedFileName(const QDateTime& at);
    // The file dialog's title of each mode.
    static QString dialogTitle(ImportMode mode);
    static QString exportDialogTitle() { return QStringLiteral("Save Backup File"); }

    // Synchronous forms of the work, run on the database's worker thread.
    static void writeWorkbook(Sql& sql, const QString& path, const BackupProgress& progress);
    // `beforeFirstWrite` runs once, inside the import, just before its first change. `layout`
    // places the sheets and columns the mode reads (see WorkbookLayout). Every row is written
    // through `writer`.
    static ImportResult runImport(books::BookWriter& writer, const XlsxReader& workbook,
                                  const WorkbookLayout& layout, ImportMode mode,
                                  const BackupProgress& progress,
                                  const std::function<void()>& beforeFirstWrite = {});
};
