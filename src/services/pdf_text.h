#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <array>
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
    // The face's own font file, for looking glyphs up one character at a time.
    QRawFont raw;
    qreal ascent = 0;     // points
    qreal lineHeight = 0; // points

    struct Glyph {
        quint32 index = 0;
        qreal advance = 0; // device units
    };
    // The glyph of a character when a text made of such characters needs no shaping and no other
    // font: its glyphs and their advances are then those Qt's text layout would give, so a text
    // is measured and painted from this table instead of being laid out by Qt twice. Null for any
    // other character (the caller then takes Qt's full text path).
    const Glyph* glyph(char16_t c) const;

    // A piece of a text and the font that paints it. Qt offers a script that needs shaping to the
    // first family of a font and complains when that face cannot shape it (Noto Sans has no
    // Devanagari tables), so such a script gets a font that starts with the first of the face's
    // fallback families that writes it; everything else stays with the face's own font.
    struct Run {
        QString text;
        const QFont* font = nullptr;
        const QFontMetricsF* metrics = nullptr;
    };
    // The text cut where its font changes, at the places Qt cuts it into script items.
    std::vector<Run> runs(const QString& text) const;

private:
    struct ScriptFont {
        QChar::Script script;
        // Null when no fallback writes the script: the face's own font then serves.
        std::unique_ptr<QFont> font;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    const ScriptFont& scriptFont(QChar::Script script, char32_t sample) const;
    mutable std::vector<ScriptFont> m_scriptFonts;

    // Filled lazily, 256 characters to a page; a face is used on one thread only.
    struct Slot {
        Glyph glyph;
        enum : quint8 { Unknown, Simple, Other } state = Unknown;
    };
    mutable std::array<std::unique_ptr<std::array<Slot, 256>>, 256> m_pages;
};
const Face& face(const QFont& font);

struct Line {
    QString text;
    qreal advance = 0; // points
};

qreal advance(const Face& face, const QString& text);
// Calls `fn(glyph)` for each character of `text` in order; false (having called nothing) when a
// character has no simple glyph.
template <class Fn> bool forEachGlyph(const Face& face, const QString& text, Fn&& fn)
{
    for (QChar c : text)
        if (!face.glyph(c.unicode()))
            return false;
    for (QChar c : text)
        fn(*face.glyph(c.unicode()));
    return true;
}
// The text broken into lines no wider than `width` points (at word boundaries, or anywhere when
// a word alone is too wide). Always at least one line.
std::vector<Line> wrap(const Face& face, const QString& text, qreal width);

} // namespace pdf_text
