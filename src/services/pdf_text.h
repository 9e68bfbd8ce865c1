#pragma once

#include <QFont>
#include <QString>
#include <vector>

// Text measuring and painting for the report kit. Report geometry is in points; the PDF is
// painted at ten device units per point so that glyph advances keep their fractions.
namespace pdf_text {

inline constexpr qreal kUnitsPerPoint = 10.0;

struct Line {
    QString text;
    qreal advance = 0; // points
};

// Ascent and height of one line of this font, in points.
qreal ascent(const QFont& font);
qreal lineHeight(const QFont& font);
qreal advance(const QFont& font, const QString& text);
// The text broken into lines no wider than `width` points (at word boundaries, or anywhere when
// a word alone is too wide). Always at least one line.
std::vector<Line> wrap(const QFont& font, const QString& text, qreal width);

} // namespace pdf_text
