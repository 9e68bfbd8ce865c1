/*
 * Runs the reader on its own thread, which fills batches and pushes them into a bounded queue
 * under one mutex. The writer's next() pops them in order and hands used batches back through
 * m_spent, so the reader frees and reuses them. One condition variable wakes both sides on every
 * change: space freed, batch queued, cancellation or end. The reader sets m_done only after its
 * last push, so next() drains every queued batch before it rethrows a failure or reports the end.
 */
#include "services/row_pipe.h"

namespace {
// Thrown inside the reader's callback to unwind it when the writer has gone.
struct Cancelled {};
} // namespace

RowPipe::RowPipe(const XlsxReader& reader, const QString& sheet)
{
    // The thread holds the reader by reference, so the reader must outlive the pipe; the
    // destructor joins the thread before the pipe goes.
    m_thread = std::thread([this, &reader, sheet] { produce(reader, sheet); });
}

RowPipe::~RowPipe()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the lock lets a push() blocked on a full queue wake and throw
        // Cancelled, so join() does not wait for the rest of the sheet.
        m_cancelled = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

size_t RowPipe::bytesOf(const XlsxRow& cells)
{
    size_t bytes = sizeof(Row) + cells.capacity() * sizeof(XlsxRow::value_type);
    for (const auto& cell : cells) {
        if (cell)
            bytes += size_t(cell->text.size()) * sizeof(QChar);
    }
    return bytes;
}

RowPipe::Batch RowPipe::push(Batch&& batch, size_t bytes)
{
    std::vector<Batch> spent;
    {
        std::unique_lock lock(m_mutex);
        // One batch may always wait, however large, or a huge row could never pass.
        m_changed.wait(lock, [this, bytes] {
            // Example: with 31 batches totalling 31 MiB waiting, a batch of 2 MiB blocks on the
            // byte limit, while any batch passes once the queue is empty.
            return m_cancelled || m_batches.empty()
                || (m_batches.size() < kMaxWaiting && m_waitingBytes + bytes <= kMaxWaitingBytes);
        });
        if (m_cancelled)
            throw Cancelled{};
        m_batches.push_back(std::move(batch));
        m_batchBytes.push_back(bytes);
        m_waitingBytes += bytes;
        spent.swap(m_spent);
    }
    m_changed.notify_all();
    // Emptied here, outside the lock; one of them is reused as the next batch.
    for (Batch& b : spent)
        b.clear();
    // Taking the last spent batch keeps its capacity, so the reader rarely allocates a new vector.
    Batch next = spent.empty() ? Batch() : std::move(spent.back());
    next.reserve(kBatchRows);
    return next;
}

void RowPipe::produce(const XlsxReader& reader, const QString& sheet)
{
    std::exception_ptr failure;
    try {
        Batch batch;
        batch.reserve(kBatchRows);
        size_t bytes = 0;
        reader.forEachRow(sheet, [&](int index, XlsxRow& row, qint64 consumed) {
            bytes += bytesOf(row);
            batch.push_back({index, std::move(row), consumed});
            // Example: 256 short rows fill a batch, while rows estimated at 400 KiB each reach 1
            // MiB at the third row and go at once.
            if (batch.size() == kBatchRows || bytes >= kBatchBytes) {
                batch = push(std::move(batch), bytes);
                bytes = 0;
            }
        });
        // The batch returned for the final push is never filled, so it is dropped.
        if (!batch.empty())
            push(std::move(batch), bytes);
    } catch (const Cancelled&) {
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a cancellation too, so a next() call still waiting wakes and sees the end.
    std::lock_guard lock(m_mutex);
    m_failure = failure;
    m_done = true;
    m_changed.notify_all();
}

bool RowPipe::next(Batch& batch)
{
    std::unique_lock lock(m_mutex);
    if (!batch.empty())
        m_spent.push_back(std::move(batch));
    batch = Batch();
    m_changed.wait(lock, [this] { return !m_batches.empty() || m_done; });
    if (!m_batches.empty()) {
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_waitingBytes -= m_batchBytes.front();
        m_batchBytes.pop_front();
        m_changed.notify_all();
        return true;
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    return false;
}
