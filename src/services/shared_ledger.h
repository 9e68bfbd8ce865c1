#pragma once

#include "services/period_ledger.h"

#include <QObject>
#include <QString>
#include <memory>

namespace books {
class Books;
}

// The period's ledger as last loaded, shared by the home screen and the transactions browser:
// opening the browser after the home screen reads nothing again. A loaded ledger stays current
// while its books announce no change, the books are not replaced and the period is the same.
class SharedLedger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Taken before a load of these books is queued: a load that a change overtakes is never
    // current.
    quint64 ticket(books::Books& books);
    // Keeps a finished load for the books and period it was read from; a stale one is dropped.
    void publish(quint64 ticket, books::Books& books, const QString& start, const QString& end,
                 std::shared_ptr<const PeriodLedger> ledger);
    // The ledger of these books and this period if one is current; null otherwise.
    std::shared_ptr<const PeriodLedger> current(books::Books& books, const QString& start,
                                                const QString& end) const;
    // Something changed the books in a way that was not announced (a restored copy).
    void forget();

private:
    quint64 m_generation = 0;
    std::shared_ptr<const PeriodLedger> m_ledger;
    const books::Books* m_books = nullptr;
    QString m_start, m_end;
    quint64 m_ticket = 0;
    std::vector<const books::Books*> m_watched; // whose changes end the current load
};
