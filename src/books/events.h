#pragma once

#include "books/books.h"

#include <vector>

// Events that change no record of the books but belong in their history (a receipt issued): an
// entry of the edit log of their own, written as an operation.
namespace books {

QFuture<void> logEvent(Books& books, QString operation, QString label, Source source);

// An event about one record that leaves it as it is.
struct RecordEvent {
    QString recordKind; // "voucher"
    QString recordId;
    QString label;
    QString changes; // JSON details, if any
};

// One entry for each event, all in one operation.
QFuture<void> logRecordEvents(Books& books, QString operation, std::vector<RecordEvent> events,
                              Source source);

} // namespace books
