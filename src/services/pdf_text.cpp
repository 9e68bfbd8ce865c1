#include "services/pdf_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <unordered_map>

namespace pdf_text {

namespace {

// QFontMetricsF lookups are the inner loop of a long report; keep one per font and thread.
const QFontMetricsF& metrics(const QFont& font)
{
    thread_local std::unordered_map<QString, std::unique_ptr<QFontMetricsF>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<QFontMetricsF>(font)).first;
    return *it->second;
}

} // namespace

qreal ascent(const QFont& font) { return metrics(font).ascent() / kUnitsPerPoint; }

qreal lineHeight(const QFont& font) { return metrics(font).height() / kUnitsPerPoint; }

qreal advance(const QFont& font, const QString& text)
{
    return metrics(font).horizontalAdvance(text) / kUnitsPerPoint;
}

std::vector<Line> wrap(const QFont& font, const QString& text, qreal width)
{
    const bool multiLine = text.contains(QLatin1Char('\n'));
    if (!multiLine) {
        const qreal a = advance(font, text);
        if (a <= width)
            return {Line{text, a}};
    }
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    std::vector<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width * kUnitsPerPoint);
        QString part = laid.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines.push_back(Line{part, advance(font, part)});
    }
    layout.endLayout();
    if (lines.empty())
        lines.push_back(Line{});
    return lines;
}

} // namespace pdf_text
