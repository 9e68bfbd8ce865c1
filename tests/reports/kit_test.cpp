// The layout kit: rows, colours, descriptions, the period filter, faces and pagination.
#include "report_fixture.h"

#include "platform/report_faces.h"
#include "services/hand_over.h"
#include "services/pdf_helper.h"
#include "services/pdf_paginator.h"
#include "services/pdf_text.h"
#include "support/test_support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

using namespace report_testing;
using namespace report_colors;

namespace {

RowBlock& asRow(const BlockPtr& b) {
    // A failed cast throws, so a block of the wrong kind fails the test with an exception rather
    // than a null dereference.
    auto* row = dynamic_cast<RowBlock*>(b.get());
    if (!row)
        throw std::runtime_error("not a row");
    return *row;
}

} // namespace

TEST(PdfKit, RowColorShadesEvenIndexes) {
    EXPECT_EQ(PdfHelper::rowColor(0), shadeGrey);
    EXPECT_EQ(PdfHelper::rowColor(1), white);
    EXPECT_EQ(PdfHelper::rowColor(2), shadeGrey);
    // dataRow takes its background from rowColor of the index passed to it.
    EXPECT_EQ(asRow(PdfHelper::dataRow({"a", "b"}, 0, {4, 2})).background, shadeGrey);
    EXPECT_EQ(asRow(PdfHelper::dataRow({"a", "b"}, 1, {4, 2})).background, white);
}

TEST(PdfKit, DataRowFillsMissingWeightsAlignsAndColours) {
    const QColor custom(1, 2, 3);
    // Three texts but two weights, two alignments and two colours, so the third cell shows each
    // fallback.
    auto block = PdfHelper::dataRow(
        {"a", "b", "c"}, 3, {4, 2},
        {.aligns = {Qt::AlignHCenter, Qt::AlignHCenter},
         .cellColors = std::vector<std::optional<QColor>>{incomeGreen, std::nullopt},
         .textColor = custom});
    const RowBlock& row = asRow(block);
    ASSERT_EQ(row.cells.size(), 3u);
    EXPECT_EQ(row.cells[0].flex, 4);
    EXPECT_EQ(row.cells[1].flex, 2);
    // A cell with no weight gets flex 1.
    EXPECT_EQ(row.cells[2].flex, 1);
    EXPECT_EQ(row.cells[0].align, Qt::AlignHCenter);
    EXPECT_EQ(row.cells[2].align, Qt::AlignRight)
        << "the last cell without an alignment is right-aligned";
    EXPECT_EQ(row.cells[0].color, incomeGreen);
    EXPECT_EQ(row.cells[1].color, custom) << "a hole in cellColors falls back to textColor";
    EXPECT_EQ(row.cells[2].color, custom) << "a short cellColors list falls back to textColor";
    // Text size 9 and regular weight are the defaults when the options name neither.
    EXPECT_EQ(row.textSize, 9);
    EXPECT_FALSE(row.bold);

    // Empty weights and an empty cellColors list: every cell gets flex 1 and the ink colour, and
    // alignments fall back to left except the last cell.
    auto plainBlock = PdfHelper::dataRow({"a", "b", "c"}, 0, {},
                                         {.cellColors = std::vector<std::optional<QColor>>{}});
    const RowBlock& plain = asRow(plainBlock);
    EXPECT_EQ(plain.cells[0].align, Qt::AlignLeft);
    EXPECT_EQ(plain.cells[1].align, Qt::AlignLeft);
    EXPECT_EQ(plain.cells[2].align, Qt::AlignRight);
    for (const auto& c : plain.cells) {
        EXPECT_EQ(c.color, ink);
        EXPECT_EQ(c.flex, 1);
    }
}

TEST(PdfKit, TotalRowsAndTableHeader) {
    auto subBlock = PdfHelper::subtotalRow({"Sub", "1"}, {4, 2});
    const RowBlock& sub = asRow(subBlock);
    // A subtotal row is bold on a lavender band with purple text; a grand total below is reversed,
    // white on purple.
    EXPECT_EQ(sub.background, bandLavender);
    EXPECT_TRUE(sub.bold);
    EXPECT_EQ(sub.cells[0].color, headerPurple);
    auto grandBlock = PdfHelper::grandTotalRow({"Grand", "1"}, {4, 2});
    const RowBlock& grand = asRow(grandBlock);
    EXPECT_EQ(grand.background, headerPurple);
    EXPECT_EQ(grand.cells[1].color, white);
    // Header weights come as doubles; 6.0 becomes flex 6.
    auto headerBlock = PdfHelper::tableHeader({"A", "B", "C"}, {1.0, 6.0, 2.0});
    const RowBlock& header = asRow(headerBlock);
    EXPECT_EQ(header.background, headerPurple);
    EXPECT_EQ(header.cells[1].flex, 6);
    EXPECT_EQ(header.cells[1].align, Qt::AlignLeft);
    EXPECT_EQ(header.cells[2].align, Qt::AlignRight);
    // The header row sets its own cell insets, 5 on top.
    EXPECT_EQ(header.cellInsets.top, 5);
}

TEST(PdfKit, ComputedDescription) {
    // d1 has an empty surname, d2 a full name and d3 no surname at all, covering each shape of
    // name.
    const std::vector<Donor> donors{
        {"d1", 7, "Asha", QStringLiteral(""), {}, {}, {}, {}, {}},
        {"d2", 8, "Ravi", QStringLiteral("Nair"), {}, {}, {}, {}, {}},
        {"d3", 9, "Mina", std::nullopt, {}, {}, {}, {}, {}},
    };
    struct Case {
        std::optional<QString> description;
        std::optional<QString> member;
        QString expected;
    };
    // Expected: an empty or absent description with no donor gives the placeholder; d1 gives "Gift
    // Asha (7)" with no trailing space for the empty surname; an unknown member adds nothing;
    // spaces are kept, not trimmed.
    const Case cases[] = {
        {QStringLiteral(""), std::nullopt, "(No description)"},
        {std::nullopt, std::nullopt, "(No description)"},
        {QStringLiteral("Gift"), QStringLiteral("d1"), "Gift Asha (7)"},
        {QStringLiteral("Gift"), QStringLiteral("d2"), "Gift Ravi Nair (8)"},
        {std::nullopt, QStringLiteral("d3"), "Mina (9)"},
        {QStringLiteral("Gift"), QStringLiteral("gone"), "Gift"},
        {QStringLiteral(""), QStringLiteral("gone"), "(No description)"},
        {QStringLiteral(" spaced "), std::nullopt, " spaced "},
    };
    for (const Case& c : cases) {
        Transaction v;
        v.description = c.description;
        v.memberId = c.member;
        EXPECT_EQ(ReportService::_computedDesc(v, donors), c.expected);
    }
}

TEST(PdfKit, PeriodLabelAndAmounts) {
    GlobalSettings s = settings();
    EXPECT_EQ(ReportService::_periodLabel(s), "Period: 01/04/2026 to 31/03/2027");
    // Default grouping puts the last three digits together and pairs before them: 1437542 becomes
    // 14,37,542.
    EXPECT_EQ(ReportService::_fmt(s, 1437542), "14,37,542");
    EXPECT_EQ(
        ReportService::_fmt(s.copyWith({.thousandsSep = QStringLiteral("international")}), 1437542),
        "1,437,542");
    // Fractions are dropped from the printed figure: -800.4 prints as -800.
    EXPECT_EQ(ReportService::_fmt(s, -800.4), "-800");
}

TEST(PdfKit, PeriodFilterIncludesBothEnds) {
    auto db = testing_support::emptyDatabase();
    // One voucher on each side of each bound of the period, 01-Apr-2026 to 31-Mar-2027.
    write(*db, [](LedgerWriter& w) {
        w.head("h", "Gifts", "Income");
        w.voucher("before", "h", 1, "2026-03-31");
        w.voucher("first", "h", 1, "2026-04-01");
        w.voucher("last", "h", 1, "2027-03-31");
        w.voucher("after", "h", 1, "2027-04-01");
    });
    const GlobalSettings s = settings();
    const auto rows = db->runSync([&](Sql& sql) {
        // Ordering by rowid keeps the insertion order, so the two rows that pass come back as
        // first, then last.
        return sql.select<Transaction>(ReportService::periodCondition() + " ORDER BY rowid",
                                       ReportService::periodArgs(s));
    });
    // Both bound days are kept and the days just outside are not.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "first");
    EXPECT_EQ(rows[1].id, "last");
}

TEST(PdfKit, ReportFacesAreNotoOrHelveticaInBothSlots) {
    PinnedToday today;
    auto db = testing_support::emptyDatabase();
    auto noto = build({ReportKind::SummaryAlpha}, db, settings());
    ASSERT_TRUE(noto.pdf);
    const QStringList notoFonts = fontNames(*noto.pdf);
    EXPECT_TRUE(notoFonts.join(' ').contains("NotoSans-Bold"))
        << notoFonts.join(", ").toStdString();
    // With the faces available, both the bold and the regular Noto faces are embedded.
    EXPECT_TRUE(notoFonts.join(' ').contains("NotoSans-Regular"));

    MissingReportFaces missing;
    // From here the report faces are missing, until they are put back two statements on.
    ReportFaces::setCurrent(&missing);
    // "Rs": the Helvetica-compatible face has no rupee sign, which would be borrowed from another
    // face.
    auto fallback = build({ReportKind::SummaryAlpha}, db,
                          settings().copyWith({.currencySymbol = QStringLiteral("Rs")}));
    // The faces are restored before any assertion can return early, so later tests in this run get
    // the faces again.
    ReportFaces::setCurrent(nullptr);
    loadFonts();
    ASSERT_TRUE(fallback.pdf) << "the report is still produced without the faces";
    const QStringList fonts = fontNames(*fallback.pdf);
    EXPECT_FALSE(fonts.join(" ").contains("Noto")) << fonts.join(", ").toStdString();
    // Bold texts use the regular fallback face, so no bold face is embedded.
    EXPECT_FALSE(fonts.join(' ').contains("Bold"))
        << "bold texts print in the regular fallback face";
    // The report's text is still written and readable in the fallback face.
    EXPECT_TRUE(pageTexts(*fallback.pdf).join('\n').contains("Summary of Accounts"));
}

namespace {
// Collected by a plain function, because a Qt message handler is a function pointer and cannot
// capture state.
QStringList g_warnings;
void recordWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_warnings << text;
}
} // namespace

// Each character is drawn from a face that has it, measured, wrapped and painted without Qt
// complaining about a face that cannot shape a script. A character nobody has shows as a box, so
// the count of boxes is known to see them.
TEST(PdfKit, EmojiAndIndianScriptsComeFromFacesThatHaveThem) {
    loadFonts();
    const QString mixed =
        QStringLiteral("Diwali 🙏🎉 ☺ नमस्ते (कमल) வணக்கம் ਸਤਿ ਸ੍ਰੀ ਅਕਾਲ ଓଡ଼ିଆ বাংলা");
    // Each text goes into a data row, a subtotal row and a section title, so it is laid out in
    // three kinds of block and in two cells of each row.
    auto pdfOf = [](const QStringList& texts) {
        std::vector<BlockPtr> body;
        int i = 0;
        for (const QString& t : texts) {
            body.push_back(PdfHelper::dataRow({t, t}, i, {4, 1}));
            body.push_back(PdfHelper::subtotalRow({t, t}, {4, 1}));
            body.push_back(PdfHelper::sectionTitle(t));
            ++i;
        }
        PdfDocument doc;
        doc.format = {false, QMarginsF(32, 32, 32, 32)};
        // No page header, so the only text on the pages is the test's own.
        doc.header = [](int) { return std::vector<BlockPtr>{}; };
        doc.body = bodyFromList(std::move(body));
        return renderPdf(std::move(doc));
    };
    g_warnings.clear();
    // The handler is installed only around the rendering, so warnings from elsewhere are not
    // counted, and the previous handler is restored right after.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    // The second text is repeated twelve times so it has to wrap over many lines.
    const FinishedPdf pdf = pdfOf({mixed, (mixed + QLatin1Char(' ')).repeated(12)});
    qInstallMessageHandler(previous);
    // Compared as a string so a failure prints every warning Qt gave.
    EXPECT_EQ(g_warnings.join(QLatin1Char('\n')).toStdString(), "");
    // No boxes here, against the five the flamingo check further on gets from its text in two data
    // cells, two subtotal cells and one title.
    EXPECT_EQ(missingGlyphsShown(pdf.renderedPath()), 0);
    const QString fonts = fontNames(pdf).join(' ');
    for (const char* face : {"NotoSans-Regular", "NotoSans-Bold", "NotoSansDevanagari-Regular",
                             "NotoSansDevanagari-Bold", "NotoSansTamil", "NotoSansGurmukhi",
                             "NotoSansOriya", "NotoSansBengali", "Symbola"})
        EXPECT_TRUE(fonts.contains(QLatin1String(face))) << face << " in " << fonts.toStdString();
    const QString text = pageTexts(pdf).join(' ');
    EXPECT_TRUE(text.contains("Diwali")) << text.toStdString();
    // Parentheses next to Devanagari must come back in order, without spaces inserted or
    // characters lost.
    EXPECT_TRUE(text.contains("(कमल)")) << text.toStdString();

    // No face of ours has the flamingo (Unicode 12).
    EXPECT_EQ(missingGlyphsShown(pdfOf({QStringLiteral("a🦩b")}).renderedPath()), 5)
        << "one box in each cell and the title";
}

TEST(PdfKit, PagesBreakBetweenBlocksAndRepeatTheHeader) {
    std::vector<BlockPtr> body;
    // 200 rows are more than one page holds, so the body must break over several pages.
    for (int i = 0; i < 200; ++i)
        body.push_back(PdfHelper::dataRow({QStringLiteral("row %1").arg(i), "x"}, i, {4, 2}));
    PdfDocument doc;
    doc.format = {false, QMarginsF(32, 32, 32, 32)};
    doc.header = [](int page) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::sectionTitle(QStringLiteral("Header of page %1").arg(page)));
        return h;
    };
    doc.body = bodyFromList(std::move(body));
    const FinishedPdf pdf = renderPdf(std::move(doc));
    const QStringList pages = pageTexts(pdf);
    ASSERT_GT(pages.size(), 1);
    // The page count of the file agrees with the number of page texts read back.
    EXPECT_EQ(pdf.pageCount(), pages.size());
    int rowsSeen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Header of page %1").arg(p + 1)));
        rowsSeen += pages[p].count(QStringLiteral("row "));
    }
    // Counting "row " across all pages finds each of the 200 rows exactly once.
    EXPECT_EQ(rowsSeen, 200) << "every row is printed once, none split or lost";
}

TEST(PdfKit, WrappedCellsGrowTheRow) {
    auto shortRow = PdfHelper::dataRow({"short", "1"}, 0, {4, 2});
    auto longRow = PdfHelper::dataRow({QString("word ").repeated(60), "1"}, 0, {4, 2});
    // Fonts are loaded before laying out, since the heights depend on measured text.
    loadFonts();
    const qreal one = shortRow->layout(400);
    // layout returns the row's height for the given width; sixty words at width 400 wrap over
    // several lines.
    const qreal many = longRow->layout(400);
    EXPECT_GT(many, 2 * one);
}

namespace {

// Every page begins with a title naming its page number, which the tests use to check the header
// repeats.
PdfDocument pagedDocument(std::vector<BlockPtr> body) {
    PdfDocument doc;
    doc.format = {false, QMarginsF(32, 32, 32, 32)};
    doc.header = [](int page) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::sectionTitle(QStringLiteral("Header of page %1").arg(page)));
        return h;
    };
    doc.body = bodyFromList(std::move(body));
    return doc;
}

} // namespace

TEST(PdfKit, BlocksTallerThanAPageGoOnBelowTheHeaderOfTheNextPages) {
    const QString text = numberedWords(3000);
    struct Case {
        const char* name;
        std::function<BlockPtr()> make;
    };
    const std::vector<Case> cases = {
        {"data row", [&] { return PdfHelper::dataRow({text, "1,500"}, 0, {4, 2}); }},
        {"text block", [&] {
             return std::make_unique<TextBlock>(text, pdfStyle(ink, 9), TextBlock::Placement::Left,
                                                Insets{6, 4, 6, 4}, shadeGrey, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockPtr> body;
        body.push_back(PdfHelper::dataRow({"before", "1"}, 0, {4, 2}));
        // The tall block sits between a short row before it and one after it.
        body.push_back(c.make());
        body.push_back(PdfHelper::dataRow({"after", "2"}, 1, {4, 2}));
        const FinishedPdf pdf = renderPdf(pagedDocument(std::move(body)));
        const QStringList pages = pageTexts(pdf);
        ASSERT_GT(pages.size(), 2);
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Header of page %1").arg(p + 1)));
        EXPECT_TRUE(pages.front().contains("before"));
        // The tall block is not pushed whole to a new page; its first numbered word already prints
        // on page 1.
        EXPECT_TRUE(pages.front().contains("w00000"))
            << "the tall block starts on the page it reaches";
        EXPECT_TRUE(pages.back().contains("after"));
        EXPECT_EQ(numberedWordsIn(pages.join('\n')), text.split(' '))
            << "every word once, in order, none lost where the pages break";
    }

    std::vector<BlockPtr> body;
    // A gap block taller than a page has no lines at which to cut it.
    body.push_back(std::make_unique<GapBlock>(2000));
    EXPECT_THROW(renderPdf(pagedDocument(std::move(body))), std::runtime_error)
        << "a block without lines to cut still fails, and says so";
}

// A table that goes on to a new page begins it with its column headers again; the header never
// stands alone at the foot of a page; a block that is not a row ends the table.
TEST(PdfKit, ATableGoingOnToANewPageRepeatsItsColumnHeaders) {
    loadFonts();
    const qreal row = PdfHelper::dataRow({"r", "1"}, 0, {4, 2})->layout(531);
    // The body's height is the page height less the two 32-point margins and the repeated page
    // title.
    const qreal bodyHeight = kA4Height - 64 - PdfHelper::sectionTitle("Header of page 1")->layout(531);
    // The first table's header lands on the page's last line but one: its rows go over.
    const int before = int(bodyHeight / row) - 1;
    std::vector<BlockPtr> body;
    for (int i = 0; i < before; ++i)
        body.push_back(PdfHelper::dataRow({QStringLiteral("lead %1").arg(i), "1"}, i, {4, 2}));
    body.push_back(PdfHelper::tableHeader({"Column A", "Column B"}, {4, 2}));
    for (int i = 0; i < 150; ++i)
        body.push_back(PdfHelper::dataRow({QStringLiteral("row %1").arg(i), "1"}, i, {4, 2}));
    // A block that is not a row ends the table, so the pages of tail rows after it carry no column
    // header.
    body.push_back(PdfHelper::sectionTitle("After the table"));
    for (int i = 0; i < 80; ++i)
        body.push_back(PdfHelper::dataRow({QStringLiteral("tail %1").arg(i), "1"}, i, {4, 2}));
    const QStringList pages = pageTexts(renderPdf(pagedDocument(std::move(body))));
    ASSERT_GE(pages.size(), 4);
    // The header moves to page 2 together with its first rows instead of standing alone.
    EXPECT_FALSE(pages[0].contains("Column A")) << "no header alone at the foot of page 1";
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const bool holdsTable = pages[p].contains("row ");
        // Each page holding table rows carries exactly one column header; pages without them carry
        // none.
        EXPECT_EQ(pages[p].count("Column A"), holdsTable ? 1 : 0);
        if (holdsTable) {
            EXPECT_LT(pages[p].indexOf("Column A"), pages[p].indexOf("row "))
                << "the header heads the page's part of the table";
        }
        rows += pages[p].count("row ");
    }
    // All 150 table rows are printed, once each, across the pages.
    EXPECT_EQ(rows, 150);
    EXPECT_FALSE(pages.back().contains("Column A")) << "the table ended with the title after it";
}

// A figure never breaks over lines: in a cell too narrow it is set smaller, whole.
TEST(PdfKit, FiguresNeverWrapAndColumnsAreSizedForTheLargest) {
    loadFonts();
    // Digits with group commas, an optional sign and decimals count as figures; a date with
    // slashes or words does not.
    EXPECT_TRUE(isFigure("12,63,45,678"));
    EXPECT_TRUE(isFigure("-6,250.50"));
    EXPECT_FALSE(isFigure("05/04/2026"));
    EXPECT_FALSE(isFigure("Total Income"));
    auto narrow = PdfHelper::dataRow({"a", "12,63,45,67,890"}, 0, {10, 1});
    auto plain = PdfHelper::dataRow({"a", "1"}, 0, {10, 1});
    // The same height as a one-line row shows the long figure stayed on one line in its narrow
    // cell.
    EXPECT_EQ(narrow->layout(300), plain->layout(300)) << "one line, however narrow";
    std::vector<BlockPtr> body;
    body.push_back(PdfHelper::dataRow({"a", "12,63,45,67,890"}, 0, {10, 1}));
    const QString text = pageTexts(renderPdf(pagedDocument(std::move(body)))).join('\n');
    EXPECT_TRUE(text.contains("12,63,45,67,890")) << text.toStdString();

    // The planned weights give a column of figures room for the widest one, and a header word
    // its whole width; the other columns give what that takes.
    const QString widest = QStringLiteral("-12,63,45,67,890.00");
    // Weights are planned for a width of 300 from the base weights, the header words, which
    // columns hold figures, and the widest figure to fit.
    const std::vector<int> w = PdfHelper::columnWeights(
        {1, 6, 2}, {"Line", "Description", "Amount"}, {false, false, true}, widest, 300);
    ASSERT_EQ(w.size(), 3u);
    const qreal total = w[0] + w[1] + w[2];
    // A column's width is its share of the weight total, applied to 300.
    const auto widthOf = [&](int i) { return 300.0 * w[size_t(i)] / total; };
    const pdf_text::Face& bold = pdfStyle(ink, 9, {.bold = true}).measured();
    // The figure column fits the widest figure in bold 9-point text with 12 points to spare.
    EXPECT_GE(widthOf(2), pdf_text::advance(bold, widest) + 12);
    EXPECT_GE(widthOf(0), pdf_text::advance(bold, "Line") + 12);
    // The weights total about 30000 for a width of 300, so they are given in hundredths.
    EXPECT_NEAR(total / 100, 300, 0.1);
}

// The hand-over between a report's reader and its layout: the reader runs at most its capacity
// ahead, a layout that stops lets the reader go, and a failure of the reader comes after the
// items read before it.
TEST(PdfKit, HandOverKeepsTheReaderAFewItemsAheadAndLetsItGo) {
    // Capacity 3: the reader may run at most three items ahead of the layout.
    HandOver<int> pipe(3);
    std::atomic<int> pushed{0};
    std::atomic<bool> refused{false};
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i) {
            if (!pipe.push(i)) {
                refused = true;
                return;
            }
            ++pushed;
        }
        pipe.finish();
    });
    ASSERT_TRUE(testing_support::waitUntil([&] { return pushed == 3; }));
    // The pause gives a reader that ignored the capacity time to push a fourth item before the
    // count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pushed, 3) << "the reader waits for room";
    EXPECT_EQ(pipe.pop(), 0);
    EXPECT_EQ(pipe.pop(), 1);
    // Abandoning refuses the reader's next push; after the two pops it may have pushed up to two
    // more, so the test only checks that it stopped short of 100.
    pipe.abandon();
    reader.join();
    EXPECT_TRUE(refused) << "a layout that stops releases the reader";
    EXPECT_LT(pushed, 100);

    HandOver<int> failing(8);
    failing.push(7);
    // Finishing with an exception still delivers the items pushed earlier: pop first returns 7,
    // and only the next pop rethrows.
    failing.finish(std::make_exception_ptr(std::runtime_error("disk gone")));
    EXPECT_EQ(failing.pop(), 7);
    EXPECT_THROW(failing.pop(), std::runtime_error);

    HandOver<int> empty(1);
    empty.finish();
    // A hand-over finished with nothing in it gives an empty optional, marking the end.
    EXPECT_EQ(empty.pop(), std::nullopt);
}
