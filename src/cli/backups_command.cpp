/*
 * Lists or restores the safety and automatic copies of the books file. With no positionals it
 * prints one tab-separated line per copy: name, time, reason, size and voucher count. "restore
 * NAME --yes" passes BackupCopies::restore to whole::restoreCopy, waits for its result and prints
 * what came back and where the previous books were saved.
 */
#include "cli/cli.h"

#include "books/whole_books.h"
#include "database/app_database.h"
#include "platform/clock.h"
#include "services/backup_copies.h"

#include <QLocale>

#include <cstdio>

namespace cli {

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// The file of the books, opened (and so tidied and brought up to date) as every command opens it.
QString booksPath(AppDatabase& db)
{
    return db.runSync([](Sql& sql) { return sql.filePath(); });
}

QString whenText(const GlobalSettings& settings, const QDateTime& at)
{
    // The date in the settings' format, then the 24-hour time, for example the formatted day
    // followed by " 14:05".
    return settings.formatDateTime(at) + QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm"));
}

QString vouchersText(const std::optional<qint64>& n)
{
    // A fixed English (US) locale keeps the digit grouping the same on every machine: 1234 prints
    // as "1,234 vouchers", and an unreadable count as "unreadable".
    return n ? QLocale(QLocale::English, QLocale::UnitedStates).toString(*n) +
                   QStringLiteral(" vouchers")
             : QStringLiteral("unreadable");
}

} // namespace

int runBackups(const Invocation& inv)
{
    const QStringList& args = inv.positionals();
    const bool restoring = !args.isEmpty() && args[0] == QLatin1String("restore");
    // The checks run in this order, so "backups list" fails as an unknown command before any flag
    // is looked at.
    if (!args.isEmpty() && !restoring)
        throw UsageError(
            QStringLiteral("Unknown backups command \"%1\".").arg(args[0]).toStdString());
    if (restoring && args.size() != 2)
        throw UsageError("backups restore takes the name of one copy.");
    if (!restoring && inv.flag(QStringLiteral("--yes")))
        throw UsageError("--yes goes with backups restore.");
    if (restoring && !inv.flag(QStringLiteral("--yes")))
        throw UsageError("backups restore replaces the books; confirm with --yes.");
    // Checked only after the syntax; it throws a runtime_error, which gives exit status 1 and no
    // usage.
    if (inv.flag(QStringLiteral("--sample")))
        throw std::runtime_error("The Sample database lives in memory and has no copies.");

    books::Books& books = inv.books(false);
    const QString path = booksPath(*books.database());
    const GlobalSettings settings = inv.settings();
    if (!restoring) {
        const auto copies = BackupCopies::list(path);
        // An empty listing is reported on stderr and still returns kOk.
        if (copies.empty())
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("There are no copies in %1.")
                             .arg(BackupCopies::folderFor(path))
                             .toLocal8Bit()
                             .constData());
        for (const BackupCopyInfo& c : copies) {
            printLine(QStringList{c.name.fileName, whenText(settings, c.name.at),
                                  reasonText(c.name.reason), sizeText(c.size),
                                  vouchersText(c.vouchers)}
                          .join(QLatin1Char('\t')));
        }
        return kOk;
    }

    const QString name = args[1];
    const auto done =
        books::whole::restoreCopy(books, name, [path, name](Sql& sql) {
            // path and name are captured by value because the lambda runs later, inside
            // replaceWhole.
            return BackupCopies::restore(sql, path, name, Clock::current().now());
        }).result();
    printLine(QStringLiteral("Restored %1 (%2, %3, %4).")
                  .arg(done.copy.fileName, whenText(settings, done.copy.at),
                       reasonText(done.copy.reason), vouchersText(done.vouchers)));
    // Printed only when restore reports that a copy of the previous books was written.
    if (done.safetyCopy)
        printLine(QStringLiteral("The books as they were before are in %1.").arg(*done.safetyCopy));
    return kOk;
}

} // namespace cli
