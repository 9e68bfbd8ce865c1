#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

// Small line glyphs drawn with QPainter, so the program needs no icon theme or image files.
namespace glyph {
// The edit and delete glyphs of a table row, the same size on every screen.
inline constexpr int kRowAction = 18;

void paintPlus(QPainter& p, const QRectF& box, const QColor& color);
void paintPencil(QPainter& p, const QRectF& box, const QColor& color);
void paintBin(QPainter& p, const QRectF& box, const QColor& color);
void paintSearch(QPainter& p, const QRectF& box, const QColor& color);

QIcon plusIcon(const QColor& color);
QIcon searchIcon(const QColor& color);

// An icon of one antialiased square picture `size` pixels wide, drawn by `paint` on transparency.
QIcon drawn(const std::function<void(QPainter&)>& paint, int size = 32);
} // namespace glyph
