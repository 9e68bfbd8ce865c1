/*
 * Builds report pages out of blocks and loads the faces their text is set in. loadFonts()
 * registers the regular and bold report faces with Qt's font database and publishes them as shared
 * slots under a mutex, bumping a generation counter; loadFontsMeanwhile() runs that on a thread of
 * its own, and waitForFonts() joins it before any slot is read. TextStyle::measured() turns a
 * style into a pdf_text::Face, cached per thread until the generation changes. Each block must be
 * laid out for a width before it is split or painted: layout() wraps text and caches widths,
 * heights and lines, split() cuts those cached lines between pages, and paint() draws them. Text
 * goes out through TextRuns, which merges texts of one face, colour and baseline into a single
 * glyph run. PdfHelper assembles the recurring header, table rows and summary box from these
 * blocks.
 */
#include "services/pdf_helper.h"

#include "platform/clock.h"
#include "platform/report_faces.h"
#include "services/pdf_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

using namespace report_colors;
using pdf_text::kUnitsPerPoint;

namespace {

// Guards g_slots and g_loaded; g_generation is bumped under it but read without it, as the atomic
// that tells each thread's face cache to refill.
std::mutex g_slotsMutex;
ReportFaceSlots g_slots;
bool g_loaded = false;
std::atomic<int> g_generation{0};

// The thread of the last loadFontsMeanwhile(), until someone waits for it, and what it threw.
std::mutex g_loaderMutex;
// Joined at exit too, should a report never have waited for it.
struct LoaderThread : std::thread {
    using std::thread::operator=;
    // Destroying a joinable std::thread calls std::terminate, so a loader nobody waited for is
    // joined here at exit instead.
    ~LoaderThread()
    {
        if (joinable())
            join();
    }
} g_loader;
// Written only by the loader thread and read only after join(), which orders the write before the
// read.
std::exception_ptr g_loaderError;
// Lets waitForFonts() return without taking g_loaderMutex when no background load is outstanding.
std::atomic<bool> g_loaderPending{false};

// Registers a face with the font database once per distinct file; nullopt when it is unusable.
std::optional<QString> registerFace(const QByteArray& bytes) {
    // Not locked itself; its only caller is loadFonts(), whose own mutex keeps two registrations
    // from touching it at once.
    static QHash<QByteArray, QString> registered;
    if (bytes.isEmpty())
        return std::nullopt;
    // Hash plus length names a file, so loading the same bytes again reuses the family rather than
    // adding the font a second time.
    const QByteArray key =
        QByteArray::number(qHash(bytes)) + ':' + QByteArray::number(bytes.size());
    if (auto it = registered.constFind(key); it != registered.cend())
        return *it;
    // A negative id means Qt could not read the data; that, or an id with no families, gives
    // nullopt and the caller falls back to Helvetica.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return std::nullopt;
    registered.insert(key, families.first());
    return families.first();
}

// The face, then the fallbacks for what it lacks, so Qt takes emoji and other scripts from known
// faces instead of whatever the system offers first (or an empty box). The face is named as the
// system resolves it ("Helvetica" is an alias), or Qt would try the fallbacks in its place.
QFont prepared(QFont f) {
    // The resolved family goes first; Qt then tries the fallback families only for characters that
    // face lacks.
    f.setFamilies(QStringList{QFontInfo(f).family()} + ReportFaces::current().fallbackFamilies());
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Plain glyphs: no ligatures, so the PDF's text reads back and searches as typed ("fi", not
    // "ﬁ").
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A point on the page in device units.
QPointF dev(qreal x, qreal y) {
    // Layout works in points and the painter in device units; every coordinate passed to the
    // painter is scaled here.
    return QPointF(x * kUnitsPerPoint, y * kUnitsPerPoint);
}
QRectF devRect(qreal x, qreal y, qreal w, qreal h) {
    return QRectF(x * kUnitsPerPoint, y * kUnitsPerPoint, w * kUnitsPerPoint, h * kUnitsPerPoint);
}

// QPainter::setPen(QColor) replaces the whole pen, so it is only called when the colour actually
// changes.
void setPenColor(QPainter& p, const QColor& color) {
    if (p.pen().color() != color)
        p.setPen(color);
}

// Texts of one face and colour on one baseline, painted as one glyph run: their glyphs come from
// the face's table (as measured), so nothing is laid out a second time, and the PDF gets one text
// object where it would get one per text. A text the table cannot give is painted by Qt at once.
class TextRuns {
public:
    // Appends one text to the run with the same face, colour and baseline, or starts a new run;
    // faces are compared by address, so they must be the shared objects that measured() returns.
    void add(QPainter& p, const pdf_text::Face& face, const QColor& color, qreal x, qreal baseline,
             const QString& text) {
        if (text.isEmpty())
            return;
        // Runs are keyed by the device-unit baseline, which is also the y of every glyph position.
        const qreal y = baseline * kUnitsPerPoint;
        Run* run = nullptr;
        for (Run& r : m_runs)
            if (r.face == &face && r.color == color && r.y == y)
                run = &r;
        if (!run) {
            m_runs.push_back(Run{&face, color, y, {}, {}});
            run = &m_runs.back();
        }
        // Remembers where this text's glyphs start, so a text that turns out not to be simple can
        // be taken back out of the run.
        const qsizetype before = run->glyphs.size();
        qreal pen = x * kUnitsPerPoint;
        // Positions are absolute in device units: the pen starts at x scaled and adds each glyph's
        // advance, so for glyphs with advances 40 and 35 at x=10 points the second sits at
        // 10*kUnitsPerPoint + 40.
        const bool simple = pdf_text::forEachGlyph(face, text, [&](const pdf_text::Face::Glyph& g) {
            run->glyphs.push_back(g.index);
            run->positions.push_back(QPointF(pen, y));
            pen += g.advance;
        });
        // forEachGlyph may already have pushed some glyphs before reporting false, so the run is
        // cut back to its old size before Qt draws the text itself.
        if (!simple) {
            run->glyphs.resize(before);
            run->positions.resize(before);
            setPenColor(p, color);
            qreal at = x;
            // face.runs() splits the text by the font that can show each piece; `at` stays in
            // points, so each piece's pixel advance is divided back by kUnitsPerPoint.
            for (const pdf_text::Face::Run& r : face.runs(text)) {
                if (p.font() != *r.font)
                    p.setFont(*r.font);
                p.drawText(dev(at, baseline), r.text);
                at += r.metrics->horizontalAdvance(r.text) / kUnitsPerPoint;
            }
        }
    }

    // Glyph positions are already absolute, so each run is drawn at the origin; runs left empty by
    // a rolled-back text are skipped.
    void paint(QPainter& p) {
        for (Run& r : m_runs) {
            if (r.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(r.face->raw);
            run.setGlyphIndexes(r.glyphs);
            run.setPositions(r.positions);
            setPenColor(p, r.color);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        // Clearing lets one TextRuns collect and paint again without repeating what it painted.
        m_runs.clear();
    }

private:
    struct Run {
        const pdf_text::Face* face;
        QColor color;
        qreal y;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Run> m_runs;
};

// One text painted at once, for callers with nothing to merge it with.
void drawLine(QPainter& p, const pdf_text::Face& face, const QColor& color, qreal x,
              qreal baseline, const QString& text) {
    TextRuns runs;
    runs.add(p, face, color, x, baseline, text);
    runs.paint(p);
}

// Right wins over centre if both bits are set; for left 10, width 100 and advance 40, right gives
// 70, centre 40 and anything else 10.
qreal alignedX(Qt::Alignment align, qreal left, qreal width, qreal advance) {
    if (align & Qt::AlignRight)
        return left + width - advance;
    if (align & Qt::AlignHCenter)
        return left + (width - advance) / 2;
    return left;
}

} // namespace

// Replaces the slots even when already loaded; readers pick up the new faces through g_generation.
void loadFonts() {
    // Usually called on the thread that starts a report; the lock keeps two starts apart.
    static std::mutex loading;
    // Serialises loads, so registerFace's cache and the font database see one registration at a
    // time.
    std::lock_guard loadLock(loading);
    const ReportFaces& source = ReportFaces::current();
    const auto regular = registerFace(source.regular());
    const auto bold = registerFace(source.bold());
    // Built outside g_slotsMutex, so readers of the old slots are not held up while fonts
    // register.
    ReportFaceSlots faces;
    // The weight is set after choosing the font, so the Helvetica fallback is forced to Normal as
    // well.
    faces.regular = regular ? prepared(QFont(*regular)) : helveticaFont(false);
    faces.regular.setWeight(QFont::Normal);
    if (bold) {
        faces.bold = prepared(QFont(*bold));
        faces.bold.setWeight(QFont::Bold);
    } else {
        // Without a bold face, the bold slot takes regular Helvetica, so bold texts print regular.
        faces.bold = helveticaFont(false);
    }
    // True only when both report faces registered.
    faces.noto = regular && bold;
    std::lock_guard lock(g_slotsMutex);
    g_slots = faces;
    g_loaded = true;
    ++g_generation;
}

// Starts a background loadFonts(); call waitForFonts() before reading the slots if the result
// matters.
void loadFontsMeanwhile() {
    std::lock_guard lock(g_loaderMutex);
    // Assigning a new thread to a joinable std::thread would terminate the program, so the
    // previous loader is joined first.
    if (g_loader.joinable())
        g_loader.join();
    g_loaderError = nullptr;
    // Set before the thread starts, so a waitForFonts() that follows this call always joins it.
    g_loaderPending = true;
    g_loader = std::thread([] {
        try {
            loadFonts();
        } catch (...) {
            // Kept for waitForFonts() to rethrow on the waiting thread rather than let the
            // exception leave the loader thread.
            g_loaderError = std::current_exception();
        }
    });
}

// Returns at once when nothing is pending; otherwise blocks until the loader ends.
void waitForFonts() {
    if (!g_loaderPending.load())
        return;
    std::exception_ptr error;
    {
        std::lock_guard lock(g_loaderMutex);
        if (g_loader.joinable())
            g_loader.join();
        g_loaderPending = false;
        // exchange() clears the error as it takes it, so one failure is rethrown to only one
        // waiter.
        error = std::exchange(g_loaderError, nullptr);
    }
    // Rethrown after the lock is released, so g_loaderMutex is not held while the exception
    // unwinds.
    if (error)
        std::rethrow_exception(error);
}

// Loads the fonts on the calling thread if no load has finished yet.
ReportFaceSlots reportFaceSlots() {
    waitForFonts();
    {
        std::lock_guard lock(g_slotsMutex);
        if (g_loaded)
            return g_slots;
    }
    loadFonts();
    std::lock_guard lock(g_slotsMutex);
    return g_slots;
}

// The style hint lets the font system pick its Helvetica substitute, which prepared() then names
// by its resolved family.
QFont helveticaFont(bool bold) {
    QFont f(QStringLiteral("Helvetica"));
    f.setStyleHint(QFont::Helvetica);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return prepared(f);
}

// Pixel size is size × kUnitsPerPoint rounded to a whole unit, so sizes closer together than one
// device unit share a font.
QFont TextStyle::font() const {
    QFont f;
    if (ownFace) {
        f = *ownFace;
    } else {
        const ReportFaceSlots faces = reportFaceSlots();
        f = bold ? faces.bold : faces.regular;
    }
    f.setPixelSize(qRound(size * kUnitsPerPoint));
    return f;
}

// A style with its own face skips the per-thread cache and asks pdf_text::face() every time.
const pdf_text::Face& TextStyle::measured() const {
    if (ownFace)
        return pdf_text::face(font());
    // Before the generation is compared: a load still running has not counted itself yet.
    waitForFonts();
    // Per thread, so lookups need no lock; the cached pointers are the faces pdf_text::face()
    // returned.
    thread_local int generation = -1;
    thread_local std::map<std::pair<bool, int>, const pdf_text::Face*> byStyle;
    // A reload since this thread last looked empties its cache; reportFaceSlots() runs first, so a
    // load it triggers is already counted when the generation is read back.
    if (generation != g_generation.load()) {
        reportFaceSlots();
        byStyle.clear();
        generation = g_generation.load();
    }
    // Colour is not part of the key, since it does not change metrics: 9-point bold in any colour
    // maps to {true, qRound(9 * kUnitsPerPoint)}.
    const std::pair<bool, int> key{bold, qRound(size * kUnitsPerPoint)};
    auto it = byStyle.find(key);
    if (it == byStyle.end())
        it = byStyle.emplace(key, &pdf_text::face(font())).first;
    return *it->second;
}

// With no ownFace, the style's face always comes from the shared slots.
TextStyle pdfStyle(const QColor& color, qreal size, PdfStyleOptions options) {
    return TextStyle{color, size, options.bold, std::nullopt};
}

// ---------------------------------------------------------------- TextBlock

TextBlock::TextBlock(QString text, TextStyle style, Placement placement, Insets insets,
                     std::optional<QColor> background, bool fullWidth)
    : text(std::move(text))
    , style(std::move(style))
    , placement(placement)
    , insets(insets)
    , background(std::move(background))
    , fullWidth(fullWidth) {}

// Wraps the text at the inner width and caches the lines; split() and paint() rely on these lines,
// so layout must come first.
qreal TextBlock::layout(qreal availableWidth) {
    const pdf_text::Face& face = style.measured();
    // At least 1, so wrapping never gets a zero or negative width when the insets exceed the
    // available width.
    const qreal inner = std::max<qreal>(1, availableWidth - insets.left - insets.right);
    m_lines.clear();
    qreal widest = 0;
    for (auto& l : pdf_text::wrap(face, text, inner)) {
        widest = std::max(widest, l.advance);
        m_lines.push_back({std::move(l.text), l.advance});
    }
    m_available = availableWidth;
    // Shrink-wrapped blocks are as wide as their widest line plus insets, capped at the available
    // width.
    m_width =
        fullWidth ? availableWidth : std::min(availableWidth, widest + insets.left + insets.right);
    m_lineHeight = face.lineHeight;
    // Both insets plus one line height per line: insets top 8, bottom 8, line height 14 and three
    // lines give 58.
    m_height = insets.top + insets.bottom + face.lineHeight * qreal(m_lines.size());
    return m_height;
}

// Cuts after as many whole lines as fit; with insets summing to 16, line height 14 and room 50,
// (50 − 16) / 14 = 2.4 gives two lines.
std::optional<BlockSplit> TextBlock::split(qreal room) {
    // A block not yet laid out has line height 0; 1 stands in for it to avoid dividing by zero.
    const qreal perLine = m_lineHeight > 0 ? m_lineHeight : 1;
    const auto fit = size_t(std::max<qreal>(0, (room - insets.top - insets.bottom) / perLine));
    // Nothing when not one line fits or every line already fits, so a split never leaves an empty
    // part.
    if (fit < 1 || fit >= m_lines.size())
        return std::nullopt;
    // The head gets empty text and its lines are moved in directly, so laying it out again would
    // lose them; the rest keeps the full text, so laying it out again would bring back the cut
    // lines.
    auto head = std::make_unique<TextBlock>(QString(), style, placement, insets, background,
                                            fullWidth);
    head->m_available = m_available;
    head->m_width = m_width;
    head->m_lineHeight = m_lineHeight;
    head->m_lines.assign(std::make_move_iterator(m_lines.begin()),
                         std::make_move_iterator(m_lines.begin() + qsizetype(fit)));
    m_lines.erase(m_lines.begin(), m_lines.begin() + qsizetype(fit));
    // Each part carries both insets in full, so the two heights add up to more than the uncut
    // block.
    head->m_height = insets.top + insets.bottom + m_lineHeight * qreal(fit);
    m_height = insets.top + insets.bottom + m_lineHeight * qreal(m_lines.size());
    const qreal headHeight = head->m_height;
    return BlockSplit{std::move(head), headHeight, m_height};
}

// The block is placed within the width it was laid out for; text inside it is aligned the same
// way, so a centred block centres each line too.
void TextBlock::paint(QPainter& p, QPointF topLeft) const {
    qreal x = topLeft.x();
    if (placement == Placement::Center)
        x += (m_available - m_width) / 2;
    else if (placement == Placement::Right)
        x += m_available - m_width;
    // The background covers the block's own width, not the whole available width, unless fullWidth
    // was set.
    if (background)
        p.fillRect(devRect(x, topLeft.y(), m_width, m_height), *background);
    const pdf_text::Face& face = style.measured();
    const qreal lh = face.lineHeight;
    const qreal asc = face.ascent;
    const qreal innerLeft = x + insets.left;
    const qreal innerWidth = m_width - insets.left - insets.right;
    const Qt::Alignment align = placement == Placement::Center  ? Qt::AlignHCenter
                                : placement == Placement::Right ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    qreal y = topLeft.y() + insets.top;
    for (const Line& line : m_lines) {
        // Each line is drawn at once on its own baseline, ascent below the top of its line.
        drawLine(p, face, style.color, alignedX(align, innerLeft, innerWidth, line.advance),
                 y + asc, line.text);
        y += lh;
    }
}

// ---------------------------------------------------------------- RuleBlock, ColumnBlock

qreal RuleBlock::layout(qreal availableWidth) {
    // The rule spans whatever width it is given; its height is always the band, whatever the
    // thickness.
    m_width = availableWidth;
    return bandHeight;
}

void RuleBlock::paint(QPainter& p, QPointF topLeft) const {
    // Centred in the band: thickness 1.5 in a band of 16 starts 7.25 below the top.
    p.fillRect(devRect(topLeft.x(), topLeft.y() + (bandHeight - thickness) / 2, m_width, thickness),
               color);
}

qreal ColumnBlock::layout(qreal availableWidth) {
    // Child heights are kept for paint() and split(), which need layout() to have run.
    m_heights.clear();
    qreal total = 0;
    for (auto& child : children) {
        m_heights.push_back(child->layout(availableWidth));
        total += m_heights.back();
    }
    return total;
}

void ColumnBlock::paint(QPainter& p, QPointF topLeft) const {
    qreal y = topLeft.y();
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->paint(p, QPointF(topLeft.x(), y));
        y += m_heights[i];
    }
}

// Takes the children that fit whole, then offers the leftover room to the next child; with heights
// 20, 30, 40 and room 60, two fit (50) and the third is asked to split in 10.
std::optional<BlockSplit> ColumnBlock::split(qreal room) {
    size_t whole = 0;
    qreal used = 0;
    while (whole < children.size() && used + m_heights[whole] <= room) {
        used += m_heights[whole];
        ++whole;
    }
    // Nothing when all children fit, as there is nothing to move to the next page.
    if (whole == children.size())
        return std::nullopt;
    std::optional<BlockSplit> cut = children[whole]->split(room - used);
    // If no child fits whole and the first cannot be cut, there is no head to return; with at
    // least one whole child, the cut falls between children even if the next one cannot split.
    if (whole == 0 && !cut)
        return std::nullopt;
    auto head = std::make_unique<ColumnBlock>(std::vector<BlockPtr>{});
    for (size_t i = 0; i < whole; ++i) {
        head->children.push_back(std::move(children[i]));
        head->m_heights.push_back(m_heights[i]);
    }
    children.erase(children.begin(), children.begin() + qsizetype(whole));
    m_heights.erase(m_heights.begin(), m_heights.begin() + qsizetype(whole));
    if (cut) {
        head->children.push_back(std::move(cut->head));
        head->m_heights.push_back(cut->headHeight);
        used += cut->headHeight;
        // After the erase, the first remaining child is the one that was cut, so its cached height
        // becomes what it kept.
        m_heights.front() = cut->restHeight;
    }
    qreal rest = 0;
    for (qreal h : m_heights)
        rest += h;
    return BlockSplit{std::move(head), used, rest};
}

// ---------------------------------------------------------------- RowBlock

bool isFigure(const QString& text) {
    // Optional minus, a leading digit, digits and commas, an optional decimal part: "-500" and
    // "6,250.50" match; "+5", ".5" and "12 345" do not.
    static const QRegularExpression figure(QStringLiteral("^-?[0-9][0-9,]*(\\.[0-9]+)?$"));
    return figure.match(text).hasMatch();
}

RowBlock::RowBlock(std::vector<RowCell> cells, QColor background, qreal textSize, bool bold,
                   Insets cellInsets)
    : cells(std::move(cells))
    , background(background)
    , textSize(textSize)
    , bold(bold)
    , cellInsets(cellInsets) {}

qreal RowBlock::layout(qreal availableWidth) {
    // Line height comes from the row's own size and weight in ink; colour does not affect metrics.
    const pdf_text::Face& face = pdfStyle(ink, textSize, {.bold = bold}).measured();
    const qreal lh = face.lineHeight;
    int totalFlex = 0;
    // Negative weights count as 0; if every weight is 0, every cell gets width 0.
    for (const auto& c : cells)
        totalFlex += std::max(0, c.flex);
    m_laid.assign(cells.size(), {});
    m_width = availableWidth;
    // Starts at 1, so a row whose cells are all empty or all figures is still one line tall.
    size_t most = 1;
    qreal x = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Weights 2, 1, 1 across 400 points give 200, 100 and 100, each cell starting where the
        // last ended.
        const qreal w = totalFlex > 0 ? availableWidth * std::max(0, cells[i].flex) / totalFlex : 0;
        Laid& laid = m_laid[i];
        laid.x = x;
        laid.width = w;
        laid.size = textSize;
        x += w;
        const qreal inner = std::max<qreal>(1, w - cellInsets.left - cellInsets.right);
        if (isFigure(cells[i].text)) {
            // A figure stays on one line; too wide for its cell, it is set smaller to fit.
            const qreal wide = pdf_text::advance(face, cells[i].text);
            if (wide > inner) {
                // Scaled by inner / wide and rounded down to a tenth of a point: size 9, inner 40
                // and wide 50 give 7.2; never below 1.
                laid.size = std::max<qreal>(1, std::floor(textSize * inner / wide * 10) / 10);
                const pdf_text::Face& small = pdfStyle(ink, laid.size, {.bold = bold}).measured();
                // The advance is measured again at the smaller size rather than scaled, since font
                // sizes round to whole device units.
                laid.advances.push_back(pdf_text::advance(small, cells[i].text));
            } else {
                laid.advances.push_back(wide);
            }
            laid.lines.push_back(cells[i].text);
            // A figure is one line and so does not change the row's line count.
            continue;
        }
        for (auto& line : pdf_text::wrap(face, cells[i].text, inner)) {
            laid.lines.push_back(std::move(line.text));
            laid.advances.push_back(line.advance);
        }
        most = std::max(most, laid.lines.size());
    }
    m_lineHeight = lh;
    m_height = cellInsets.top + cellInsets.bottom + lh * qreal(most);
    return m_height;
}

// Cuts every cell after the same number of lines; cells with fewer lines go whole into the head.
std::optional<BlockSplit> RowBlock::split(qreal room) {
    // Recounted from the lines left, since earlier splits have already removed some.
    size_t most = 0;
    for (const Laid& laid : m_laid)
        most = std::max(most, laid.lines.size());
    const qreal perLine = m_lineHeight > 0 ? m_lineHeight : 1;
    const auto fit =
        size_t(std::max<qreal>(0, (room - cellInsets.top - cellInsets.bottom) / perLine));
    if (fit < 1 || fit >= most)
        return std::nullopt;
    // The head copies the cells, but its lines are the ones taken here; laying it out again would
    // rewrap the full texts.
    auto head = std::make_unique<RowBlock>(cells, background, textSize, bold, cellInsets);
    head->m_width = m_width;
    head->m_lineHeight = m_lineHeight;
    // Both parts are marked continued, so paint() sets their cells at the top rather than centring
    // them.
    head->m_continued = true;
    head->m_laid.reserve(m_laid.size());
    for (Laid& laid : m_laid) {
        const auto take = qsizetype(std::min(fit, laid.lines.size()));
        Laid part{laid.x, laid.width, {}, {}, laid.size};
        part.lines.assign(std::make_move_iterator(laid.lines.begin()),
                          std::make_move_iterator(laid.lines.begin() + take));
        part.advances.assign(laid.advances.begin(), laid.advances.begin() + take);
        laid.lines.erase(laid.lines.begin(), laid.lines.begin() + take);
        laid.advances.erase(laid.advances.begin(), laid.advances.begin() + take);
        head->m_laid.push_back(std::move(part));
    }
    m_continued = true;
    head->m_height = cellInsets.top + cellInsets.bottom + m_lineHeight * qreal(fit);
    // Example: a cell of 5 lines cut after 3 leaves a rest of 2 lines plus both insets.
    m_height = cellInsets.top + cellInsets.bottom + m_lineHeight * qreal(most - fit);
    const qreal headHeight = head->m_height;
    return BlockSplit{std::move(head), headHeight, m_height};
}

void RowBlock::paint(QPainter& p, QPointF topLeft) const {
    // The background covers the whole row, including the insets.
    p.fillRect(devRect(topLeft.x(), topLeft.y(), m_width, m_height), background);
    const pdf_text::Face& face = pdfStyle(ink, textSize, {.bold = bold}).measured();
    const qreal lh = face.lineHeight;
    const qreal innerHeight = m_height - cellInsets.top - cellInsets.bottom;
    // One collector for all cells, so texts of the same face, colour and baseline across cells go
    // out as one glyph run.
    TextRuns runs;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Laid& laid = m_laid[i];
        const qreal left = topLeft.x() + laid.x + cellInsets.left;
        const qreal width = laid.width - cellInsets.left - cellInsets.right;
        // A figure set smaller sits in the middle of the line the others take.
        const pdf_text::Face& cellFace =
            laid.size == textSize ? face : pdfStyle(ink, laid.size, {.bold = bold}).measured();
        // Centres a smaller figure's line in the row's line: line height 12, figure line height 10
        // and ascent 8 give a baseline 9 below the line's top.
        const qreal baseline = (lh - cellFace.lineHeight) / 2 + cellFace.ascent;
        // Cells shorter than the row stand in its middle; in a row cut across pages, at the top
        // of each part, beside the lines they belong with.
        qreal y = topLeft.y() + cellInsets.top;
        // A 1-line cell in a 3-line row drops by one line height, so it stands in the middle.
        if (!m_continued)
            y += (innerHeight - lh * qreal(laid.lines.size())) / 2;
        for (size_t l = 0; l < laid.lines.size(); ++l) {
            runs.add(p, cellFace, cells[i].color,
                     alignedX(cells[i].align, left, width, laid.advances[l]), y + baseline,
                     laid.lines[l]);
            y += lh;
        }
    }
    // Painted after every cell is collected, so texts a cell's fallback drew directly are already
    // on the page.
    runs.paint(p);
}

// ---------------------------------------------------------------- SideBySideBlock

SideBySideBlock::SideBySideBlock(std::vector<Part> parts, qreal gap)
    : m_parts(std::move(parts))
    , m_gap(gap) {}

// Parts are never cut across pages: this block keeps Block's split(), which returns nothing.
qreal SideBySideBlock::layout(qreal availableWidth) {
    qreal shares = 0;
    for (const Part& part : m_parts)
        shares += part.share;
    // Gaps come out of the width first; max(1, n) − 1 keeps an empty part list from underflowing.
    // Width 500, gap 20 and shares 2 and 1 give 480 free, parts 320 and 160 wide, at x 0 and 340.
    const qreal free =
        std::max<qreal>(1, availableWidth - m_gap * qreal(std::max<size_t>(1, m_parts.size()) - 1));
    m_x.clear();
    qreal x = 0, height = 0;
    for (Part& part : m_parts) {
        const qreal w = shares > 0 ? free * part.share / shares : 0;
        m_x.push_back(x);
        height = std::max(height, part.block->layout(w));
        x += w + m_gap;
    }
    return height;
}

void SideBySideBlock::paint(QPainter& p, QPointF topLeft) const {
    for (size_t i = 0; i < m_parts.size(); ++i)
        m_parts[i].block->paint(p, QPointF(topLeft.x() + m_x[i], topLeft.y()));
}

// ---------------------------------------------------------------- SummaryBoxBlock

namespace {
// All in points: border, corner radius, space left under the box, divider width and divider
// height.
constexpr qreal kBoxBorder = 0.5;
constexpr qreal kBoxRadius = 4;
constexpr qreal kBoxSpaceBelow = 12;
constexpr qreal kDividerWidth = 0.5;
constexpr qreal kDividerHeight = 40;
constexpr Insets kSummaryCellInsets{6, 8, 6, 8};

struct SummaryCellLook {
    const char* label;
    QColor color;
    bool large;
};

// The label line, a 2-point gap and the value line, plus the cell's top and bottom insets; a large
// value uses 13-point bold, otherwise 11.
qreal summaryCellHeight(bool large) {
    return kSummaryCellInsets.top + pdfStyle(captionGrey, 9).measured().lineHeight + 2 +
           pdfStyle(ink, large ? 13 : 11, {.bold = true}).measured().lineHeight +
           kSummaryCellInsets.bottom;
}

// `_summaryCell`: the label over the value, centred in the cell.
void paintSummaryCell(QPainter& p, qreal x, qreal top, qreal width, qreal boxHeight,
                      const SummaryCellLook& look, const QString& value) {
    const pdf_text::Face& labelFace = pdfStyle(captionGrey, 9).measured();
    const pdf_text::Face& valueFace =
        pdfStyle(look.color, look.large ? 13 : 11, {.bold = true}).measured();
    const qreal contentHeight = labelFace.lineHeight + 2 + valueFace.lineHeight;
    // The label and value are centred together in the box's inner height; the cell insets count
    // here only for width.
    const qreal y = top + (boxHeight - contentHeight) / 2;
    const qreal left = x + kSummaryCellInsets.left;
    const qreal inner = width - kSummaryCellInsets.left - kSummaryCellInsets.right;
    const QString label = QString::fromLatin1(look.label);
    drawLine(p, labelFace, captionGrey,
             alignedX(Qt::AlignHCenter, left, inner, pdf_text::advance(labelFace, label)),
             y + labelFace.ascent, label);
    const qreal valueTop = y + labelFace.lineHeight + 2;
    drawLine(p, valueFace, look.color,
             alignedX(Qt::AlignHCenter, left, inner, pdf_text::advance(valueFace, value)),
             valueTop + valueFace.ascent, value);
}
} // namespace

SummaryBoxBlock::SummaryBoxBlock(QString income, QString expense, QString balance)
    : income(std::move(income))
    , expense(std::move(expense))
    , balance(std::move(balance)) {}

// Tall enough for either cell size and the divider, plus the border above and below; the space
// below is returned but not drawn into.
qreal SummaryBoxBlock::layout(qreal availableWidth) {
    m_width = availableWidth;
    m_boxHeight = std::max({summaryCellHeight(false), summaryCellHeight(true), kDividerHeight}) +
                  2 * kBoxBorder;
    return m_boxHeight + kBoxSpaceBelow;
}

// The middle cell is the balance, set large, between income and expense.
void SummaryBoxBlock::paint(QPainter& p, QPointF topLeft) const {
    const qreal x0 = topLeft.x() + kBoxBorder;
    const qreal top = topLeft.y() + kBoxBorder;
    const qreal innerHeight = m_boxHeight - 2 * kBoxBorder;
    // Three equal cells between the borders and two dividers: width 500 gives (500 − 1 − 1) / 3 =
    // 166.
    const qreal cellWidth = (m_width - 2 * kBoxBorder - 2 * kDividerWidth) / 3;
    const SummaryCellLook looks[3] = {{"Income", incomeGreen, false},
                                      {"Balance", headerPurple, true},
                                      {"Expense", expenseRed, false}};
    const QString* values[3] = {&income, &balance, &expense};
    qreal x = x0;
    for (int i = 0; i < 3; ++i) {
        paintSummaryCell(p, x, top, cellWidth, innerHeight, looks[i], *values[i]);
        x += cellWidth;
        if (i < 2) {
            // `_summaryDivider`
            p.fillRect(
                devRect(x, top + (innerHeight - kDividerHeight) / 2, kDividerWidth, kDividerHeight),
                bandLavender);
            x += kDividerWidth;
        }
    }
    // The border is drawn last, over the cells; each edge is inset by half its thickness so the
    // stroke, centred on the path, stays within the block.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(headerPurple, kBoxBorder * kUnitsPerPoint));
    const qreal half = kBoxBorder / 2;
    p.drawRoundedRect(devRect(topLeft.x() + half, topLeft.y() + half, m_width - kBoxBorder,
                              m_boxHeight - kBoxBorder),
                      kBoxRadius * kUnitsPerPoint, kBoxRadius * kUnitsPerPoint);
}

// ---------------------------------------------------------------- PdfHelper

QString PdfHelper::printDateLine() {
    // A fixed English (US) locale keeps the month abbreviation the same whatever the system
    // language; the date comes from the Clock seam.
    return QStringLiteral("Print Date: ") +
           QLocale(QLocale::English, QLocale::UnitedStates)
               .toString(Clock::current().today(), QStringLiteral("dd-MMM-yyyy"));
}

BlockPtr PdfHelper::headerRule() {
    return std::make_unique<RuleBlock>(headerPurple, 1.5, 16);
}

BlockPtr PdfHelper::reportHeader(const QString& orgName, const QString& periodLine,
                                 const QString& title) {
    using P = TextBlock::Placement;
    // Name, title and period centred with small gaps, the print date at the right, then the rule
    // and 6 points of space.
    std::vector<BlockPtr> lines;
    lines.push_back(std::make_unique<TextBlock>(orgName, pdfStyle(headerPurple, 14, {.bold = true}),
                                                P::Center));
    lines.push_back(std::make_unique<GapBlock>(4));
    lines.push_back(
        std::make_unique<TextBlock>(title, pdfStyle(ink, 13, {.bold = true}), P::Center));
    lines.push_back(std::make_unique<GapBlock>(2));
    lines.push_back(std::make_unique<TextBlock>(periodLine, pdfStyle(captionGrey, 10), P::Center));
    lines.push_back(std::make_unique<GapBlock>(2));
    lines.push_back(
        std::make_unique<TextBlock>(printDateLine(), pdfStyle(captionGrey, 9), P::Right));
    lines.push_back(headerRule());
    lines.push_back(std::make_unique<GapBlock>(6));
    return std::make_unique<ColumnBlock>(std::move(lines));
}

BlockPtr PdfHelper::tableHeader(const QStringList& headers, const std::vector<double>& weights) {
    std::vector<RowCell> cells;
    for (int i = 0; i < headers.size(); ++i) {
        // Weights are truncated to ints, so fractional parts are lost; a column with no weight
        // gets 1.
        const int flex = size_t(i) < weights.size() ? int(weights[size_t(i)]) : 1;
        cells.push_back(RowCell{headers[i], flex,
                                i == headers.size() - 1 ? Qt::AlignRight : Qt::AlignLeft, white});
    }
    auto row =
        std::make_unique<RowBlock>(std::move(cells), headerPurple, 9, true, Insets{6, 5, 6, 5});
    row->tableHeader = true;
    return row;
}

// Widths are worked out in points from the weights, each column's minimum is found, and the
// shortfall is moved from the columns with room to spare.
std::vector<int> PdfHelper::columnWeights(const std::vector<int>& weights,
                                          const QStringList& headers,
                                          const std::vector<bool>& figureColumns,
                                          const QString& widestFigure, qreal bodyWidth) {
    const pdf_text::Face& bold = pdfStyle(ink, 9, {.bold = true}).measured();
    // Left and right cell insets of tableHeader() are 6 each, hence 12.
    constexpr qreal kInsets = 12 + 1; // the cells' left and right insets, and a point to spare
    const size_t n = weights.size();
    qreal total = 0;
    for (int w : weights)
        total += std::max(0, w);
    std::vector<qreal> width(n), least(n);
    for (size_t i = 0; i < n; ++i) {
        // Weights 1, 1, 1 across 300 points start every column at 100.
        width[i] = total > 0 ? bodyWidth * std::max(0, weights[i]) / total : 0;
        qreal need = 0;
        if (int(i) < headers.size())
            for (const QString& word : headers[int(i)].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                need = std::max(need, pdf_text::advance(bold, word));
        if (i < figureColumns.size() && figureColumns[i])
            need = std::max(need, pdf_text::advance(bold, widestFigure));
        // A column with nothing to fit gets no minimum and can give all its width away.
        least[i] = need > 0 ? need + kInsets : 0;
    }
    // The columns short of room take it from the others, each of which keeps what it needs.
    qreal short_ = 0, spare = 0;
    for (size_t i = 0; i < n; ++i) {
        if (width[i] < least[i])
            short_ += least[i] - width[i];
        else
            spare += width[i] - least[i];
    }
    // With minimums 130, 40 and 60 the first column is 30 short and the others have 100 spare; it
    // gets all 30, and the others give 60 × 30/100 = 18 and 40 × 30/100 = 12, ending at 130, 82
    // and 88.
    if (short_ > 0 && spare > 0) {
        // When the shortfall exceeds the spare room, each short column gets the same fraction of
        // what it lacks and the others shrink to exactly their minimum.
        const qreal given = std::min(short_, spare);
        for (size_t i = 0; i < n; ++i) {
            if (width[i] < least[i])
                width[i] += (least[i] - width[i]) * given / short_;
            else
                width[i] -= (width[i] - least[i]) * given / spare;
        }
    }
    std::vector<int> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = std::max(1, int(std::lround(width[i] * 100)));
    return out;
}

QColor PdfHelper::rowColor(int rowIndex) {
    // Even indexes are shaded, odd ones white.
    return rowIndex % 2 == 0 ? shadeGrey : white;
}

BlockPtr PdfHelper::dataRow(const QStringList& texts, int rowIndex, const std::vector<int>& flex,
                            const DataRowOptions& o) {
    std::vector<RowCell> cells;
    cells.reserve(size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        const size_t at = size_t(i);
        RowCell c;
        c.text = texts[i];
        c.flex = at < flex.size() ? flex[at] : 1;
        // Alignments not given make the last column right-aligned and the others left.
        c.align = at < o.aligns.size() ? o.aligns[at]
                                       : (i == texts.size() - 1 ? Qt::AlignRight : Qt::AlignLeft);
        // A cell's own colour wins, then the row's text colour, then ink.
        if (o.cellColors && at < o.cellColors->size() && (*o.cellColors)[at])
            c.color = *(*o.cellColors)[at];
        else
            c.color = o.textColor.value_or(ink);
        cells.push_back(std::move(c));
    }
    return std::make_unique<RowBlock>(std::move(cells), o.bgColor.value_or(rowColor(rowIndex)), 9,
                                      o.bold, Insets{6, 4, 6, 4});
}

BlockPtr PdfHelper::subtotalRow(const QStringList& cells, const std::vector<int>& flex) {
    // Index 0 has no effect, since the background is given explicitly.
    return dataRow(cells, 0, flex,
                   {.bgColor = bandLavender, .bold = true, .textColor = headerPurple});
}

BlockPtr PdfHelper::grandTotalRow(const QStringList& cells, const std::vector<int>& flex) {
    return dataRow(cells, 0, flex, {.bgColor = headerPurple, .bold = true, .textColor = white});
}

BlockPtr PdfHelper::sectionTitle(const QString& text) {
    // 8 points of space above and below the title.
    return std::make_unique<TextBlock>(text, pdfStyle(ink, 12, {.bold = true}),
                                       TextBlock::Placement::Left, Insets{0, 8, 0, 8});
}

BlockPtr PdfHelper::summaryBox(const QString& income, const QString& expense,
                               const QString& balance) {
    return std::make_unique<SummaryBoxBlock>(income, expense, balance);
}

QCoro::Task<> PdfHelper::savePdf(FinishedPdf document, const QString& name) {
    ShareOrSave& facility = ShareOrSave::current();
    // The hand-off is created before the await; the task finishes when the facility's hand-off
    // does.
    auto handOff = facility.handOff(document.named(name + QStringLiteral(".pdf")));
    co_await std::move(handOff);
}
