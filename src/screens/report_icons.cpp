/*
 * Draws the report tiles' icons and the mode banner's icons as line art on transparent 48-pixel
 * pixmaps, in a 24-unit space scaled by two. reportIcon sets up a white round-capped pen with no
 * brush, then a switch on ReportIcon picks one of the drawing functions in the anonymous
 * namespace. Each of those functions only issues strokes on the painter it is handed and keeps no
 * state. padlockIcon and flaskIcon go through drawn(), which does the same setup with the caller's
 * colour and a thicker pen, and marks the pixmap as double density.
 */
#include "screens/report_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The two bold letters are stacked in the left 12-unit column, one above the other. A downward
// arrow at x 18 runs from y 3 to 21, with both head strokes meeting at its tip. The font change
// stays on this icon's painter only.
void alphabet(QPainter& p) {
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1, 0, 12, 12), Qt::AlignCenter, QStringLiteral("A"));
    p.drawText(QRectF(1, 12, 12, 12), Qt::AlignCenter, QStringLiteral("Z"));
    p.drawLine(QPointF(18, 3), QPointF(18, 21));
    p.drawLine(QPointF(14, 17), QPointF(18, 21));
    p.drawLine(QPointF(22, 17), QPointF(18, 21));
}

// Rows are 7 units apart. Row 0 puts its number in y 2 to 9 with its line at 5.5, and row 2 puts
// its number in y 16 to 23 with its line at 19.5, so the three rows fill the 24-unit box.
void numbered(QPainter& p) {
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < 3; ++i) {
        p.drawText(QRectF(1, 2 + i * 7, 6, 7), Qt::AlignCenter, QString::number(i + 1));
        p.drawLine(QPointF(9, 5.5 + i * 7), QPointF(22, 5.5 + i * 7));
    }
}

// The header line at y 9 splits off the top, and two binding tabs at x 8 and 16 cross the frame's
// top edge. Below it sits a 2 by 3 grid of dots at x 7.5, 12 and 16.5 and y 13 and 17.
void calendar(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
    p.drawLine(QPointF(3, 9), QPointF(21, 9));
    p.drawLine(QPointF(8, 2), QPointF(8, 6));
    p.drawLine(QPointF(16, 2), QPointF(16, 6));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawPoint(QPointF(7.5 + c * 4.5, 13 + r * 4));
}

// One path traces the left page from the spine's top out and back to the spine's bottom, then the
// right page as its mirror. It ends at the spine's top, and the last stroke draws the spine down
// to y 21.
void book(QPainter& p) {
    QPainterPath path;
    path.moveTo(12, 7);
    path.cubicTo(9, 4, 5, 4, 2, 5);
    path.lineTo(2, 19);
    path.cubicTo(5, 18, 9, 18, 12, 21);
    path.cubicTo(15, 18, 19, 18, 22, 19);
    path.lineTo(22, 5);
    path.cubicTo(19, 4, 15, 4, 12, 7);
    path.lineTo(12, 21);
    p.drawPath(path);
}

// The two shapes mirror each other about y 12. Up runs from (2,18) to (21,6), down runs from (2,6)
// to (21,18), and the middle points swap 11 with 13 and 15 with 9. The arrowhead has one stroke 6
// units left of the tip and one 6 units away from the edge it reaches, so both tips get their
// second stroke toward y 12.
void trend(QPainter& p, bool up) {
    const qreal a = up ? 18 : 6, b = up ? 6 : 18;
    p.drawPolyline(QPolygonF(
        {QPointF(2, a), QPointF(9, up ? 11 : 13), QPointF(13, up ? 15 : 9), QPointF(21, b)}));
    p.drawLine(QPointF(21, b), QPointF(15, b));
    p.drawLine(QPointF(21, b), QPointF(21, up ? b + 6 : b - 6));
}

void person(QPainter& p) {
    p.drawEllipse(QRectF(8, 3, 8, 8));
    QPainterPath path;
    path.moveTo(4, 21);
    path.cubicTo(4, 14, 20, 14, 20, 21);
    p.drawPath(path);
}

// The fold lines join matching top and bottom vertices of the outline, which splits it into three
// panels.
void map(QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(8, 3), QPointF(16, 6), QPointF(22, 4),
                             QPointF(22, 19), QPointF(16, 21), QPointF(8, 18), QPointF(2, 20)}));
    p.drawLine(QPointF(8, 3), QPointF(8, 18));
    p.drawLine(QPointF(16, 6), QPointF(16, 21));
}

void tree(QPainter& p) {
    p.drawRect(QRectF(2, 3, 7, 5));
    p.drawRect(QRectF(14, 10, 8, 4));
    p.drawRect(QRectF(14, 17, 8, 4));
    p.drawPolyline(QPolygonF({QPointF(5.5, 8), QPointF(5.5, 19), QPointF(14, 19)}));
    p.drawLine(QPointF(5.5, 12), QPointF(14, 12));
}

// The three lines are centred on x 12 and narrow from 18 to 12 to 6 units wide.
void filterList(QPainter& p) {
    p.drawLine(QPointF(3, 6), QPointF(21, 6));
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
    p.drawLine(QPointF(9, 18), QPointF(15, 18));
}

// All three bars stand on the baseline at y 21 and differ only in height.
void barChart(QPainter& p) {
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.drawRect(QRectF(5, 11, 3, 10));
    p.drawRect(QRectF(10.5, 5, 3, 16));
    p.drawRect(QRectF(16, 14, 3, 7));
}

// A clock face: the edit log, each change with its time.
void clockFace(QPainter& p)
{
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

} // namespace

// Unlike drawn(), this leaves the device pixel ratio at 1, so QIcon treats the 48 pixels as the
// icon's own size and scales it as needed. The switch has no default: a value it does not list
// comes back as a blank transparent icon.
QIcon reportIcon(ReportIcon icon) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing functions use coordinates from 0 to 24; this maps them onto the 48-pixel
    // surface, and the 1.8-wide pen strokes 3.6 pixels.
    p.scale(2, 2);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case ReportIcon::SortByAlphabet:
        alphabet(p);
        break;
    case ReportIcon::NumberedList:
        numbered(p);
        break;
    case ReportIcon::Calendar:
        calendar(p);
        break;
    case ReportIcon::OpenBook:
        book(p);
        break;
    case ReportIcon::TrendUp:
        trend(p, true);
        break;
    case ReportIcon::TrendDown:
        trend(p, false);
        break;
    case ReportIcon::Person:
        person(p);
        break;
    case ReportIcon::Map:
        map(p);
        break;
    case ReportIcon::Tree:
        tree(p);
        break;
    case ReportIcon::FilterList:
        filterList(p);
        break;
    case ReportIcon::BarChart:
        barChart(p);
        break;
    case ReportIcon::ClockFace:
        clockFace(p);
        break;
    }
    // Painting is ended before the pixmap is copied into the icon, so the icon takes the finished
    // pixels.
    p.end();
    return QIcon(pm);
}

namespace {
// Shared setup for the banner icons. It uses the given colour and a 2-unit pen, which is 4 pixels
// after scaling.
QPixmap drawn(const QColor& color, void (*draw)(QPainter&)) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    // At ratio 2 the 48 physical pixels lay out as 24 by 24 logical pixels, which stay sharp on
    // high-density screens.
    pm.setDevicePixelRatio(2);
    return pm;
}
} // namespace

QPixmap padlockIcon(const QColor& color) {
    return drawn(color, [](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10);
        shackle.lineTo(8, 7);
        // The arc starts at the left point of the 8-unit circle and sweeps 180 degrees over its
        // top to (16,7). The line after it drops the right post back to the body.
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, 10);
        p.drawPath(shackle);
        p.drawLine(QPointF(12, 14), QPointF(12, 17));
    });
}

// A neck 6 units wide runs from y 3 to 9 and flares to a base at y 21 with cut corners. The line
// at y 15 marks the liquid.
QPixmap flaskIcon(const QColor& color) {
    return drawn(color, [](QPainter& p) {
        p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(15, 3), QPointF(15, 9), QPointF(21, 20),
                                 QPointF(20, 21), QPointF(4, 21), QPointF(3, 20), QPointF(9, 9)}));
        p.drawLine(QPointF(6, 15), QPointF(18, 15));
    });
}
