#include "services/pdf_paginator.h"

#include "services/pdf_text.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

BodySource bodyFromList(std::vector<BlockPtr> blocks) {
    auto list = std::make_shared<std::vector<BlockPtr>>(std::move(blocks));
    auto next = std::make_shared<size_t>(0);
    return [list, next]() -> BlockPtr {
        if (*next >= list->size())
            return nullptr;
        return std::move((*list)[(*next)++]);
    };
}

BodySource bodyFromSteps(BodySteps step)
{
    struct State {
        BodySteps step;
        std::vector<BlockPtr> made;
        size_t next = 0;
        bool more = true;
    };
    auto state = std::make_shared<State>(State{std::move(step), {}, 0, true});
    return [state]() -> BlockPtr {
        State& st = *state;
        while (st.next >= st.made.size()) {
            if (!st.more)
                return nullptr;
            st.made.clear();
            st.next = 0;
            st.more = st.step(st.made);
        }
        return std::move(st.made[st.next++]);
    };
}

QSizeF a4Page(PageOrientation orientation) {
    return orientation == PageOrientation::Landscape ? QSizeF(kA4Height, kA4Width)
                                                     : QSizeF(kA4Width, kA4Height);
}

namespace {

// Rounding in the layout must not push a block that fits onto the next page.
constexpr qreal kSlack = 0.01;

class Pager {
public:
    Pager(QPdfWriter& writer, QPainter& painter, const PdfDocument& doc)
        : m_writer(writer)
        , m_painter(painter)
        , m_doc(doc) {
        const QSizeF page = a4Page(doc.format.landscape ? PageOrientation::Landscape
                                                        : PageOrientation::Portrait);
        const QMarginsF& m = doc.format.margins;
        m_left = m.left();
        m_width = page.width() - m.left() - m.right();
        m_top = m.top();
        m_bottom = page.height() - m.bottom();
    }

    int pages() const { return m_page; }

    void startPage() {
        if (m_page > 0 && !m_writer.newPage())
            throw std::runtime_error("The PDF could not start a new page.");
        ++m_page;
        m_y = m_top;
        for (auto& block : m_doc.header(m_page)) {
            const qreal h = block->layout(m_width);
            if (m_y + h > m_bottom + kSlack)
                throw std::runtime_error("The page header does not fit on a page.");
            block->paint(m_painter, QPointF(m_left, m_y));
            m_y += h;
        }
        // A table going on from the page before begins again with its column headers.
        if (m_tableHeader) {
            m_tableHeader->paint(m_painter, QPointF(m_left, m_y));
            m_y += m_tableHeaderHeight;
            m_headerPending = false;
        }
        m_bodyTop = m_y;
    }

    qreal width() const { return m_width; }

    // Places the body's next block. The column-header row of a table waits for the table's first
    // row and goes on a new page with it when both do not fit; it begins every page the table
    // goes on to. A block that is not a row ends the table.
    void take(BlockPtr block, qreal h) {
        if (dynamic_cast<PageBreakBlock*>(block.get())) {
            flushPendingHeader();
            m_tableHeader.reset();
            if (m_y > m_bodyTop)
                startPage();
            return;
        }
        auto* row = dynamic_cast<RowBlock*>(block.get());
        if (row && row->tableHeader) {
            flushPendingHeader();
            m_tableHeader = std::move(block);
            m_tableHeaderHeight = h;
            m_headerPending = true;
            return;
        }
        if (!row) {
            flushPendingHeader();
            m_tableHeader.reset();
        }
        if (m_headerPending) {
            if (m_y + m_tableHeaderHeight + h > m_bottom + kSlack && m_y > m_bodyTop)
                startPage(); // paints the header
            else
                flushPendingHeader();
        }
        place(*block, h);
    }

    // At the end: a header whose table never had a row is still shown.
    void finish() { flushPendingHeader(); }

    // Places a block already laid out in the body width. A block that fits on a page is never
    // split; a taller one (a very long description) fills the rest of this page and goes on
    // below the header of the next, cut between lines, so no text can stop a report.
    void place(Block& block, qreal h) {
        for (;;) {
            if (m_y + h <= m_bottom + kSlack) {
                block.paint(m_painter, QPointF(m_left, m_y));
                m_y += h;
                return;
            }
            if (m_bodyTop + h <= m_bottom + kSlack) {
                startPage();
                continue;
            }
            std::optional<BlockSplit> cut = block.split(m_bottom - m_y + kSlack);
            if (!cut) {
                if (m_y > m_bodyTop) {
                    startPage();
                    continue;
                }
                throw std::runtime_error(
                    QStringLiteral("A block of the report (%1 points high) is taller than a page.")
                        .arg(h, 0, 'f', 1)
                        .toStdString());
            }
            cut->head->paint(m_painter, QPointF(m_left, m_y));
            startPage();
            h = cut->restHeight;
        }
    }

private:
    void flushPendingHeader() {
        if (!m_headerPending)
            return;
        m_headerPending = false;
        // A new page paints the header itself.
        if (m_y + m_tableHeaderHeight > m_bottom + kSlack && m_y > m_bodyTop)
            startPage();
        else
            place(*m_tableHeader, m_tableHeaderHeight);
    }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    const PdfDocument& m_doc;
    BlockPtr m_tableHeader; // of the table being placed, laid out
    qreal m_tableHeaderHeight = 0;
    bool m_headerPending = false; // waiting for the table's first row
    qreal m_left = 0, m_width = 0, m_top = 0, m_bottom = 0;
    qreal m_y = 0, m_bodyTop = 0;
    int m_page = 0;
};

// Lays the body's blocks out on a thread of its own while the pages are painted, so measuring
// and painting overlap. The queue is short: only a few hundred blocks ever wait in memory.
class LayoutAhead {
public:
    LayoutAhead(BodySource body, qreal width)
        : m_thread([this, body = std::move(body), width] { produce(body, width); }) {}
    ~LayoutAhead() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    // The next block and its height; no block at the end. Rethrows a failure of the body.
    std::pair<BlockPtr, qreal> next() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_queue.empty() || m_done; });
        if (m_queue.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return {nullptr, 0};
        }
        auto item = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        m_cv.notify_all();
        return item;
    }

private:
    static constexpr size_t kAhead = 256;

    void produce(const BodySource& body, qreal width) {
        try {
            while (BlockPtr block = body()) {
                const qreal h = block->layout(width);
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_queue.size() < kAhead || m_stop; });
                if (m_stop)
                    break;
                m_queue.emplace_back(std::move(block), h);
                lock.unlock();
                m_cv.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<BlockPtr, qreal>> m_queue;
    bool m_done = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace

namespace {

// Qt's PDF engine reallocates a buffer of tens of megabytes as it writes. With a small heap (a
// report that holds only its page) glibc maps such a buffer afresh every time and faults it in,
// which costs a third more CPU than the whole layout; keep buffers up to the largest size glibc
// allows in the heap instead.
void keepPageBuffersInTheHeap() {
#ifdef __GLIBC__
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)once;
#endif
}

} // namespace

FinishedPdf renderPdf(PdfDocument doc) {
    keepPageBuffersInTheHeap();
    auto file = std::make_shared<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/quenvale-report-XXXXXX.pdf"));
    if (!file->open())
        throw std::runtime_error(QStringLiteral("Cannot create a temporary file for the report: %1")
                                     .arg(file->errorString())
                                     .toStdString());
    int pages = 0;
    {
        QPdfWriter writer(file.get());
        writer.setCreator(QStringLiteral("Quenvale"));
        writer.setTitle(doc.title);
        writer.setResolution(int(72 * pdf_text::kUnitsPerPoint));
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4),
                        doc.format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                        QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("The PDF could not be started.");
        Pager pager(writer, painter, doc);
        try {
            pager.startPage();
            LayoutAhead ahead(std::move(doc.body), pager.width());
            for (auto [block, height] = ahead.next(); block; std::tie(block, height) = ahead.next())
                pager.take(std::move(block), height);
            pager.finish();
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
        pages = pager.pages();
    }
    if (!file->flush())
        throw std::runtime_error("The report could not be written.");
    return FinishedPdf(QString(), std::move(file), pages);
}
