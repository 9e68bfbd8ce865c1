/*
 * Draws small line icons with QPainter. Each paint function strokes one glyph inside a given box
 * in one colour, with a round-capped pen whose width scales with the box. iconFrom renders one
 * such function at 16, 24 and 32 pixels into a single QIcon. drawn renders any painting callback
 * into one square pixmap. Each paint function saves and restores the painter, so one painter can
 * draw several glyphs in turn.
 */
#include "widgets/glyph_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace glyph {

namespace {

QPen linePen(const QColor& color, const QRectF& box) {
    // A 20-pixel box gives a pen about 2.2 wide; a 12-pixel box would give 1.33, raised to the 1.5
    // floor.
    QPen pen(color, qMax(1.5, box.width() / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QIcon iconFrom(void (*paint)(QPainter&, const QRectF&, const QColor&), const QColor& color) {
    QIcon icon;
    // Several sizes in one icon let QIcon pick the pixmap nearest the size it is shown at.
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        // A new QPixmap's contents are undefined, so it is cleared to transparency before drawing.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A 2-pixel margin leaves room for the pen: the 16-pixel pixmap gets the box (2,2) 12×12.
        paint(p, QRectF(0, 0, size, size).adjusted(2, 2, -2, -2), color);
        // The painter is ended before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon drawn(const std::function<void(QPainter&)>& paint, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // No margin here: the callback gets the whole pixmap and picks its own coordinates.
    paint(p);
    p.end();
    return QIcon(pm);
}

void paintPlus(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setPen(linePen(color, box));
    const QPointF c = box.center();
    // Each arm reaches 0.4 of the width from the centre: 4.8 pixels in a 12-pixel box.
    const qreal r = box.width() * 0.4;
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.restore();
}

void paintPencil(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setPen(linePen(color, box));
    const qreal w = box.width();
    // The pencil runs diagonally from bottom left to top right, 0.12 of the width in from the
    // corners.
    const QPointF tip(box.left() + w * 0.12, box.bottom() - w * 0.12);
    const QPointF end(box.right() - w * 0.12, box.top() + w * 0.12);
    // The body is a thick stroke from the tip to the far end, with a short rule for the nib.
    QPen body(color, w * 0.22);
    body.setCapStyle(Qt::FlatCap);
    p.setPen(body);
    // The body starts 0.14 of the width past the tip, leaving the nib, drawn 0.12 long with the
    // thin pen, a small gap before the body.
    p.drawLine(tip + QPointF(w * 0.14, -w * 0.14), end);
    p.setPen(linePen(color, box));
    p.drawLine(tip, tip + QPointF(w * 0.12, -w * 0.12));
    p.restore();
}

void paintBin(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setPen(linePen(color, box));
    const qreal w = box.width();
    // The lid is 0.22 of the width down; the shorter line above it, 0.38 in from each side, is the
    // handle.
    const qreal top = box.top() + w * 0.22;
    p.drawLine(QPointF(box.left() + w * 0.12, top), QPointF(box.right() - w * 0.12, top));
    p.drawLine(QPointF(box.left() + w * 0.38, box.top() + w * 0.08),
               QPointF(box.right() - w * 0.38, box.top() + w * 0.08));
    QPainterPath can;
    can.moveTo(box.left() + w * 0.22, top);
    can.lineTo(box.left() + w * 0.28, box.bottom() - w * 0.06);
    can.lineTo(box.right() - w * 0.28, box.bottom() - w * 0.06);
    can.lineTo(box.right() - w * 0.22, top);
    // The brush fills the can's trapezoid, which narrows from the lid to the bottom.
    p.setBrush(color);
    p.drawPath(can);
    p.restore();
}

void paintSearch(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setPen(linePen(color, box));
    const qreal w = box.width();
    const QRectF lens(box.left() + w * 0.08, box.top() + w * 0.08, w * 0.56, w * 0.56);
    p.drawEllipse(lens);
    // The handle starts 0.2 of the width diagonally from the lens centre, about 0.28 away and so
    // at the rim of the 0.56-wide lens, and ends 0.06 in from the bottom right.
    p.drawLine(lens.center() + QPointF(w * 0.2, w * 0.2),
               QPointF(box.right() - w * 0.06, box.bottom() - w * 0.06));
    p.restore();
}

QIcon plusIcon(const QColor& color) {
    return iconFrom(paintPlus, color);
}
QIcon searchIcon(const QColor& color) {
    return iconFrom(paintSearch, color);
}

} // namespace glyph
