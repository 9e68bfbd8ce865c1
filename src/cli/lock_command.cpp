/*
 * Handles the lock command. With --until it closes the books up to that day, with --reopen it
 * reopens them, and with neither it only reports. Either change needs --yes. Afterwards it reads
 * the closing date back and prints whether the books are closed and up to when.
 */
#include "cli/cli.h"

#include "books/closing.h"
#include "database/app_database.h"

#include <cstdio>

namespace cli {

int runLock(const Invocation& inv)
{
    if (!inv.positionals().isEmpty())
        throw UsageError(
            "lock takes no arguments besides --until, --reopen, --yes and the database.");
    const auto until = inv.option(QStringLiteral("--until"));
    const bool reopening = inv.flag(QStringLiteral("--reopen"));
    // The two options are checked against each other before --yes, so a conflicting call is
    // refused whatever else it carries.
    if (until && reopening)
        throw UsageError("lock takes --until or --reopen, not both.");
    const GlobalSettings settings = inv.settings();
    books::Books& books = inv.books();
    if ((until || reopening) && !inv.flag(QStringLiteral("--yes")))
        throw UsageError("Closing or reopening the books needs --yes.");
    if (until) {
        // Text not written as yyyy-MM-dd gives an invalid QDate, which becomes a usage error that
        // quotes the text.
        const QDate d = QDate::fromString(*until, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            throw UsageError(
                QStringLiteral("--until must be a date written yyyy-MM-dd, not \"%1\".")
                    .arg(*until)
                    .toStdString());
        const auto outcome =
            books::closing::closeUntil(books, d, books::Source::command()).result();
        if (!outcome.ok())
            throw std::runtime_error(outcome.message.toStdString());
    } else if (reopening) {
        const auto outcome = books::closing::reopen(books, books::Source::command()).result();
        if (!outcome.ok())
            throw std::runtime_error(outcome.message.toStdString());
    }
    // The state is read back from the books rather than taken from the option, so it shows what
    // the change left, or the current closing when nothing was changed.
    const auto closed =
        books.read([](Sql& sql) { return books::closing::closedUntil(sql); }).result();
    const QString text =
        closed ? QStringLiteral("The books are closed up to %1.")
                     .arg(settings.formatDate(closed->toString(QStringLiteral("yyyy-MM-dd"))))
               : QStringLiteral("The books are open.");
    std::printf("%s\n", text.toLocal8Bit().constData());
    return kOk;
}

} // namespace cli
