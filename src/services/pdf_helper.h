#pragma once

#include "platform/share_or_save.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The report colours every report uses.
namespace report_colors {
inline const QColor headerPurple{0x7B, 0x1F, 0xA2};
inline const QColor bandLavender{0xED, 0xE7, 0xF6};
inline const QColor shadeGrey{0xF5, 0xF5, 0xF5};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor ink{0x1A, 0x1A, 0x2E};
inline const QColor captionGrey{0x75, 0x75, 0x75};
inline const QColor incomeGreen{0x2E, 0x7D, 0x32};
inline const QColor expenseRed{0xC6, 0x28, 0x28};
} // namespace report_colors

// The two report face slots. Both hold the Helvetica-compatible regular face when Noto Sans is
// not available, so bold texts then print regular.
struct ReportFaceSlots {
    QFont regular;
    QFont bold;
    bool noto = false;
};

// Fills the face slots from the report-faces seam (replacing what they held).
void loadFonts();
// Runs loadFonts() on a thread of its own, so that a report's first read need not wait for the
// font database (tens of milliseconds on its first use). The slots wait for it.
void loadFontsMeanwhile();
// Waits for the last loadFontsMeanwhile(), and throws what it threw.
void waitForFonts();
// The slots, once the fonts are loaded.
ReportFaceSlots reportFaceSlots();
// The Helvetica-compatible face (the donor statement's own header uses it).
QFont helveticaFont(bool bold);

// A text style: colour, size in points, bold flag; its face comes from the slots.
namespace pdf_text {
struct Face;
}

struct TextStyle {
    QColor color;
    qreal size = 9;
    bool bold = false;
    // Set when the style names its own face instead of a slot.
    std::optional<QFont> ownFace;

    QFont font() const;
    // The font with its metrics, cached per thread.
    const pdf_text::Face& measured() const;
};
struct PdfStyleOptions {
    bool bold = false;
};
TextStyle pdfStyle(const QColor& color, qreal size, PdfStyleOptions options = {});

struct Insets {
    qreal left = 0, top = 0, right = 0, bottom = 0;
};

class Block;
using BlockPtr = std::unique_ptr<Block>;

// The first part of a laid-out block cut off between two lines, and the height left behind.
struct BlockSplit {
    BlockPtr head;
    qreal headHeight = 0;
    qreal restHeight = 0;
};

// One piece of a page: laid out for a width, then painted at a place. Blocks are made, placed,
// painted and dropped one at a time, so a long report never holds its pages.
class Block {
public:
    virtual ~Block() = default;
    // Lays the block out in `availableWidth`; returns its height.
    virtual qreal layout(qreal availableWidth) = 0;
    // Paints the laid-out block with its top left corner at `topLeft`.
    virtual void paint(QPainter& painter, QPointF topLeft) const = 0;
    // For a laid-out block taller than a page: cuts off the lines that fit in `room` points as a
    // block of their own, ready to paint, and keeps the rest. Nothing when the block has no lines
    // to cut or not even one line fits.
    virtual std::optional<BlockSplit> split(qreal room) {
        (void)room;
        return std::nullopt;
    }
};

// Empty vertical space.
class GapBlock : public Block {
public:
    explicit GapBlock(qreal height)
        : height(height) {}
    qreal layout(qreal) override { return height; }
    void paint(QPainter&, QPointF) const override {}
    qreal height;
};

// A text that wraps within its width. Full width, or only as wide as the text plus its inset,
// placed at the left, centred or at the right of the available width.
class TextBlock : public Block {
public:
    enum class Placement { Left, Center, Right };
    TextBlock(QString text, TextStyle style, Placement placement = Placement::Left,
              Insets insets = {}, std::optional<QColor> background = std::nullopt,
              bool fullWidth = false);
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;
    std::optional<BlockSplit> split(qreal room) override;

    QString text;
    TextStyle style;
    Placement placement;
    Insets insets;
    std::optional<QColor> background;
    bool fullWidth;

private:
    qreal m_available = 0;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_lineHeight = 0;
    struct Line {
        QString text;
        qreal advance = 0;
    };
    std::vector<Line> m_lines;
};

// A horizontal rule across the full width, centred in a band.
class RuleBlock : public Block {
public:
    RuleBlock(QColor color, qreal thickness, qreal bandHeight)
        : color(color)
        , thickness(thickness)
        , bandHeight(bandHeight) {}
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;
    QColor color;
    qreal thickness;
    qreal bandHeight;

private:
    qreal m_width = 0;
};

// Blocks stacked top to bottom, each laid out in the full width.
class ColumnBlock : public Block {
public:
    explicit ColumnBlock(std::vector<BlockPtr> children)
        : children(std::move(children)) {}
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;
    // Cuts after the children that fit, or inside the first one that does not.
    std::optional<BlockSplit> split(qreal room) override;
    std::vector<BlockPtr> children;

private:
    std::vector<qreal> m_heights;
};

// One cell of a row: text, flex weight, alignment and colour.
struct RowCell {
    QString text;
    int flex = 1;
    Qt::Alignment align = Qt::AlignLeft;
    QColor color;
};

// Whether a cell's text is a figure as the reports write one ("12,63,45,678", "-500", "6,250.50"):
// a figure is never broken over lines.
bool isFigure(const QString& text);

// A full-width row of cells sharing the width by flex weight; a text that does not fit its cell
// wraps and the row grows taller, except a figure, which is set smaller until it fits on its line
// (never cut, never wrapped).
class RowBlock : public Block {
public:
    RowBlock(std::vector<RowCell> cells, QColor background, qreal textSize, bool bold,
             Insets cellInsets);
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;
    // Cuts between lines; in both parts the shorter cells stand at the top.
    std::optional<BlockSplit> split(qreal room) override;

    std::vector<RowCell> cells;
    QColor background;
    qreal textSize;
    bool bold;
    Insets cellInsets;
    // The column-header row of a table in the body: a page that the table goes on to begins
    // with it again, and it never stands alone at the foot of a page.
    bool tableHeader = false;

private:
    struct Laid {
        qreal x = 0, width = 0;
        std::vector<QString> lines;
        std::vector<qreal> advances;
        qreal size = 0; // the cell's text size: textSize, or less for a figure set smaller
    };
    std::vector<Laid> m_laid;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_lineHeight = 0;
    bool m_continued = false;
};

// Blocks side by side, each in its share of the width, their tops aligned; as tall as the
// tallest. (The monthly overview sets a long run of months beside its chart.)
class SideBySideBlock : public Block {
public:
    struct Part {
        BlockPtr block;
        qreal share = 1;
    };
    SideBySideBlock(std::vector<Part> parts, qreal gap);
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;

private:
    std::vector<Part> m_parts;
    qreal m_gap;
    std::vector<qreal> m_x;
};

// The Income / Balance / Expense box.
class SummaryBoxBlock : public Block {
public:
    SummaryBoxBlock(QString income, QString expense, QString balance);
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;
    QString income, expense, balance;

private:
    qreal m_width = 0;
    qreal m_boxHeight = 0;
};

// Options of PdfHelper::dataRow (named arguments).
struct DataRowOptions {
    std::vector<Qt::Alignment> aligns; // shorter or empty: last right, rest left
    std::optional<QColor> bgColor;     // default: rowColor(rowIndex)
    bool bold = false;
    std::optional<std::vector<std::optional<QColor>>> cellColors;
    std::optional<QColor> textColor; // default: ink
};

// The shared pieces of every report.
class PdfHelper {
public:
    static BlockPtr reportHeader(const QString& orgName, const QString& periodLine,
                                 const QString& title);
    // The column-header row. In the body, it begins again every page the table goes on to.
    static BlockPtr tableHeader(const QStringList& headers, const std::vector<double>& weights);
    // Flex weights that give every column room for the longest word of its header and each
    // column of figures room for `widestFigure` (all in the 9-point bold of the header and the
    // totals, with the cell insets); what they need is taken from the other columns in proportion
    // to their weights. `figureColumns` marks the columns of figures. The weights come back in
    // hundredths of a point of width: use them, and their sums for cells that span columns,
    // wherever the table's weights are used.
    static std::vector<int> columnWeights(const std::vector<int>& weights,
                                          const QStringList& headers,
                                          const std::vector<bool>& figureColumns,
                                          const QString& widestFigure, qreal bodyWidth);
    static BlockPtr dataRow(const QStringList& cells, int rowIndex, const std::vector<int>& flex,
                            const DataRowOptions& options = {});
    static QColor rowColor(int rowIndex);
    static BlockPtr subtotalRow(const QStringList& cells, const std::vector<int>& flex);
    static BlockPtr grandTotalRow(const QStringList& cells, const std::vector<int>& flex);
    static BlockPtr sectionTitle(const QString& text);
    static BlockPtr summaryBox(const QString& income, const QString& expense,
                               const QString& balance);
    // A rule as under the page header: header purple, 1.5 points thick, in a band 16 high.
    static BlockPtr headerRule();
    // "Print Date: " + today as dd-MMM-yyyy.
    static QString printDateLine();
    // Hands a finished document to the share-or-save facility under `name` + ".pdf".
    static QCoro::Task<> savePdf(FinishedPdf document, const QString& name);
};
