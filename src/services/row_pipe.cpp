#include "services/row_pipe.h"

namespace {
// Thrown inside the reader's callback to unwind it when the writer has gone.
struct Cancelled {};
} // namespace

RowPipe::RowPipe(const XlsxReader& reader, const QString& sheet)
{
    m_thread = std::thread([this, &reader, sheet] { produce(reader, sheet); });
}

RowPipe::~RowPipe()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void RowPipe::push(Batch&& batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled || m_batches.size() < kMaxWaiting; });
    if (m_cancelled)
        throw Cancelled{};
    m_batches.push_back(std::move(batch));
    m_changed.notify_all();
}

void RowPipe::produce(const XlsxReader& reader, const QString& sheet)
{
    std::exception_ptr failure;
    try {
        Batch batch;
        batch.reserve(kBatchRows);
        reader.forEachRow(sheet, [&](int index, XlsxRow& row, qint64 consumed) {
            batch.push_back({index, std::move(row), consumed});
            if (batch.size() == kBatchRows) {
                push(std::move(batch));
                batch = Batch();
                batch.reserve(kBatchRows);
            }
        });
        if (!batch.empty())
            push(std::move(batch));
    } catch (const Cancelled&) {
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_failure = failure;
    m_done = true;
    m_changed.notify_all();
}

std::optional<RowPipe::Batch> RowPipe::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_batches.empty() || m_done; });
    if (!m_batches.empty()) {
        Batch b = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return b;
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::nullopt;
}
