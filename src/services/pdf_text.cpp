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
    f->raw = QRawFont::fromFont(font);
    f->ascent = f->metrics->ascent() / kUnitsPerPoint;
    f->lineHeight = f->metrics->height() / kUnitsPerPoint;
    cache.push_back(std::move(f));
    return *cache.back();
}

namespace {

// Characters that Qt lays out one glyph each, left to right, without shaping: Latin, Greek and
// Cyrillic letters without combining marks, general punctuation and currency signs.
bool plainCharacter(char16_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return false;
    if (c < 0x0300)
        return true;
    if (c >= 0x0370 && c < 0x0483)
        return true;
    if (c >= 0x048A && c < 0x0530)
        return true;
    return (c >= 0x2010 && c < 0x2028) || (c >= 0x20A0 && c < 0x20C1);
}

} // namespace

const Face::Glyph* Face::glyph(char16_t c) const {
    auto& page = m_pages[c >> 8];
    if (!page)
        page = std::make_unique<std::array<Slot, 256>>();
    Slot& slot = (*page)[c & 0xFF];
    if (slot.state == Slot::Unknown) {
        slot.state = Slot::Other;
        if (plainCharacter(c) && raw.isValid()) {
            const QList<quint32> indexes = raw.glyphIndexesForString(QString(QChar(c)));
            // Glyph 0 is "missing": Qt would take the character from another font.
            if (indexes.size() == 1 && indexes.front() != 0) {
                const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
                slot.glyph = Glyph{indexes.front(), advances.value(0).x()};
                slot.state = Slot::Simple;
            }
        }
    }
    return slot.state == Slot::Simple ? &slot.glyph : nullptr;
}

qreal advance(const Face& face, const QString& text) {
    if (text.isEmpty())
        return 0;
    qreal sum = 0;
    if (forEachGlyph(face, text, [&sum](const Face::Glyph& g) { sum += g.advance; }))
        return sum / kUnitsPerPoint;
    return face.metrics->horizontalAdvance(text) / kUnitsPerPoint;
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
