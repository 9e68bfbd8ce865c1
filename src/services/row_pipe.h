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
// at most a few batches wait, so memory stays flat whatever the sheet's size. A failure of the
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
    static constexpr size_t kMaxWaiting = 32;

    void produce(const XlsxReader& reader, const QString& sheet);
    // Hands a full batch over; returns an empty one to fill next.
    Batch push(Batch&& batch);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::vector<Batch> m_spent; // given back by the writer, to be emptied by the reader
    bool m_done = false;
    bool m_cancelled = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
