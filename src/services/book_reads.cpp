#include "services/book_reads.h"

#include "books/books.h"
#include "books/whole_books.h"
#include "platform/clock.h"

namespace reads {

QFuture<std::shared_ptr<const PeriodLedger>> periodLedger(books::Books& books,
                                                          const GlobalSettings& settings)
{
    return books.read([settings](Sql& sql) {
        return std::shared_ptr<const PeriodLedger>(
            std::make_shared<PeriodLedger>(loadPeriodLedger(sql, settings)));
    });
}

QFuture<std::shared_ptr<const TransactionsBrowserData>> browserData(books::Books& books,
                                                                    const GlobalSettings& settings)
{
    return books.read([settings](Sql& sql) {
        return makeTransactionsBrowserData(loadPeriodLedger(sql, settings), settings);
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
    return books::whole::restoreCopy(books, fileName, [fileName](Sql& sql) {
        return BackupCopies::restore(sql, sql.filePath(), fileName, Clock::current().now());
    });
}

} // namespace reads
