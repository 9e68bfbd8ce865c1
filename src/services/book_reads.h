#pragma once

#include "services/backup_copies.h"
#include "services/period_ledger.h"
#include "services/transactions_search.h"

#include <QFuture>
#include <memory>
#include <vector>

namespace books {
class Books;
}

// The screens' reads that build more than rows: a loaded period, the browser's search data, the
// list of copies. Each runs on the worker behind the operations issued before it.
namespace reads {

QFuture<std::shared_ptr<const PeriodLedger>> periodLedger(books::Books& books,
                                                          const GlobalSettings& settings);
QFuture<std::shared_ptr<const TransactionsBrowserData>> browserData(books::Books& books,
                                                                    const GlobalSettings& settings);

struct CopiesListing {
    QString databasePath;
    std::vector<BackupCopyInfo> copies; // newest first
};
QFuture<CopiesListing> copies(books::Books& books);

// Replaces the books with the copy `fileName` of their backups folder (see BackupCopies::restore),
// as the operation that logs it.
QFuture<BackupCopies::Restored> restoreCopy(books::Books& books, const QString& fileName);

} // namespace reads
