#pragma once

#include "services/xlsx_reader.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Streams one sheet's rows from a reading thread to the thread that writes them, so inflating
// and parsing the XML overlaps with the database work. Rows arrive in order, in small batches;
// at most a few batches and a few megabytes wait, so memory stays flat whatever the sheet's size
// and whatever its rows hold. A failure of the
// reader is rethrown by next(); destroying the pipe early stops the reader.
class RowPipe {
public:
    struct Row {
        int index;
        XlsxRow cells;
        qint64 consumed;
    };
    using Batch = std::vector<Row>;

    RowPipe(const XlsxReader& reader, const QString& sheet);
    ~RowPipe();
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;

    // Replaces `batch` with the next one; false at the end of the sheet. Throws what the reader
    // threw. The batch given back is emptied on the reading thread, which allocated its cells:
    // freeing them there keeps the two threads off each other's memory arena.
    bool next(Batch& batch);

private:
    static constexpr size_t kBatchRows = 256;
    static constexpr size_t kBatchBytes = 1 << 20; // a batch of long rows is handed over sooner
    static constexpr size_t kMaxWaiting = 32;
    static constexpr size_t kMaxWaitingBytes = 32 << 20;

    // About what a row holds in memory.
    static size_t bytesOf(const XlsxRow& cells);

    void produce(const XlsxReader& reader, const QString& sheet);
    // Hands a full batch over; returns an empty one to fill next.
    Batch push(Batch&& batch, size_t bytes);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::deque<size_t> m_batchBytes; // beside m_batches
    size_t m_waitingBytes = 0;
    std::vector<Batch> m_spent; // given back by the writer, to be emptied by the reader
    bool m_done = false;
    bool m_cancelled = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
