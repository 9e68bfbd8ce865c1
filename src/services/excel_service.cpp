/*
 * Exports the whole books to an .xlsx workbook, imports such a workbook in one of four modes, and
 * resets all tables. Each import first opens and checks the workbook in a read and returns any
 * refusal without changing anything. The change then runs inside books::whole::importWorkbook: a
 * SafetyCopy is taken just before the first write, the rows and log entries are written, and the
 * import logs its own entry. settleSafetyCopy wraps both the import and the reset, keeping the
 * copy on success and discarding it, then rethrowing, on any failure. The dialog entry points
 * return nullopt when no file is chosen.
 */
#include "services/excel_service.h"

#include "books/books.h"
#include "books/closing.h"
#include "books/whole_books.h"
#include "database/app_database.h"
#include "database/edit_log.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "services/backup_imports.h"
#include "services/log_sheet.h"
#include "services/safety_copy.h"
#include "services/workbook_layout.h"
#include "services/xlsx_reader.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString ImportResult::summary() const
{
    // For example, 10 imported, 2 skipped, no errors and 1 warning give "10 records imported, 2
    // skipped, 1 warnings".
    QString s = QStringLiteral("%1 records imported").arg(imported);
    if (skipped > 0)
        s += QStringLiteral(", %1 skipped").arg(skipped);
    if (!errors.isEmpty())
        s += QStringLiteral(", %1 errors").arg(errors.size());
    if (!warnings.isEmpty())
        s += QStringLiteral(", %1 warnings").arg(warnings.size());
    return s;
}

QString ExcelService::suggestedFileName(const QDateTime& at)
{
    // The name is stamped with the given moment to the minute, using the format yyyyMMdd_HHmm.
    return QStringLiteral("Quenvale_Backup_") + at.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".xlsx");
}

QString ExcelService::dialogTitle(ImportMode mode)
{
    // Merge and Overwrite fall through to the generic title.
    switch (mode) {
    case ImportMode::Append: return QStringLiteral("Select Backup / Migration File");
    case ImportMode::Restore: return QStringLiteral("Select Backup File to Restore");
    case ImportMode::Merge:
    case ImportMode::Overwrite: break;
    }
    return QStringLiteral("Select Backup File");
}

namespace {

CopyReason copyReason(ImportMode mode)
{
    // Only Restore records its copy as taken before a restore; every other mode counts as taken
    // before an import.
    return mode == ImportMode::Restore ? CopyReason::BeforeRestore : CopyReason::BeforeImport;
}

} // namespace

using backup_imports::refusal;
using backup_imports::sheetsRead;

QCoro::Task<> ExcelService::exportToFile(std::shared_ptr<AppDatabase> database, QString path, BackupProgress progress)
{
    // Every co_await here awaits a named object: GCC 12 destroys a lambda passed by value inside
    // a co_await expression twice (a double free of its captures).
    auto written = database->run([path, progress](Sql& sql) { writeWorkbook(sql, path, progress); });
    co_await written;
}

QCoro::Task<std::optional<QString>> ExcelService::exportAllTables(std::shared_ptr<AppDatabase> database,
                                                                  BackupProgress progress)
{
    FileDialogs& dialogs = FileDialogs::require();
    auto asked = dialogs.saveFile(exportDialogTitle(), suggestedFileName(Clock::current().now()), QStringLiteral("xlsx"));
    const std::optional<QString> chosen = co_await asked;
    // A cancelled dialog or an empty path ends with nullopt, and nothing is written.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QString path = *chosen;
    // The extension is added when it is missing, so the returned path is the file actually
    // written.
    if (!path.endsWith(QLatin1String(".xlsx")))
        path += QStringLiteral(".xlsx");
    auto exported = exportToFile(database, path, progress);
    co_await exported;
    co_return path;
}

namespace {

// A change that went through keeps its safety copy; one that failed anywhere, its COMMIT
// included (a folder turned read-only, a full disk), takes it away again.
template <class T>
QCoro::Task<T> settleSafetyCopy(std::shared_ptr<AppDatabase> database,
                                std::shared_ptr<SafetyCopy> copy, QFuture<T> change)
{
    std::exception_ptr failure;
    // std::optional<void> is not allowed, so a void change stores true as its mark of success.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await change;
            result = true;
        } else {
            result = co_await change;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // discard runs before the rethrow, so a failed change leaves no copy behind and the caller
    // still sees the original exception.
    if (failure) {
        copy->discard();
        std::rethrow_exception(failure);
    }
    // keep runs on the database through run and is awaited before the result is returned.
    auto kept = database->run([copy](Sql&) { copy->keep(); });
    co_await kept;
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

} // namespace

namespace {

const QString& operationName(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Append: return books::whole::kImportAppend;
    case ImportMode::Overwrite: return books::whole::kImportOverwrite;
    case ImportMode::Restore: return books::whole::kResetAndRestore;
    case ImportMode::Merge: break;
    }
    // Merge is the value left after the switch, so it is also the default.
    return books::whole::kImportMerge;
}

const char* modeName(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Append: return "Append";
    case ImportMode::Overwrite: return "Overwrite";
    case ImportMode::Restore: return "Reset & Restore";
    case ImportMode::Merge: break;
    }
    return "Merge";
}

// A low estimate of the rows an import reads, to know whether its log entries will outnumber the
// log's: few rows of a backup take more than 256 bytes of their sheet's XML.
qint64 rowsAtLeast(const XlsxReader& reader, const WorkbookLayout& layout, ImportMode mode)
{
    qint64 bytes = 0;
    for (const QString& s : sheetsRead(mode))
        bytes += reader.sheetSize(layout.sheet(s).name);
    // For example, sheets totalling 512000 bytes give at least 2000 rows.
    return bytes / 256;
}

// The import's own entry in the edit log: the workbook (name and SHA-256), the mode, the counts,
// and for the modes that erase first what they replaced and the safety copy that holds it.
void logImport(books::BookWriter& writer, const QString& path, ImportMode mode,
               const ImportResult& result, const QJsonObject& before,
               const std::optional<QString>& safetyCopy, qint64 broughtIn)
{
    QJsonObject details = books::whole::copyNote(path, QStringLiteral("workbook"));
    details.insert(QStringLiteral("mode"), QLatin1String(modeName(mode)));
    details.insert(QStringLiteral("imported"), result.imported);
    details.insert(QStringLiteral("skipped"), result.skipped);
    details.insert(QStringLiteral("errors"), int(result.errors.size()));
    // logEntriesBroughtIn is recorded only when some entries were brought in.
    if (broughtIn > 0)
        details.insert(QStringLiteral("logEntriesBroughtIn"), double(broughtIn));
    // Only the modes that erase first record the counts they replaced and the note on the safety
    // copy.
    if (mode == ImportMode::Overwrite || mode == ImportMode::Restore) {
        details.insert(QStringLiteral("replaced"), before);
        const QJsonObject copy = books::whole::copyNote(safetyCopy);
        for (auto it = copy.begin(); it != copy.end(); ++it)
            details.insert(it.key(), it.value());
    }
    // The event text is the file name followed by the summary, for example "backup.xlsx: 10
    // records imported", and the details are stored as compact JSON.
    writer.logEvent(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), result.summary()),
                    QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
}

} // namespace

QCoro::Task<ImportResult> ExcelService::importFile(books::Books& books, ImportMode mode, QString path,
                                                   BackupProgress progress)
{
    // Opened and checked first; the safety copy is taken inside the one transaction that changes
    // anything, just before its first write, and stays only if the import goes through.
    struct Opened {
        std::shared_ptr<XlsxReader> reader;
        std::shared_ptr<WorkbookLayout> layout;
        std::optional<ImportResult> refused;
    };
    // Opening and checking run as a read, so a workbook that refusal turns down returns before any
    // safety copy is taken or any write is made.
    auto opening = books.read([path, mode](Sql&) {
        std::shared_ptr<XlsxReader> reader = XlsxReader::open(path);
        reader->keepColumns(WorkbookLayout::kColumnsRead);
        auto layout =
            std::make_shared<WorkbookLayout>(*reader, sheetsRead(mode), mode != ImportMode::Append);
        if (auto r = refusal(*layout, mode))
            return Opened{nullptr, nullptr, r};
        return Opened{reader, layout, std::nullopt};
    });
    const Opened opened = co_await opening;
    if (opened.refused)
        co_return *opened.refused;
    // The operation takes the write lock first, so the copy holds exactly the books it changes.
    auto copy = std::make_shared<SafetyCopy>(copyReason(mode));
    auto importing = books::whole::importWorkbook(
        books, operationName(mode), path,
        [reader = opened.reader, layout = opened.layout, mode, progress, copy, path,
         format = books.dateFormat()](books::BookWriter& writer) {
            // Overwrite would erase the vouchers of the closed years with the others.
            if (mode == ImportMode::Overwrite && writer.closedUntil())
                return ImportResult{
                    0, 0,
                    {QStringLiteral("%1 Overwrite erases every voucher, so it cannot run while the "
                                    "books are closed.")
                         .arg(books::closing::closedText(*writer.closedUntil(),
                                                         format))}};
            // The counts are taken before runImport erases or adds anything, so they describe what
            // is being replaced.
            const QJsonObject before = books::whole::recordCounts(writer.sql());
            // BulkAppend is sized by the estimate from rowsAtLeast and closed by finish, which
            // runs after the import's own log entry.
            edit_log::BulkAppend bulk(writer.sql(), rowsAtLeast(*reader, *layout, mode));
            // The callback lets runImport take the safety copy at its first write, inside this
            // same transaction.
            ImportResult result = runImport(writer, *reader, *layout, mode, progress,
                                            [&] { copy->take(writer.sql()); });
            qint64 broughtIn = 0;
            // Only Merge and Restore carry log entries over from the workbook.
            if (mode == ImportMode::Merge || mode == ImportMode::Restore)
                broughtIn = log_sheet::bringEntries(*reader, writer.sql());
            // Reset & Restore takes the books' own settings (the closed date) with the books.
            if (mode == ImportMode::Restore) {
                for (const auto& [key, value] : log_sheet::bookSettings(*reader))
                    writer.setBookSetting(key, value.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(value));
            }
            logImport(writer, path, mode, result, before, copy->path(), broughtIn);
            bulk.finish();
            return result;
        });
    auto settled = settleSafetyCopy(books.database(), copy, importing);
    co_return co_await settled;
}

QCoro::Task<ImportResult> ExcelService::importFile(std::shared_ptr<AppDatabase> database, ImportMode mode,
                                                   QString path, BackupProgress progress)
{
    // Builds a Books over the database for callers that hold only the database.
    books::Books books(std::move(database));
    auto imported = importFile(books, mode, std::move(path), std::move(progress));
    co_return co_await imported;
}

QCoro::Task<std::optional<ImportResult>> ExcelService::pickAndImport(books::Books& books,
                                                                     ImportMode mode,
                                                                     BackupProgress progress)
{
    FileDialogs& dialogs = FileDialogs::require();
    auto asked = dialogs.pickFile(ExcelService::dialogTitle(mode), QStringLiteral("xlsx"));
    const std::optional<QString> path = co_await asked;
    // A cancelled dialog or an empty path returns nullopt without importing.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    auto imported = ExcelService::importFile(books, mode, *path, progress);
    co_return co_await imported;
}

QCoro::Task<> ExcelService::resetAllTables(books::Books& books, books::Source source)
{
    auto copy = std::make_shared<SafetyCopy>(CopyReason::BeforeReset);
    // resetAll calls this callback, which takes the copy with the given Sql and returns its path
    // to resetAll.
    QFuture<void> erased = books::whole::resetAll(books, std::move(source), [copy](Sql& sql) {
        copy->take(sql);
        return copy->path();
    });
    auto settled = settleSafetyCopy(books.database(), copy, erased);
    co_await settled;
}

QCoro::Task<> ExcelService::resetAllTables(std::shared_ptr<AppDatabase> database)
{
    books::Books books(std::move(database));
    // The reset is attributed to books::Source::command().
    auto erased = resetAllTables(books, books::Source::command());
    co_await erased;
}
