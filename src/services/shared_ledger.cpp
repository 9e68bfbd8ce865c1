/*
 * Invalidation is a generation counter. ticket() returns it and subscribes to the books' change
 * signal, and each change bumps it through forget(). publish() and current() accept only a ledger
 * whose ticket still matches. Example: ticket 3 is taken, the books change to generation 4, and
 * publish(3, …) is ignored.
 */
#include "services/shared_ledger.h"

#include "books/books.h"

#include <algorithm>

quint64 SharedLedger::ticket(books::Books& books)
{
    if (std::find(m_watched.begin(), m_watched.end(), &books) == m_watched.end()) {
        m_watched.push_back(&books);
        // m_watched ensures each books object is connected once.
        connect(&books, &books::Books::changed, this, [this] { forget(); });
    }
    return m_generation;
}

void SharedLedger::publish(quint64 ticket, books::Books& books, const QString& start,
                           const QString& end, std::shared_ptr<const PeriodLedger> ledger)
{
    if (ticket != m_generation)
        return;
    m_ledger = std::move(ledger);
    m_books = &books;
    m_start = start;
    m_end = end;
    m_ticket = ticket;
}

std::shared_ptr<const PeriodLedger> SharedLedger::current(books::Books& books, const QString& start,
                                                          const QString& end) const
{
    if (!m_ledger || m_ticket != m_generation || m_books != &books || m_start != start ||
        m_end != end)
        return nullptr;
    return m_ledger;
}

void SharedLedger::forget()
{
    ++m_generation;
    m_ledger.reset();
}
