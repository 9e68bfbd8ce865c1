#pragma once

#include "books/books.h"

// Events that change no record of the books but belong in their history (a receipt issued): an
// entry of the edit log of their own, written as an operation.
namespace books {

QFuture<void> logEvent(Books& books, QString operation, QString label, Source source);

} // namespace books
