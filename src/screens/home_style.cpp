/*
 * Draws the home screen's small line icons as strokes in one colour with no fill, onto a
 * transparent pixmap at twice the requested size so they stay sharp on high-density screens.
 */
#include "screens/home_style.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace home_style {

QIcon icon(Icon kind, const QColor& color, int size)
{
    // For size 18 the pixmap is 36 × 36 device pixels with ratio 2, so it still reports 18 × 18
    // logical pixels.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24 × 24 grid.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto head = [&](QPointF centre, double r) { p.drawEllipse(centre, r, r); };
    // Draws the upper half of the box's ellipse, from 0 to 180 × 16 sixteenths of a degree, as
    // shoulders below a head.
    auto body = [&](QRectF box) { p.drawArc(box, 0, 180 * 16); };
    switch (kind) {
    case Icon::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case Icon::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Icon::People:
        head(QPointF(9, 8), 3.2);
        body(QRectF(3, 14, 12, 12));
        head(QPointF(16.5, 8.5), 2.7);
        p.drawArc(QRectF(12, 14.5, 10, 10), 0, 150 * 16);
        break;
    case Icon::PersonAdd:
        head(QPointF(9, 8), 3.4);
        body(QRectF(2.5, 14, 13, 13));
        p.drawLine(QPointF(19, 6), QPointF(19, 13));
        p.drawLine(QPointF(15.5, 9.5), QPointF(22.5, 9.5));
        break;
    case Icon::Save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    case Icon::Refresh:
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        p.drawLine(QPointF(15.5, 4.2), QPointF(18.6, 6.8));
        p.drawLine(QPointF(18.6, 6.8), QPointF(15.2, 9.2));
        break;
    case Icon::Search:
        head(QPointF(10, 10), 5.5);
        p.drawLine(QPointF(14.2, 14.2), QPointF(20, 20));
        break;
    }
    // The painter is ended before the pixmap is copied into the icon, so every stroke is flushed.
    p.end();
    return QIcon(pm);
}

} // namespace home_style
