#pragma once

#include "platform/share_or_save.h"
#include "services/pdf_helper.h"

#include <QMarginsF>
#include <QSizeF>
#include <functional>
#include <vector>

// A4 in points.
inline constexpr qreal kA4Width = 595.28;
inline constexpr qreal kA4Height = 841.89;

enum class PageOrientation { Portrait, Landscape };

// The size of an A4 page in points, turned as asked.
QSizeF a4Page(PageOrientation orientation);

struct PageFormat {
    bool landscape = false; // a report's is set from its definition
    QMarginsF margins; // points
};

// The header at the top of a page; called anew for every page (1 for the first).
using HeaderProducer = std::function<std::vector<BlockPtr>(int pageNumber)>;
// The body, one block at a time; an empty pointer ends it. Pulling blocks lazily lets a report
// of thousands of pages build each row only when it is painted.
using BodySource = std::function<BlockPtr()>;

struct PdfDocument {
    PageFormat format;
    HeaderProducer header;
    BodySource body;
    QString title;
};

// Ends the page: the body goes on at the top of the next one (a receipt or a donor a page). At
// the top of a page it does nothing, so no page is left empty.
class PageBreakBlock : public Block {
public:
    qreal layout(qreal) override { return 0; }
    void paint(QPainter&, QPointF) const override {}
};

// A body that hands out the blocks of a list, in order.
BodySource bodyFromList(std::vector<BlockPtr> blocks);

// A body made as it is painted, one item at a time: each call of the step appends the blocks of
// the next item (a row; a section's total and the next one's title) and returns false when no
// item follows. A report of any length then holds the blocks of one item.
using BodySteps = std::function<bool(std::vector<BlockPtr>& out)>;
BodySource bodyFromSteps(BodySteps step);

// Paints the document page by page into a temporary file: the header at the top of every page,
// then the body's blocks flowing below it. A page ends between two blocks; only a block taller
// than the space below the header is cut, between two of its lines (one that cannot be cut
// throws std::runtime_error).
FinishedPdf renderPdf(PdfDocument document);
