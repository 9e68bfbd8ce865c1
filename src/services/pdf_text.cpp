#include "services/pdf_text.h"

#include <QTextLayout>

namespace pdf_text {

const Face& face(const QFont& font)
{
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
bool plainCharacter(char16_t c)
{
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

const Face::Glyph* Face::glyph(char16_t c) const
{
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

namespace {

// The scripts that Qt shapes only with a face holding OpenType tables for them. A face is never
// refused for any other script, so those need no font of their own.
bool needsShaping(QChar::Script script)
{
    return (script >= QChar::Script_Syriac && script <= QChar::Script_Sinhala) ||
           script == QChar::Script_Khmer || script == QChar::Script_Nko;
}

// Whether the installed family itself has the character (a family that is not installed is
// replaced by another one, which must not count).
bool familyHas(const QString& family, char32_t c)
{
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    return raw.isValid() && raw.familyName() == family && raw.supportsCharacter(c);
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace

const Face::ScriptFont& Face::scriptFont(QChar::Script script, char32_t sample) const
{
    for (const ScriptFont& f : m_scriptFonts)
        if (f.script == script)
            return f;
    ScriptFont made{script, nullptr, nullptr};
    // The face's fallbacks name the families; whether one writes the script is asked of its
    // characters, as the system's language tags miss some (Oriya, Thaana, N'Ko).
    if (needsShaping(script)) {
        QStringList families = font.families();
        for (qsizetype i = 1; i < families.size(); ++i) {
            if (!familyHas(families[i], sample))
                continue;
            families.move(i, 0);
            made.font = std::make_unique<QFont>(font);
            made.font->setFamilies(families);
            made.metrics = std::make_unique<QFontMetricsF>(*made.font);
            break;
        }
    }
    m_scriptFonts.push_back(std::move(made));
    return m_scriptFonts.back();
}

std::vector<Face::Run> Face::runs(const QString& text) const
{
    std::vector<Run> out;
    if (text.isEmpty())
        return out;
    // Qt's script items: common characters and marks go with the script before them (leading
    // ones with the first script after them), so a run never starts inside an item.
    qsizetype start = 0;
    QChar::Script script = QChar::Script_Common;
    char32_t first = 0; // the first character of the current script
    auto close = [&](qsizetype end) {
        const QFont* f = &font;
        const QFontMetricsF* m = metrics.get();
        if (const ScriptFont& own = scriptFont(script, first); own.font) {
            f = own.font.get();
            m = own.metrics.get();
        }
        if (!out.empty() && out.back().font == f)
            out.back().text += QStringView(text).sliced(start, end - start);
        else
            out.push_back(Run{text.mid(start, end - start), f, m});
        start = end;
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        char32_t c = text[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        const QChar::Script next = QChar::script(c);
        if (next == script || next <= QChar::Script_Common)
            continue;
        if (script <= QChar::Script_Common) {
            script = next;
            first = c;
            continue;
        }
        if (isMark(c))
            continue;
        close(at);
        script = next;
        first = c;
    }
    close(text.size());
    return out;
}

qreal advance(const Face& face, const QString& text)
{
    if (text.isEmpty())
        return 0;
    qreal sum = 0;
    if (forEachGlyph(face, text, [&sum](const Face::Glyph& g) { sum += g.advance; }))
        return sum / kUnitsPerPoint;
    for (const Face::Run& run : face.runs(text))
        sum += run.metrics->horizontalAdvance(run.text);
    return sum / kUnitsPerPoint;
}

std::vector<Line> wrap(const Face& face, const QString& text, qreal width)
{
    if (!text.contains(QLatin1Char('\n'))) {
        const qreal a = advance(face, text);
        if (a <= width)
            return {Line{text, a}};
    }
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, face.font);
    QList<QTextLayout::FormatRange> ownFonts;
    qsizetype at = 0;
    for (const Face::Run& run : face.runs(laid)) {
        if (run.font != &face.font) {
            QTextLayout::FormatRange range;
            range.start = int(at);
            range.length = int(run.text.size());
            range.format.setFont(*run.font);
            ownFonts.push_back(range);
        }
        at += run.text.size();
    }
    layout.setFormats(ownFonts);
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
