#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

// Hands items from the thread that reads them (the database's worker, stepping a report's query)
// to the thread that lays them out, a few at a time: the reader waits while `capacity` items
// wait, so a report of any length holds only a short stretch of its rows. A failure of the reader
// reaches the layout; a layout that stops early releases the reader.
template <class T> class HandOver {
public:
    explicit HandOver(size_t capacity)
        : m_capacity(capacity ? capacity : 1)
    {
    }

    // Reader: waits for room; false when the layout has gone (stop reading).
    bool push(T item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_items.size() < m_capacity || m_abandoned; });
        if (m_abandoned)
            return false;
        // Only a layout that found nothing waits.
        const bool wasEmpty = m_items.empty();
        m_items.push_back(std::move(item));
        lock.unlock();
        if (wasEmpty)
            m_changed.notify_all();
        return true;
    }

    // Reader: no more items; with a failure, the layout gets it after the items before it.
    void finish(std::exception_ptr failure = nullptr)
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
            m_failure = failure;
        }
        m_changed.notify_all();
    }

    // Layout: the next item, nothing at the end. Rethrows the reader's failure.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_items.empty() || m_finished; });
        if (m_items.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return std::nullopt;
        }
        // Only a reader that found no room waits.
        const bool wasFull = m_items.size() >= m_capacity;
        T item = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        if (wasFull)
            m_changed.notify_all();
        return item;
    }

    // Layout: wants no more; the reader's next push() returns false.
    void abandon()
    {
        {
            std::lock_guard lock(m_mutex);
            m_abandoned = true;
            m_items.clear();
        }
        m_changed.notify_all();
    }

private:
    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    bool m_finished = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};
