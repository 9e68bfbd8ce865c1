/*
 * Writes edit-log entries that change no record. Each function hands Books::apply an operation
 * name, a source and a lambda, and that lambda logs through the BookWriter it is given.
 */
#include "books/events.h"

namespace books {

QFuture<void> logEvent(Books& books, QString operation, QString label, Source source)
{
    return books.apply(std::move(operation), std::move(source),
                       [label = std::move(label)](BookWriter& w) { w.logEvent(label); });
}

QFuture<void> logRecordEvents(Books& books, QString operation, std::vector<RecordEvent> events,
                              Source source)
{
    return books.apply(std::move(operation), std::move(source),
                       [events = std::move(events)](BookWriter& w) {
                           // Each event becomes its own entry, in the vector's order, inside the
                           // one operation.
                           for (const RecordEvent& e : events)
                               w.logEvent(e.label, e.changes, e.recordKind, e.recordId);
                       });
}

} // namespace books
