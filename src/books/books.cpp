/*
 * Implements the ChangeSet look-ups and the non-template parts of Books. The destructor waits,
 * under the same lock that apply uses, on the newest queued operation. The date format has its own
 * mutex because apply reads it on the caller's thread.
 */
#include "books/books.h"

namespace books {

bool ChangeSet::touches(const tables::Table& table) const
{
    if (everything)
        return true;
    for (const RecordChange& r : records) {
        // Tables are compared by address, so only the same tables::Table object matches.
        if (r.table == &table)
            return true;
    }
    return false;
}

QStringList ChangeSet::ids(const tables::Table& table) const
{
    QStringList out;
    for (const RecordChange& r : records) {
        if (r.table == &table)
            out << r.id;
    }
    return out;
}

Books::Books(std::shared_ptr<AppDatabase> database, QObject* parent)
    : QObject(parent)
    , m_database(std::move(database))
{
    // Registered so a ChangeSet can travel through the queued delivery of changed().
    qRegisterMetaType<books::ChangeSet>();
}

Books::~Books()
{
    std::lock_guard lock(m_lastMutex);
    try {
        m_last.waitForFinished();
    } catch (...) {
        // A failed operation has finished too.
    }
}

void Books::setDateFormat(QString pattern)
{
    std::lock_guard lock(m_formatMutex);
    m_dateFormat = std::move(pattern);
}

QString Books::dateFormat() const
{
    std::lock_guard lock(m_formatMutex);
    return m_dateFormat;
}

void Books::announce(const ChangeSet& changes)
{
    if (!changes.empty())
        emit changed(changes);
}

} // namespace books
