// The monthly overview: its figures, its table, and the bars its chart hands to the painter.
#include "report_fixture.h"

#include "services/monthly_overview.h"
#include "services/pdf_helper.h"
#include "support/test_support.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace report_testing;

namespace {

// A paint device that keeps the filled rectangles and polylines it is given, with their colours.
class RecordingEngine : public QPaintEngine {
public:
    // Rectangles are kept in device coordinates with the brush colour current when they were
    // drawn.
    struct Fill {
        QRectF rect;
        QColor color;
    };
    std::vector<Fill> fills;
    struct Polyline {
        QPolygonF points;
        QColor color;
    };
    std::vector<Polyline> polylines;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Keeps only the brush, pen and transform, and only when the painter marks them changed, so
    // each draw uses the latest state.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    // Maps each rectangle through the current transform, so positions compare whatever translation
    // the chart applied.
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            fills.push_back({m_transform.mapRect(rects[i]), m_brush.color()});
    }
    // Only open polylines are kept, coloured by the pen; filled polygons are dropped.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            polylines.push_back({m_transform.map(QPolygonF(QList<QPointF>(points, points + count))),
                                 m_pen.color()});
    }
    // Pixmaps, text and paths are discarded; the tests read only fills and polylines.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return User; }

private:
    QBrush m_brush;
    QPen m_pen;
    QTransform m_transform;
};

class RecordingDevice : public QPaintDevice {
public:
    // engine is mutable so the const paintEngine() can hand out a writable pointer to it.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // A fixed size and resolution keep the painter's coordinates independent of any screen;
    // unlisted metrics read as 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 8420;
        case PdmHeight:
            return 5950;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 720;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// The bars a chart of these months paints: income (green) and expense (red), left to right.
struct Bars {
    // Each list ends up sorted by left edge, so index i is the i-th month that painted that
    // colour.
    std::vector<QRectF> income, expense;
    std::vector<QPolygonF> lines;
};
Bars paintChart(const std::vector<MonthTotals>& months, const GlobalSettings& s)
{
    // Fonts are loaded before layout, which measures text.
    loadFonts();
    MonthlyChartBlock chart(months, MonthlyChartBlock::scaleFor(months), s, 300);
    chart.layout(780);
    RecordingDevice device;
    {
        // The painter lives in its own block so it ends before the recorded shapes are read.
        QPainter p(&device);
        chart.paint(p, QPointF(10, 10));
    }
    Bars out;
    // The legend's keys are painted above the plot; bars stand on the zero line below it.
    qreal legendBottom = 0;
    // The first green fill in paint order is taken as the legend's key; its bottom separates
    // legend from plot.
    for (const auto& f : device.engine.fills)
        if (f.color == report_colors::incomeGreen && out.income.empty() && legendBottom == 0)
            legendBottom = f.rect.bottom();
    for (const auto& f : device.engine.fills) {
        // Fills starting at or above the key's bottom belong to the legend, not the bars.
        if (f.rect.top() <= legendBottom)
            continue;
        if (f.color == report_colors::incomeGreen)
            out.income.push_back(f.rect);
        else if (f.color == report_colors::expenseRed)
            out.expense.push_back(f.rect);
    }
    const auto byX = [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); };
    std::sort(out.income.begin(), out.income.end(), byX);
    std::sort(out.expense.begin(), out.expense.end(), byX);
    // The balance line; the axes, grid lines and the legend's key are lines of two points.
    for (const auto& line : device.engine.polylines)
        if (line.color == report_colors::headerPurple && line.points.size() > 2)
            out.lines.push_back(line.points);
    return out;
}

std::vector<Transaction> periodVouchers(AppDatabase& db, const GlobalSettings& s)
{
    // Uses the report service's period condition and arguments, so the figures come from the rows
    // a report would see.
    return db.runSync([&](Sql& sql) {
        return sql.select<Transaction>(ReportService::periodCondition(),
                                       ReportService::periodArgs(s));
    });
}

MonthlyOverviewFigures figuresOf(AppDatabase& db, const GlobalSettings& s)
{
    const auto heads = db.runSync([](Sql& sql) { return sql.select<AccountHead>(); });
    // Figures come straight from the period's vouchers, without building a report.
    return computeMonthlyOverview(s.periodStart.date(), s.periodEnd.date(), heads,
                                  periodVouchers(db, s));
}

} // namespace

TEST(MonthlyOverview, DemoMonthsAsTheDemoSetStatesThem)
{
    testing_support::TestScope scope;
    auto db = scope.scope->sampleDatabase();
    const GlobalSettings s = settings("2026-04-01", "2027-03-31");
    const MonthlyOverviewFigures f = figuresOf(*db, s);
    ASSERT_EQ(f.months.size(), 12u);
    EXPECT_EQ(f.months.front().month, QDate(2026, 4, 1));
    EXPECT_EQ(f.months.back().month, QDate(2027, 3, 1));
    const struct {
        double income, expense;
    } demo[] = {{1071692, 141444}, {195150, 132090}, {170700, 136170}};
    double running = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(f.months[size_t(i)].income, demo[i].income) << i;
        EXPECT_DOUBLE_EQ(f.months[size_t(i)].expense, demo[i].expense) << i;
        // Each month adds income minus expense: 930,248 after April, 993,308 after May, 1,027,838
        // after June.
        running += demo[i].income - demo[i].expense;
        EXPECT_DOUBLE_EQ(f.months[size_t(i)].runningBalance, running) << i;
    }
    for (size_t i = 3; i < 12; ++i) {
        EXPECT_EQ(f.months[i].income + f.months[i].expense, 0) << i;
        EXPECT_DOUBLE_EQ(f.months[i].runningBalance, 1027838) << "flat after June";
    }
    // 1,071,692 + 195,150 + 170,700 income and 141,444 + 132,090 + 136,170 expense.
    EXPECT_DOUBLE_EQ(f.income, 1437542);
    EXPECT_DOUBLE_EQ(f.expense, 409704);

    PinnedToday today;
    const BuiltReport built = build({ReportKind::MonthlyOverview}, db, s);
    ASSERT_TRUE(built.pdf);
    EXPECT_EQ(built.pdf->fileName(), "MonthlyOverview_20261215.pdf");
    EXPECT_EQ(built.pdf->pageCount(), 1) << "a year fits on one page";
    // Poppler reopens the rendered file to read the first page's size.
    auto doc = Poppler::Document::load(built.pdf->renderedPath());
    ASSERT_TRUE(doc);
    const QSizeF size = doc->page(0)->pageSizeF();
    EXPECT_GT(size.width(), size.height()) << "landscape";
    const QString text = pageTexts(*built.pdf).join('\n');
    // Indian grouping: '9,30,248' is April's surplus, '63,060' May's and '10,27,838' the closing
    // running balance.
    for (const char* expected :
         {"Monthly Overview", "Month", "Income (₹)", "Expense (₹)", "Surplus (₹)",
          "Running Balance (₹)", "Amount (₹)", "Apr 2026", "Mar 2027", "10,71,692", "1,41,444",
          "9,30,248", "1,95,150", "63,060", "10,27,838", "14,37,542", "4,09,704"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST(MonthlyOverview, MonthsOfAPeriod)
{
    const struct Case {
        const char* name;
        const char* start;
        const char* end;
        size_t months;
        const char* first;
        const char* last;
    } cases[] = {
        {"a financial year", "2026-04-01", "2027-03-31", 12, "Apr 2026", "Mar 2027"},
        {"thirteen months", "2026-04-01", "2027-04-30", 13, "Apr 2026", "Apr 2027"},
        {"parts of two months", "2026-04-20", "2026-05-03", 2, "Apr 2026", "May 2026"},
        {"one day", "2026-12-31", "2026-12-31", 1, "Dec 2026", "Dec 2026"},
        {"end before start", "2026-05-01", "2026-04-01", 0, "", ""},
    };
    for (const Case& c : cases) {
        // With no heads and no vouchers only the period's dates decide the months; a month counts
        // once any day of the period falls in it.
        const auto f = computeMonthlyOverview(QDate::fromString(c.start, Qt::ISODate),
                                              QDate::fromString(c.end, Qt::ISODate), {}, {});
        ASSERT_EQ(f.months.size(), c.months) << c.name;
        if (c.months == 0)
            continue;
        EXPECT_EQ(monthLabel(f.months.front().month), c.first) << c.name;
        EXPECT_EQ(monthLabel(f.months.back().month), c.last) << c.name;
    }
}

TEST(MonthlyOverview, ExpenseOnlyMonthsMissingHeadsAndTheEdgesOfThePeriod)
{
    auto db = testing_support::emptyDatabase();
    write(*db, [](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income");
        w.head("rent", "Rent", "Expense");
        w.head("odd", "Odd", "Neither"); // a category that is not "Income" counts as expense
        w.voucher("v1", "gift", 1000, "2026-04-01");
        w.voucher("v2", "rent", 300, "2026-05-10");
        w.voucher("v3", "rent", 200, "2026-05-31");
        w.voucher("v4", "odd", 50, "2026-05-15");
        // Foreign keys are switched off so v5 can name a head that does not exist.
        w.foreignKeys(false);
        w.voucher("v5", "gone", 70, "2027-04-30");  // head missing: income
        w.voucher("v6", "rent", 900, "2027-05-01"); // the day after the period
        w.voucher("v7", "gift", 800, "2026-03-31"); // the day before
    });
    const GlobalSettings s = settings("2026-04-01", "2027-04-30");
    const MonthlyOverviewFigures f = figuresOf(*db, s);
    // April 2026 to April 2027 inclusive.
    ASSERT_EQ(f.months.size(), 13u);
    EXPECT_DOUBLE_EQ(f.months[0].income, 1000);
    EXPECT_DOUBLE_EQ(f.months[1].income, 0);
    // 300 + 200 + 50 = 550; the 31st, the month's last day, still counts.
    EXPECT_DOUBLE_EQ(f.months[1].expense, 550);
    EXPECT_DOUBLE_EQ(f.months[1].surplus(), -550);
    // 1000 - 550 = 450 carried from April; April 2027 adds v5's 70 to reach 520, while v6 and v7
    // fall outside and count nowhere.
    EXPECT_DOUBLE_EQ(f.months[1].runningBalance, 450);
    EXPECT_DOUBLE_EQ(f.months[12].income, 70);
    EXPECT_DOUBLE_EQ(f.months[12].runningBalance, 520);
    EXPECT_DOUBLE_EQ(f.income, 1070);
    EXPECT_DOUBLE_EQ(f.expense, 550);

    PinnedToday today;
    const BuiltReport built = build({ReportKind::MonthlyOverview}, db, s);
    ASSERT_TRUE(built.pdf);
    const QString text = pageTexts(*built.pdf).join('\n');
    // A negative surplus prints with a minus sign.
    EXPECT_TRUE(text.contains("-550"));
    EXPECT_TRUE(text.contains("Apr 2027"));
    EXPECT_FALSE(text.contains("Mar 2026"));
    EXPECT_FALSE(text.contains("May 2027"));

    // An expense-only month paints a red bar and no green one.
    const Bars bars = paintChart(f.months, s);
    EXPECT_EQ(bars.income.size(), 2u) << "April 2026 and April 2027";
    ASSERT_EQ(bars.expense.size(), 1u) << "May 2026";
    // May's red bar sits between the two April green bars, so bars follow month order.
    EXPECT_GT(bars.expense[0].left(), bars.income[0].right());
    EXPECT_LT(bars.expense[0].right(), bars.income[1].left());
}

TEST(MonthlyOverview, BarsStandOnOneScale)
{
    const GlobalSettings s = settings("2026-04-01", "2027-03-31");
    std::vector<MonthTotals> months;
    const double figures[][2] = {{1071692, 141444}, {195150, 132090}, {170700, 136170}};
    double running = 0;
    for (int i = 0; i < 3; ++i) {
        // runningBalance is filled in by hand, as these months are not built by
        // computeMonthlyOverview.
        MonthTotals m{QDate(2026, 4 + i, 1), figures[i][0], figures[i][1]};
        running += m.surplus();
        m.runningBalance = running;
        months.push_back(m);
    }
    const Bars bars = paintChart(months, s);
    ASSERT_EQ(bars.income.size(), 3u);
    ASSERT_EQ(bars.expense.size(), 3u);
    // Height per unit of amount, from April's income bar; each other bar must match it within one
    // unit.
    const qreal perUnit = bars.income[0].height() / figures[0][0];
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(bars.income[i].height() / perUnit, figures[i][0], 1) << i;
        EXPECT_NEAR(bars.expense[i].height() / perUnit, figures[i][1], 1) << i;
        EXPECT_NEAR(bars.income[i].bottom(), bars.income[0].bottom(), 0.01) << "one baseline";
        EXPECT_NEAR(bars.expense[i].bottom(), bars.income[0].bottom(), 0.01) << "one baseline";
        EXPECT_LT(bars.income[i].right(), bars.expense[i].left()) << "income on the left";
        if (i > 0) {
            EXPECT_LT(bars.expense[i - 1].right(), bars.income[i].left()) << "months in order";
        }
    }
    // The running balance: one point per month, on the bars' scale.
    ASSERT_EQ(bars.lines.size(), 1u);
    const QPolygonF& line = bars.lines[0];
    ASSERT_EQ(line.size(), 3);
    const qreal base = bars.income[0].bottom();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((base - line[i].y()) / perUnit, months[size_t(i)].runningBalance, 1) << i;
}

TEST(MonthlyOverview, AnEmptyPeriodGivesAxesNoBarsAndZeros)
{
    auto db = testing_support::emptyDatabase();
    const GlobalSettings s = settings("2030-04-01", "2031-03-31");
    const MonthlyOverviewFigures f = figuresOf(*db, s);
    ASSERT_EQ(f.months.size(), 12u);
    const Bars bars = paintChart(f.months, s);
    // Zero amounts paint no bars.
    EXPECT_TRUE(bars.income.empty());
    EXPECT_TRUE(bars.expense.empty());
    ASSERT_EQ(bars.lines.size(), 1u);
    // The balance line keeps one point per month, all at zero.
    EXPECT_EQ(bars.lines[0].size(), 12);

    PinnedToday today;
    const BuiltReport built = build({ReportKind::MonthlyOverview}, db, s);
    ASSERT_TRUE(built.pdf);
    EXPECT_EQ(built.pdf->pageCount(), 1);
    const QString text = pageTexts(*built.pdf).join('\n');
    EXPECT_TRUE(text.contains("Apr 2030"));
    EXPECT_TRUE(text.contains("Total"));
    EXPECT_TRUE(text.contains("Amount (₹)"));
    // The table: every month and the total row hold four zeros.
    EXPECT_TRUE(text.contains(QRegularExpression("Apr 2030\\s+0\\s+0\\s+0\\s+0")));
    EXPECT_TRUE(text.contains(QRegularExpression("Total\\s+0\\s+0\\s+0\\s+0")));
}

TEST(MonthlyOverview, LongPeriodsGetAChartPageForEachTwoYears)
{
    auto db = testing_support::emptyDatabase();
    write(*db, [](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income");
        // One June voucher a year, 100 to 500, summing to 1,500.
        for (int y = 0; y < 5; ++y)
            w.voucher(QStringLiteral("v%1").arg(y), "gift", 100 * (y + 1),
                      QStringLiteral("%1-06-15").arg(2020 + y));
    });
    const GlobalSettings s = settings("2020-04-01", "2025-03-31"); // 60 months: three charts
    PinnedToday today;
    const BuiltReport built = build({ReportKind::MonthlyOverview}, db, s);
    ASSERT_TRUE(built.pdf);
    // Sixty months at two years per chart make three charts; only at least three pages is
    // required.
    EXPECT_GE(built.pdf->pageCount(), 3);
    const QString text = pageTexts(*built.pdf).join('\n');
    EXPECT_TRUE(text.contains("Apr 2020"));
    EXPECT_TRUE(text.contains("Mar 2025"));
    EXPECT_TRUE(text.contains("1,500")) << "the total of five years";
}

// Up to 24 months stand on one page, the table beside the chart; a longer run goes on to a page
// that heads its table again.
TEST(MonthlyOverview, TwoYearsOnOnePage)
{
    auto db = testing_support::emptyDatabase();
    write(*db, [](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income");
        w.voucher("v1", "gift", 1234567890, "2025-06-15");
    });
    PinnedToday today;
    struct Case {
        const char* start;
        const char* end;
        int pages;
    };
    // 24 and 12 months fit on one page; 30 months need a second.
    for (const Case& c : {Case{"2025-04-01", "2027-03-31", 1}, Case{"2025-04-01", "2026-03-31", 1},
                          Case{"2025-04-01", "2027-09-30", 2}}) {
        SCOPED_TRACE(c.end);
        const BuiltReport built = build({ReportKind::MonthlyOverview}, db, settings(c.start, c.end));
        ASSERT_TRUE(built.pdf);
        const QStringList pages = pageTexts(*built.pdf);
        EXPECT_EQ(pages.size(), c.pages);
        for (const QString& page : pages)
            // The header may break "Running" from "Balance (₹)"; the chart's legend has no "(".
            EXPECT_EQ(page.count(QRegularExpression("Balance \\(")), 1)
                << "each page's table has its header\n"
                << page.toStdString();
        // 1234567890 in Indian grouping, found whole only if its cell does not wrap the figure.
        EXPECT_TRUE(pages.join('\n').contains("1,23,45,67,890")) << "whole, never wrapped";
    }
}
