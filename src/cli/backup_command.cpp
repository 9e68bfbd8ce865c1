/*
 * Runs the export, import and reset commands. Each one checks its arguments, throwing UsageError
 * for a malformed line, waits on the ExcelService future with blockingWait, and prints its result
 * to stdout.
 */
#include "cli/cli.h"

#include "books/books.h"
#include "database/app_database.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"

#include <QCoroTask>
#include <QFileInfo>

#include <cstdio>

namespace cli {

namespace {

void printLine(const QString& text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

void expectPositionals(const Invocation& inv, qsizetype count)
{
    // For example, "import merge" with one positional is refused as "import takes 2 argument(s).".
    if (inv.positionals().size() != count)
        throw UsageError(QStringLiteral("%1 takes %2 argument(s).").arg(inv.command()).arg(count).toStdString());
}

} // namespace

int runExport(const Invocation& inv)
{
    const auto out = inv.option(QStringLiteral("-o"));
    // An -o given with an empty value is refused the same way as a missing one.
    if (!out || out->isEmpty())
        throw UsageError("export needs -o FILE.xlsx.");
    expectPositionals(inv, 0);
    // true lets export read the Sample database as well.
    const auto db = inv.database(true);
    blockingWait(ExcelService::exportToFile(db, *out));
    printLine(QFileInfo(*out).absoluteFilePath());
    return kOk;
}

int runImport(const Invocation& inv)
{
    expectPositionals(inv, 2);
    const QString modeName = inv.positionals().at(0);
    ImportMode mode;
    if (modeName == QLatin1String("merge"))
        mode = ImportMode::Merge;
    else if (modeName == QLatin1String("append"))
        mode = ImportMode::Append;
    else if (modeName == QLatin1String("overwrite"))
        mode = ImportMode::Overwrite;
    else if (modeName == QLatin1String("restore"))
        mode = ImportMode::Restore;
    else
        throw UsageError(QStringLiteral("Unknown import mode \"%1\".").arg(modeName).toStdString());
    const QString file = inv.positionals().at(1);
    // A missing file is a runtime_error, so it exits with kFailure rather than the usage.
    if (!QFileInfo(file).isFile())
        throw std::runtime_error(QStringLiteral("There is no file %1.").arg(file).toStdString());
    // books(false) makes import, like reset, throw on the Sample database before anything is read.
    const ImportResult result = blockingWait(ExcelService::importFile(inv.books(false), mode, file));
    printLine(result.summary());
    for (const QString& e : result.errors)
        printLine(e);
    for (const QString& w : result.warnings)
        printLine(w);
    for (const QString& note : result.notes)
        printLine(note);
    // Every error, warning and note is printed first, and any row error still makes the exit
    // status kRowErrors.
    return result.hasErrors() ? kRowErrors : kOk;
}

int runReset(const Invocation& inv)
{
    expectPositionals(inv, 0);
    if (!inv.flag(QStringLiteral("--yes")))
        throw UsageError("reset erases all data; confirm with --yes.");
    blockingWait(ExcelService::resetAllTables(inv.books(false), books::Source::command()));
    printLine(QStringLiteral("All data has been erased."));
    return kOk;
}

} // namespace cli
