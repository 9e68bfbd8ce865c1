#pragma once

#include "books/queries.h"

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

} // namespace books::reads
