#pragma once

#include "books/queries.h"
#include "database/edit_log.h"

#include <QDate>
#include <QFuture>
#include <optional>
#include <vector>

namespace books {
class Books;
}

// The screens' reads: each runs its query on the worker, queued behind the operations issued
// before it, and hands back a future of typed rows. A screen never sees the connection.
namespace books::reads {

QFuture<std::vector<AccountHead>> headsForRegister(Books& books);
QFuture<std::vector<queries::CodeEntry>> codeList(Books& books, CodeList list);
QFuture<std::vector<Donor>> donors(Books& books);
QFuture<std::optional<Donor>> donorByCode(Books& books, qint64 code);
QFuture<queries::DonorRegister> donorRegister(Books& books);
QFuture<queries::DonorForm> donorForm(Books& books, const QString& donorId);
QFuture<queries::RegionHeadChoices> regionHeadChoices(Books& books);
QFuture<std::optional<queries::VoucherWithDonor>> voucherWithDonor(Books& books, const QString& id);
QFuture<std::optional<QString>> lastVoucherNo(Books& books, const QString& category);
QFuture<std::optional<QString>> voucherNoTaken(Books& books, const QString& voucherNo,
                                               const QString& category, const QString& exceptId);
// The books' closing date, if they are closed.
QFuture<std::optional<QDate>> closedUntil(Books& books);
// Up to `limit` entries of the edit log that pass `filter`, newest first, after skipping `offset`.
QFuture<std::vector<edit_log::Entry>> logEntries(Books& books, const edit_log::Filter& filter,
                                                 qint64 limit, qint64 offset);

} // namespace books::reads
