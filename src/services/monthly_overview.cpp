// The monthly overview report: income and expense per calendar month of the period.
#include "services/monthly_overview.h"

#include "services/pdf_helper.h"
#include "services/pdf_text.h"
#include "services/report_service.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace report_colors;
using pdf_text::kUnitsPerPoint;

namespace {

// Only a head whose category is exactly this text counts as income in the voucher form of
// computeMonthlyOverview.
const QString kIncome = QStringLiteral("Income");
// More months than this and the chart goes on to another page.
constexpr int kMonthsPerChart = 24;
// Up to this many months, the table stands under the chart; more stand beside it.
constexpr size_t kMonthsStacked = 12;
// Share of the width the table takes when it stands beside the chart; the chart gets 1 - 0.48 =
// 0.52 of what is left after the 14-point gap.
constexpr qreal kTableShare = 0.48;
constexpr qreal kBesideGap = 14;
const QColor kGridGrey(0xE0, 0xE0, 0xE0);

QDate firstOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

// Positions in this file are in points. Shapes are scaled by kUnitsPerPoint before drawing, while
// Label is handed points.
QRectF devRect(const QRectF& points)
{
    return QRectF(points.topLeft() * kUnitsPerPoint, points.size() * kUnitsPerPoint);
}

QString amountHeader(const GlobalSettings& s, const QString& label)
{
    return label + QStringLiteral(" (") + s.currencySymbol + QLatin1Char(')');
}

// One line of text of a style: measured once, painted where the chart wants it.
struct Label {
    // The width comes from the style's measured advance. The height comes from a layout at a width
    // of 1e6, so the text never wraps and the height is one line's.
    Label(const QString& text, const TextStyle& style)
        : block(text, style)
    {
        width = pdf_text::advance(style.measured(), text);
        height = block.layout(1e6);
    }
    void paintAt(QPainter& p, QPointF topLeft) const { block.paint(p, topLeft); }
    TextBlock block;
    qreal width = 0, height = 0;
};

// The table's rows a little lower than the kit's, so that a year's table and a readable chart
// share one page.
BlockPtr compact(BlockPtr block)
{
    // Only a RowBlock has its cell insets trimmed to 2 above and below; any other block passes
    // through unchanged.
    if (auto* row = dynamic_cast<RowBlock*>(block.get())) {
        row->cellInsets.top = 2;
        row->cellInsets.bottom = 2;
    }
    return block;
}

} // namespace

QString monthLabel(const QDate& month)
{
    // A fixed English locale, so month names do not follow the system's language; "MMM yyyy" gives
    // "Apr 2026".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(month, QStringLiteral("MMM yyyy"));
}

namespace {

// Every calendar month the period touches, empty; "yyyy-MM" -> its place.
QHash<QString, size_t> periodMonths(const QDate& periodStart, const QDate& periodEnd,
                                    MonthlyOverviewFigures& f)
{
    QHash<QString, size_t> monthIndex;
    // An invalid or reversed period gives no months, and then every sum or voucher is dropped and
    // all totals stay 0.
    if (!periodStart.isValid() || !periodEnd.isValid() || periodEnd < periodStart)
        return monthIndex;
    // Starting at the first of the start month keeps a partial first month. For example,
    // 2025-04-15 to 2026-03-31 gives the 12 months April to March.
    for (QDate m = firstOfMonth(periodStart); m <= periodEnd; m = m.addMonths(1)) {
        monthIndex.insert(m.toString(QStringLiteral("yyyy-MM")), f.months.size());
        f.months.push_back(MonthTotals{m});
    }
    return monthIndex;
}

void addRunningBalances(MonthlyOverviewFigures& f)
{
    // The running balance adds each month's surplus from the period's start. For example,
    // surpluses of 100, -30 and 50 give balances of 100, 70 and 120. The period totals are summed
    // here too, so they cover only months of the period.
    double running = 0;
    for (auto& m : f.months) {
        running += m.surplus();
        m.runningBalance = running;
        f.income += m.income;
        f.expense += m.expense;
    }
}

} // namespace

MonthlyOverviewFigures computeMonthlyOverview(const QDate& periodStart, const QDate& periodEnd,
                                              const std::vector<MonthSum>& sums)
{
    MonthlyOverviewFigures f;
    const auto monthIndex = periodMonths(periodStart, periodEnd, f);
    // Sums for a month outside the period are dropped; several sums for the same month and kind
    // add up.
    for (const MonthSum& s : sums) {
        const auto at = monthIndex.constFind(s.month);
        if (at != monthIndex.cend())
            (s.income ? f.months[*at].income : f.months[*at].expense) += s.total;
    }
    addRunningBalances(f);
    return f;
}

MonthlyOverviewFigures computeMonthlyOverview(const QDate& periodStart, const QDate& periodEnd,
                                              const std::vector<AccountHead>& heads,
                                              const std::vector<Transaction>& vouchers)
{
    MonthlyOverviewFigures f;
    const auto monthIndex = periodMonths(periodStart, periodEnd, f);
    const auto headIndex = headsById(heads);
    for (const auto& v : vouchers) {
        // The first seven characters of a date text such as "2026-04-18" give the key "2026-04".
        const auto at = monthIndex.constFind(v.transactionDate.left(7));
        if (at == monthIndex.cend())
            continue;
        const auto head = headIndex.constFind(v.headId);
        // A head that is missing counts as income; a head of any category other than "Income"
        // counts as expense.
        const bool income = head == headIndex.cend() || (*head)->category == kIncome;
        (income ? f.months[*at].income : f.months[*at].expense) += v.amount;
    }
    addRunningBalances(f);
    return f;
}

// ---------------------------------------------------------------- the chart

MonthlyChartBlock::MonthlyChartBlock(std::vector<MonthTotals> months, Scale scale,
                                     GlobalSettings settings, qreal height)
    : m_months(std::move(months))
    , m_scale(scale)
    , m_settings(std::move(settings))
    , m_height(height)
{
}

// Any width is accepted; the height was fixed when the block was made.
qreal MonthlyChartBlock::layout(qreal availableWidth)
{
    m_width = availableWidth;
    return m_height;
}

MonthlyChartBlock::Scale MonthlyChartBlock::scaleFor(const std::vector<MonthTotals>& months)
{
    // Both bounds start at 0, so the scale always takes in zero, even when every figure is
    // positive.
    double low = 0, high = 0;
    for (const auto& m : months)
        for (double v : {m.income, m.expense, m.runningBalance}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (high - low < 1)
        high = low + 1000; // an empty period still gets a readable axis
    // About five steps of 1, 2 or 5 times a power of ten, never below one unit.
    const double raw = (high - low) / 5;
    // Worked example: low 0 and high 12,300 give raw 2,460 and magnitude 1,000. The factors 1 and
    // 2 fall short, so the step is 5,000. The scale then runs from 0 to ceil(2.46) × 5,000 =
    // 15,000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * magnitude >= raw) {
            step = f * magnitude;
            break;
        }
    // A range as small as 1 could give a fractional step; the floor of 1 keeps the ticks in whole
    // units.
    step = std::max(step, 1.0);
    return Scale{std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

void MonthlyChartBlock::paint(QPainter& p, QPointF topLeft) const
{
    const Scale& scale = m_scale;
    const TextStyle tickStyle = pdfStyle(captionGrey, 8);
    const TextStyle titleStyle = pdfStyle(ink, 9, {.bold = true});

    // Legend across the top.
    const qreal legendHeight = 16;
    {
        struct Key {
            QString text;
            QColor color;
            bool line;
        };
        const Key keys[] = {{QStringLiteral("Income"), incomeGreen, false},
                            {QStringLiteral("Expense"), expenseRed, false},
                            {QStringLiteral("Running Balance"), headerPurple, true}};
        // The legend is laid out from the right edge leftwards, hence the reverse walk, so Income
        // ends up leftmost. Each key places its label, then 12 points left of it the 8-point
        // swatch (a 4-point gap), then 16 points before the next label.
        qreal x = topLeft.x() + m_width;
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            const Label label(it->text, pdfStyle(ink, 8));
            x -= label.width;
            label.paintAt(p, QPointF(x, topLeft.y()));
            x -= 12;
            const qreal mid = topLeft.y() + label.height / 2;
            if (it->line) {
                p.setPen(QPen(it->color, 1.5 * kUnitsPerPoint));
                p.drawLine(QPointF(x - 2, mid) * kUnitsPerPoint,
                           QPointF(x + 8, mid) * kUnitsPerPoint);
            } else {
                p.fillRect(devRect(QRectF(x, mid - 4, 8, 8)), it->color);
            }
            x -= 16;
        }
    }

    // Amount axis: tick labels and its title on the left.
    std::vector<std::pair<double, Label>> ticks;
    qreal tickWidth = 0;
    // The axis counts in round steps: its labels need no paise.
    const GlobalSettings whole = m_settings.copyWith({.showPaise = false});
    // Running to high plus half a step keeps the last tick when repeated additions drift just past
    // high; 0 to 15,000 in steps of 5,000 gives 4 ticks.
    for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
        ticks.emplace_back(v, Label(whole.formatAmount(v), tickStyle));
        tickWidth = std::max(tickWidth, ticks.back().second.width);
    }
    const Label yTitle(amountHeader(m_settings, QStringLiteral("Amount")), titleStyle);
    const Label xTitle(QStringLiteral("Month"), titleStyle);

    // Room on the left for the rotated axis title (its height), a 6-point gap, the widest tick
    // label, and another 6 points.
    const qreal plotLeft = topLeft.x() + yTitle.height + 6 + tickWidth + 6;
    const qreal plotRight = topLeft.x() + m_width - 4;
    const qreal plotTop = topLeft.y() + legendHeight + 6;
    const qreal plotWidth = plotRight - plotLeft;
    // At least 1, so the slot width is defined even for a run with no months.
    const size_t n = std::max<size_t>(m_months.size(), 1);
    const qreal slot = plotWidth / qreal(n);

    // Month labels: level when they fit their slot, slanted otherwise.
    std::vector<Label> months;
    qreal widest = 0;
    for (const auto& m : m_months) {
        months.emplace_back(monthLabel(m.month), tickStyle);
        widest = std::max(widest, months.back().width);
    }
    const qreal tickHeight = tickStyle.measured().lineHeight;
    // Labels slant when the widest label plus 4 points exceeds the slot. A label w wide and h high
    // turned 45 degrees stands (w + h) / √2 tall; for example, w 30 and h 10 give 28.3, plus 6.
    const bool slanted = widest + 4 > slot;
    const qreal monthBand = slanted ? (widest + tickHeight) * M_SQRT1_2 + 6 : tickHeight + 6;
    const qreal plotBottom = topLeft.y() + m_height - xTitle.height - 4 - monthBand;
    const qreal plotHeight = plotBottom - plotTop;
    // Maps scale.low to plotBottom and scale.high to plotTop, so larger amounts stand higher.
    const auto yOf = [&](double v) {
        return plotBottom - (v - scale.low) / (scale.high - scale.low) * plotHeight;
    };

    // Grid lines and amount labels.
    p.setBrush(Qt::NoBrush);
    for (const auto& [value, label] : ticks) {
        const qreal y = yOf(value);
        p.setPen(QPen(kGridGrey, 0.5 * kUnitsPerPoint));
        p.drawLine(QPointF(plotLeft, y) * kUnitsPerPoint, QPointF(plotRight, y) * kUnitsPerPoint);
        label.paintAt(p, QPointF(plotLeft - 6 - label.width, y - label.height / 2));
    }
    p.save();
    // The title turns to read bottom to top, centred on the plot's height: the turn is about its
    // start, which sits half its width below the middle.
    p.translate(QPointF(topLeft.x(), (plotTop + plotBottom) / 2 + yTitle.width / 2) *
                kUnitsPerPoint);
    p.rotate(-90);
    yTitle.paintAt(p, QPointF(0, 0));
    p.restore();

    // Bars: income on the left of each month's slot, expense on its right.
    const qreal zero = yOf(0);
    // Each bar is 34% of the slot. Income ends half a point left of the slot's centre and expense
    // starts half a point right of it, so a pair fills 68% of the slot with a 1-point gap between
    // the bars.
    const qreal barWidth = slot * 0.34;
    for (size_t i = 0; i < m_months.size(); ++i) {
        const auto& m = m_months[i];
        const qreal centre = plotLeft + slot * (qreal(i) + 0.5);
        const auto bar = [&](double value, qreal left, const QColor& color) {
            // A zero figure draws no bar rather than a hairline.
            if (value == 0)
                return;
            p.fillRect(
                devRect(
                    QRectF(QPointF(left, yOf(value)), QPointF(left + barWidth, zero)).normalized()),
                color);
        };
        bar(m.income, centre - barWidth - 0.5, incomeGreen);
        bar(m.expense, centre + 0.5, expenseRed);
    }

    // Axes over the bars: the amount axis and the zero line.
    p.setPen(QPen(ink, 0.8 * kUnitsPerPoint));
    p.drawLine(QPointF(plotLeft, plotTop) * kUnitsPerPoint,
               QPointF(plotLeft, plotBottom) * kUnitsPerPoint);
    p.drawLine(QPointF(plotLeft, zero) * kUnitsPerPoint, QPointF(plotRight, zero) * kUnitsPerPoint);

    // The running balance: a line through the middle of each month with a marker on it.
    if (!m_months.empty()) {
        QPolygonF line;
        for (size_t i = 0; i < m_months.size(); ++i)
            line << QPointF(plotLeft + slot * (qreal(i) + 0.5), yOf(m_months[i].runningBalance)) *
                        kUnitsPerPoint;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(
            QPen(headerPurple, 1.5 * kUnitsPerPoint, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
        p.setBrush(headerPurple);
        p.setPen(Qt::NoPen);
        // A 2.2-point marker radius on each month's running balance.
        const qreal r = 2.2 * kUnitsPerPoint;
        for (const QPointF& at : line)
            p.drawEllipse(at, r, r);
        p.setBrush(Qt::NoBrush);
    }

    // Month labels under their slots, then the axis title.
    for (size_t i = 0; i < months.size(); ++i) {
        const Label& label = months[i];
        const qreal centre = plotLeft + slot * (qreal(i) + 0.5);
        if (!slanted) {
            label.paintAt(p, QPointF(centre - label.width / 2, plotBottom + 4));
            continue;
        }
        // Slanted up to the right, its end under the middle of the slot.
        p.save();
        p.translate(QPointF(centre, plotBottom + 4) * kUnitsPerPoint);
        p.rotate(-45);
        label.paintAt(p, QPointF(-label.width, 0));
        p.restore();
    }
    // Centred under the plot, at the bottom of the block's height.
    xTitle.paintAt(p, QPointF((plotLeft + plotRight - xTitle.width) / 2,
                              topLeft.y() + m_height - xTitle.height));
}

// ---------------------------------------------------------------- the document

PdfDocument monthlyOverviewDocument(const MonthlyOverviewFigures& f, const GlobalSettings& s,
                                    PageOrientation orientation)
{
    // 24-point margins on every side.
    const QMarginsF margins(24, 24, 24, 24);
    const QSizeF page = a4Page(orientation);
    const qreal width = page.width() - margins.left() - margins.right();
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QString title = QStringLiteral("Monthly Overview");
    // The page number is ignored, so every page gets the same header.
    const auto header = [org, period, title](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, title));
        return h;
    };

    const std::vector<Qt::Alignment> aligns{Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                            Qt::AlignRight, Qt::AlignRight};
    const QStringList headers{QStringLiteral("Month"), amountHeader(s, QStringLiteral("Income")),
                              amountHeader(s, QStringLiteral("Expense")),
                              amountHeader(s, QStringLiteral("Surplus")),
                              amountHeader(s, QStringLiteral("Running Balance"))};
    const auto fmt = [&s](double v) { return ReportService::_fmt(s, v); };
    // More months than a chart over its table can show on one page go beside the chart instead.
    const bool beside = f.months.size() > kMonthsStacked;
    // Beside the chart, the table gets 48% of the width left after the gap.
    const qreal tableWidth = beside ? (width - kBesideGap) * kTableShare : width;
    // The largest magnitude of any figure shown, totals included. Formatted with a minus sign, it
    // serves as the widest amount text, so columns fit any negative figure.
    double most = std::max({std::fabs(f.income), std::fabs(f.expense), std::fabs(f.surplus())});
    for (const auto& m : f.months)
        most = std::max({most, std::fabs(m.income), std::fabs(m.expense), std::fabs(m.surplus()),
                         std::fabs(m.runningBalance)});
    const std::vector<int> flex =
        PdfHelper::columnWeights({3, 2, 2, 2, 2}, headers, {false, true, true, true, true},
                                 QLatin1Char('-') + fmt(most), tableWidth);
    const std::vector<double> weights(flex.begin(), flex.end());
    const auto monthRow = [&](const MonthTotals& m, int index) {
        DataRowOptions o;
        o.aligns = aligns;
        // Income is always green and expense always red; the surplus turns red only when it is
        // below zero.
        o.cellColors = std::vector<std::optional<QColor>>{
            std::nullopt, incomeGreen, expenseRed,
            m.surplus() < 0 ? std::optional<QColor>(expenseRed) : std::nullopt, std::nullopt};
        return compact(PdfHelper::dataRow({monthLabel(m.month), fmt(m.income), fmt(m.expense),
                                           fmt(m.surplus()), fmt(m.runningBalance)},
                                          index, flex, o));
    };
    const auto totalRow = [&] {
        DataRowOptions o;
        o.aligns = aligns;
        o.bgColor = headerPurple;
        o.bold = true;
        o.textColor = white;
        // The closing balance is the last month's running balance, or 0 when there are no months.
        const double closing = f.months.empty() ? 0 : f.months.back().runningBalance;
        return compact(PdfHelper::dataRow({QStringLiteral("Total"), fmt(f.income), fmt(f.expense),
                                           fmt(f.surplus()), fmt(closing)},
                                          0, flex, o));
    };

    // The chart takes what the page leaves under the header and above its table, so a period of
    // a year fits on one page; a longer run of months lets its table go on to the next page.
    const qreal pageBody = page.height() - margins.top() - margins.bottom() - [&] {
        qreal h = 0;
        for (auto& b : header(1))
            h += b->layout(width);
        return h;
    }();
    const qreal gap = 10;

    std::vector<BlockPtr> body;
    const size_t count = f.months.size();
    // Chart count is ceil(count / 24), at least 1. perChart spreads months evenly: 30 months give
    // 2 runs of 15, 12 give one run of 12, and 0 give one chart with no months over a table of
    // just the header and total.
    const size_t charts = std::max<size_t>(1, (count + kMonthsPerChart - 1) / kMonthsPerChart);
    const size_t perChart = count == 0 ? 0 : (count + charts - 1) / charts;
    // One scale over all months, so every chart of the report shares its axis.
    const auto scale = MonthlyChartBlock::scaleFor(f.months);
    // The row index keeps counting across runs instead of restarting at each table.
    int rowIndex = 0;
    for (size_t c = 0; c < charts; ++c) {
        const size_t from = c * perChart, to = std::min(count, from + perChart);
        const std::vector<MonthTotals> run(f.months.begin() + qsizetype(from),
                                           f.months.begin() + qsizetype(to));
        std::vector<BlockPtr> table;
        table.push_back(compact(PdfHelper::tableHeader(headers, weights)));
        for (const auto& m : run)
            table.push_back(monthRow(m, rowIndex++));
        // The total row closes only the last run's table.
        if (c + 1 == charts)
            table.push_back(totalRow());
        // The table is laid out at its own width to learn its height before the chart's height is
        // chosen.
        qreal tableHeight = 0;
        for (auto& b : table)
            tableHeight += b->layout(tableWidth);
        if (beside) {
            // The chart as tall as the page allows, the table beside it (24 months fit in the
            // page's height): up to 24 months a page.
            const qreal chartHeight = pageBody - 2; // 2: rounding in the paginator
            std::vector<SideBySideBlock::Part> parts;
            parts.push_back(
                {std::make_unique<MonthlyChartBlock>(run, scale, s, chartHeight), 1 - kTableShare});
            parts.push_back({std::make_unique<ColumnBlock>(std::move(table)), kTableShare});
            body.push_back(std::make_unique<SideBySideBlock>(std::move(parts), kBesideGap));
        } else {
            // The chart takes what is left under the table and gap, capped at 330. If that is
            // under 170, it takes a fixed 300 and the table moves on. For example, a body of 500
            // with a 250 table gives room 238 and a chart of 238.
            const qreal room = pageBody - tableHeight - gap - 2; // 2: rounding in the paginator
            const qreal chartHeight = room >= 170 ? std::min<qreal>(room, 330) : 300;
            body.push_back(std::make_unique<MonthlyChartBlock>(run, scale, s, chartHeight));
            body.push_back(std::make_unique<GapBlock>(gap));
            for (auto& b : table)
                body.push_back(std::move(b));
        }
        // Stacked runs are parted by a 16-point gap.
        if (c + 1 < charts && !beside) // each side-by-side run fills its page
            body.push_back(std::make_unique<GapBlock>(16));
    }

    PdfDocument doc;
    doc.title = title;
    // Only the orientation and margins make up the format; the page stays A4.
    doc.format = {orientation == PageOrientation::Landscape, margins};
    doc.header = header;
    doc.body = bodyFromList(std::move(body));
    return doc;
}
