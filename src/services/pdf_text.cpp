#include "services/pdf_text.h"

#include <QTextLayout>

namespace pdf_text {

const Face& face(const QFont& font) {
    // Few distinct fonts exist per report; a short list searched by equality is enough.
    thread_local std::vector<std::unique_ptr<Face>> cache;
    for (const auto& f : cache)
        if (f->font == font)
            return *f;
    auto f = std::make_unique<Face>();
    f->font = font;
    f->metrics = std::make_unique<QFontMetricsF>(font);
    f->ascent = f->metrics->ascent() / kUnitsPerPoint;
    f->lineHeight = f->metrics->height() / kUnitsPerPoint;
    cache.push_back(std::move(f));
    return *cache.back();
}

qreal advance(const Face& face, const QString& text) {
    return text.isEmpty() ? 0 : face.metrics->horizontalAdvance(text) / kUnitsPerPoint;
}

std::vector<Line> wrap(const Face& face, const QString& text, qreal width) {
    if (!text.contains(QLatin1Char('\n'))) {
        const qreal a = advance(face, text);
        if (a <= width)
            return {Line{text, a}};
    }
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, face.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width * kUnitsPerPoint);
        QString part = laid.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines.push_back(Line{part, advance(face, part)});
    }
    layout.endLayout();
    if (lines.empty())
        lines.push_back(Line{});
    return lines;
}

} // namespace pdf_text
