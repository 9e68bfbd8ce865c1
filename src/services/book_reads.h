#pragma once

#include "services/backup_copies.h"
#include "services/period_ledger.h"
#include "services/period_totals.h"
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

// The period's vouchers and, from the aggregate in the same job, the sums of them.
struct PeriodLoad {
    std::shared_ptr<const PeriodLedger> ledger;
    PeriodTotals totals;
};
QFuture<PeriodLoad> periodLedger(books::Books& books, const GlobalSettings& settings);
// The browser's search data over `loaded`, or over the period read anew when it is null.
QFuture<std::shared_ptr<const TransactionsBrowserData>>
browserData(books::Books& books, const GlobalSettings& settings,
            std::shared_ptr<const PeriodLedger> loaded = nullptr);

struct CopiesListing {
    QString databasePath;
    std::vector<BackupCopyInfo> copies; // newest first
};
QFuture<CopiesListing> copies(books::Books& books);

// Replaces the books with the copy `fileName` of their backups folder (see BackupCopies::restore),
// as the operation that logs it.
QFuture<BackupCopies::Restored> restoreCopy(books::Books& books, const QString& fileName);

} // namespace reads
