/*
 * Wraps each screen read as a job on the books' worker and hands back its future. The lambdas
 * capture the settings and the loaded ledger by value because they run later, on the worker, after
 * the caller's copies may be gone. A period load fills the ledger and its totals in one job.
 */
#include "services/book_reads.h"

#include "books/books.h"
#include "books/whole_books.h"
#include "platform/clock.h"

namespace reads {

QFuture<PeriodLoad> periodLedger(books::Books& books, const GlobalSettings& settings)
{
    return books.read([settings](Sql& sql) {
        PeriodLoad load;
        load.ledger = std::make_shared<const PeriodLedger>(loadPeriodLedger(sql, settings));
        load.totals = loadPeriodTotals(sql, settings);
        return load;
    });
}

QFuture<std::shared_ptr<const TransactionsBrowserData>>
browserData(books::Books& books, const GlobalSettings& settings,
            std::shared_ptr<const PeriodLedger> loaded)
{
    // A ledger already loaded is reused as is; only a null one makes the job read the period
    // again.
    return books.read([settings, loaded](Sql& sql) {
        return makeTransactionsBrowserData(
            loaded ? loaded : std::make_shared<const PeriodLedger>(loadPeriodLedger(sql, settings)),
            settings);
    });
}

QFuture<CopiesListing> copies(books::Books& books)
{
    return books.read([](Sql& sql) {
        CopiesListing listing;
        listing.databasePath = sql.filePath();
        listing.copies = BackupCopies::list(listing.databasePath);
        return listing;
    });
}

QFuture<BackupCopies::Restored> restoreCopy(books::Books& books, const QString& fileName)
{
    // The copy is restored through the whole-books path, which runs this lambda with the worker's
    // connection and stamps it with the clock's current time.
    return books::whole::restoreCopy(books, fileName, [fileName](Sql& sql) {
        return BackupCopies::restore(sql, sql.filePath(), fileName, Clock::current().now());
    });
}

} // namespace reads
