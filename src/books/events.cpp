#include "books/events.h"

namespace books {

QFuture<void> logEvent(Books& books, QString operation, QString label, Source source)
{
    return books.apply(std::move(operation), std::move(source),
                       [label = std::move(label)](BookWriter& w) { w.logEvent(label); });
}

} // namespace books
