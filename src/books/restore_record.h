#pragma once

#include "books/books.h"
#include "database/edit_log.h"

#include <QFuture>
#include <QString>

// A deleted record put back from the edit log: the entry of its deletion holds its id and every
// value, so the record returns as it was, as a new operation of its own.
namespace books::restore {

// Whether the entry records the deletion of a record that can be brought back (a voucher, a
// donor, an account head, a region or a relationship).
bool canRestore(const QString& operation, const QString& recordKind, const QString& changes);

// "Voucher restored from entry N": reinserts the record deleted by `entry` with its id
// and values; a donor comes back with the family members deleted with it. Refused, changing
// nothing, when the record is back already, a record it refers to is gone, its code is taken or
// its date lies in the closed period.
QFuture<Outcome> fromEntry(Books& books, edit_log::Entry entry, Source source);

} // namespace books::restore
