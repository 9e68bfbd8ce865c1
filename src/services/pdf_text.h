#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <memory>
#include <vector>

// Text measuring for the report kit. Report geometry is in points; the PDF is painted at ten
// device units per point so that glyph advances keep their fractions.
namespace pdf_text {

inline constexpr qreal kUnitsPerPoint = 10.0;

// A font ready for measuring, made once per style and thread (a long report measures millions
// of texts; building fonts and metrics for each would dominate).
struct Face {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    qreal ascent = 0;     // points
    qreal lineHeight = 0; // points
};
const Face& face(const QFont& font);

struct Line {
    QString text;
    qreal advance = 0; // points
};

qreal advance(const Face& face, const QString& text);
// The text broken into lines no wider than `width` points (at word boundaries, or anywhere when
// a word alone is too wide). Always at least one line.
std::vector<Line> wrap(const Face& face, const QString& text, qreal width);

} // namespace pdf_text
