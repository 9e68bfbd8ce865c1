// The figures of the reports: totals, groupings, orders, numbering, shading and skip rules.
#include "report_fixture.h"

#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report_colors;
using namespace report_testing;

namespace {

// Builds a head with a sequence of 0 unless given one; sequence sets the order in the sequence
// reports and the cash book.
AccountHead head(const QString& id, const QString& name, const QString& category,
                 qint64 sequence = 0) {
    return AccountHead{id, name, category, sequence};
}

// A voucher whose voucher number is its id, dated on the first day of the test period unless told
// otherwise, with no donor and no manual reference by default.
Transaction voucher(const QString& id, const QString& headId, double amount,
                    const QString& date = "2026-04-01",
                    std::optional<QString> member = std::nullopt,
                    std::optional<qint64> ref = std::nullopt) {
    Transaction v;
    v.id = id;
    v.headId = headId;
    v.amount = amount;
    v.transactionDate = date;
    v.voucherNo = id;
    v.memberId = member;
    v.preDigitizationRef = ref;
    return v;
}

// A donor named "Donor " plus the id, so a test can tell donors apart without naming each one.
Donor donor(const QString& id, qint64 code, std::optional<QString> region) {
    Donor d;
    d.id = id;
    d.donorCode = code;
    d.donorName = "Donor " + id;
    d.regionCode = region;
    return d;
}

// Head names in the order the summary lists them, for comparing orders as one list.
QStringList names(const std::vector<HeadTotal>& list) {
    QStringList out;
    for (const auto& h : list)
        out << h.head.headName;
    return out;
}

// Every row block of a document's body, in order.
std::vector<BlockPtr> bodyBlocks(PdfDocument& doc) {
    // body() hands out the next block until it returns null, so this drains the document; a second
    // call would find it empty.
    std::vector<BlockPtr> out;
    while (BlockPtr b = doc.body())
        out.push_back(std::move(b));
    return out;
}

// Keeps the row blocks with exactly that many cells: the cash book's voucher lines have 11, its
// day or page totals 6, and a region summary's rows 2, which is how the tests tell them apart.
std::vector<const RowBlock*> rows(const std::vector<BlockPtr>& blocks, size_t cells) {
    std::vector<const RowBlock*> out;
    for (const auto& b : blocks)
        if (auto* r = dynamic_cast<const RowBlock*>(b.get()); r && r->cells.size() == cells)
            out.push_back(r);
    return out;
}

} // namespace

// ------------------------------------------------------------------ summary and ledger

TEST(SummaryFigures, KeepsPositiveTotalsOfIncomeAndExpenseHeadsInEitherOrder) {
    // Only Income and Expense heads whose total is above zero are listed: z sums to 0 (500 − 500),
    // n to −50, t is Other, and the voucher of the gone head has no head at all, so none of these
    // appear.
    const std::vector<AccountHead> heads{
        head("b", "bank interest", "Income", 2), head("A", "Zakat", "Income", 5),
        head("z", "Reversed", "Income", 1),      head("n", "Negative", "Income", 1),
        head("t", "Transfer", "Other", 1),       head("r", "Rent", "Expense", 3),
        head("s", "Salaries", "Expense", 1),
    };
    const std::vector<Transaction> vouchers{
        voucher("1", "b", 100),     voucher("2", "A", 30),   voucher("3", "A", 20),
        voucher("4", "z", 500),     voucher("5", "z", -500), voucher("6", "n", -50),
        voucher("7", "t", 70),      voucher("8", "r", 30),   voucher("9", "s", 12),
        voucher("10", "gone", 999),
    };
    // true sorts by name: "Zakat" comes before "bank interest" because upper case letters come
    // before lower case ones.
    const SummaryFigures alpha = computeSummary(heads, vouchers, true);
    EXPECT_EQ(names(alpha.income), QStringList({"Zakat", "bank interest"}))
        << "capitals sort before lower case";
    EXPECT_EQ(names(alpha.expense), QStringList({"Rent", "Salaries"}));
    // Income 100 + 30 + 20 = 150, expense 30 + 12 = 42, balance 150 − 42 = 108.
    EXPECT_EQ(alpha.incomeTotal, 150);
    EXPECT_EQ(alpha.expenseTotal, 42);
    EXPECT_EQ(alpha.balance, 108);

    // false sorts by sequence: bank interest (2) before Zakat (5), Salaries (1) before Rent (3);
    // the totals stay the same.
    const SummaryFigures seq = computeSummary(heads, vouchers, false);
    EXPECT_EQ(names(seq.income), QStringList({"bank interest", "Zakat"}));
    EXPECT_EQ(names(seq.expense), QStringList({"Salaries", "Rent"}));
    EXPECT_EQ(seq.balance, 108);
}

TEST(LedgerReport, GroupsByHeadInNameOrderAndKeepsZeroSumHeads)
{
    PinnedToday today;
    auto db = testing_support::emptyDatabase();
    write(*db, [](LedgerWriter& w) {
        w.head("b", "Books", "Income");
        w.head("a2", "Alms", "Income");
        w.head("c", "Cash", "Income");
        w.head("x", "Rent", "Expense");
        w.head("a1", "Alms", "Income");
        w.voucher("1", "b", 10, "2026-04-01", "1", std::nullopt, QStringLiteral("w00002"));
        w.voucher("2", "a1", 5, "2026-04-01", "2", std::nullopt, QStringLiteral("w00001"));
        w.voucher("3", "b", -10, "2026-04-02", "3", std::nullopt, QStringLiteral("w00003"));
        w.voucher("4", "x", 7, "2026-04-01", "4", std::nullopt, QStringLiteral("rent"));
        w.voucher("5", "a2", 6, "2026-04-01", "5", std::nullopt, QStringLiteral("w00000"));
    });
    // Grand total 5 + 6 + 10 − 10 = 11: the Books vouchers cancel, yet Books keeps its block and
    // sub total, while Cash, with no vouchers, and Rent, an expense, are left out.
    const QString text =
        pageTexts(*build({ReportKind::LedgerIncome}, db, settings()).pdf).join('\n');
    EXPECT_EQ(numberedWordsIn(text), QStringList({"w00000", "w00001", "w00002", "w00003"}))
        << "heads of one name in the order they were entered";
    EXPECT_EQ(text.count("Sub Total of Alms"), 2);
    EXPECT_TRUE(text.contains("Sub Total of Books")) << "a head whose vouchers sum to nothing";
    EXPECT_FALSE(text.contains("Cash")) << "a head without vouchers is left out";
    EXPECT_FALSE(text.contains("rent"));
    EXPECT_TRUE(text.contains(QRegularExpression("Grand Total of Income\\s+11\\b")))
        << text.toStdString();
}

// Within a head, vouchers go by date and then by voucher number compared as text, and each head
// numbers its lines from one.
TEST(LedgerReport, NumbersFromOneUnderEachHeadInDateThenVoucherTextOrder) {
    PinnedToday today;
    auto db = testing_support::emptyDatabase();
    write(*db, [](LedgerWriter& w) {
        w.head("a", "Alms", "Income");
        w.head("b", "Books", "Income");
        w.head("x", "Rent", "Expense");
        w.voucher("v9", "a", 900, "2026-05-01", "9", std::nullopt, QStringLiteral("nine"));
        w.voucher("v10", "a", 1000, "2026-05-01", "10", std::nullopt, QStringLiteral("ten"));
        w.voucher("v0", "a", 5, "2026-04-01", "99", std::nullopt, QStringLiteral("first"));
        w.voucher("vb", "b", 70, "2027-03-31", "1", std::nullopt, QStringLiteral("book"));
        w.voucher("vr", "x", 33, "2026-05-01", "1", std::nullopt, QStringLiteral("rent"));
        w.voucher("late", "b", 1, "2027-04-01", "1", std::nullopt, QStringLiteral("outside"));
    });
    // The file name ends in the pinned day's date, so it stays the same from run to run.
    const BuiltReport built = build({ReportKind::LedgerIncome}, db, settings());
    ASSERT_TRUE(built.pdf);
    EXPECT_EQ(built.pdf->fileName(), "Ledger_Income_20261215.pdf");
    const QString text = pageTexts(*built.pdf).join('\n');
    const qsizetype first = text.indexOf("first"), ten = text.indexOf("ten"),
                    nine = text.indexOf("nine");
    ASSERT_GE(first, 0) << text.toStdString();
    EXPECT_LT(first, ten);
    // Both are dated 2026-05-01, and the text "10" sorts before "9" because '1' comes before '9'.
    EXPECT_LT(ten, nine) << "voucher number 10 comes before 9 as text";
    EXPECT_TRUE(text.contains("Sub Total of Alms"));
    EXPECT_TRUE(text.contains("Sub Total of Books"));
    EXPECT_TRUE(text.contains("Grand Total of Income"));
    // 900 + 1000 + 5 for Alms plus 70 for Books gives 1,975; the voucher dated 2027-04-01 falls
    // after the period and the rent voucher is an expense.
    EXPECT_TRUE(text.contains("1,975")) << text.toStdString();
    EXPECT_FALSE(text.contains("rent"));
    EXPECT_FALSE(text.contains("outside"));
}

// ------------------------------------------------------------------ cash books

namespace {

// Voucher ids in print order, through each line's index into its group's vouchers.
std::vector<QString> order(const CashBookFigures& f) {
    std::vector<QString> ids;
    for (const auto& g : f.groups)
        for (const auto& l : g.lines)
            ids.push_back(g.vouchers[l.voucher].id);
    return ids;
}

} // namespace

// Date order: income heads by sequence, I1 (1) and then I9 (9); the voucher of the gone head is
// sorted among the expenses, after E1 (1) and before E1000 (1000), yet its amount counts as
// income: 100 + 50 + 7 = 157 against 10 + 3 = 13.
TEST(CashBookFigures, DayOrderPutsIncomeFirstThenSequenceAndUnknownHeadsAmongExpenses) {
    const std::vector<AccountHead> heads{
        head("e1", "Rent", "Expense", 1), head("i9", "Gifts", "Income", 9),
        head("e1000", "Misc", "Expense", 1000), head("i1", "Fees", "Income", 1)};
    const CashBookFigures f =
        computeCashBook({voucher("E1", "e1", 10), voucher("I9", "i9", 100), voucher("U", "gone", 7),
                         voucher("E1000", "e1000", 3), voucher("I1", "i1", 50)},
                        heads, false);
    EXPECT_EQ(order(f), (std::vector<QString>{"I1", "I9", "E1", "U", "E1000"}));
    const auto& lines = f.groups.at(0).lines;
    EXPECT_EQ(lines[3].headName, "Unknown");
    EXPECT_TRUE(lines[3].income) << "a voucher without its head counts as income";
    EXPECT_EQ(f.totals.periodIncome, 157);
    EXPECT_EQ(f.totals.periodExpense, 13);
    EXPECT_EQ(f.groups[0].income, 157);
    EXPECT_EQ(lines[0].line, 1);
    EXPECT_EQ(lines[4].line, 5);
    // In date order the first line's shading index is 2; the manual order's first line has 0.
    EXPECT_EQ(lines[0].rowIndex, 2);
}

// Groups are keyed by the date text as stored, so "2026-04-02" and "2026-04-02 10:00" make
// separate days, and the running totals carry on from one group to the next.
TEST(CashBookFigures, GroupsByExactDateTextAndRunsTotalsAcrossGroups) {
    const std::vector<AccountHead> heads{head("i", "Gifts", "Income"),
                                         head("e", "Rent", "Expense")};
    const CashBookFigures f = computeCashBook(
        {voucher("1", "i", 100, "2026-04-02"), voucher("2", "e", 300, "2026-04-02"),
         voucher("3", "i", 50, "2026-04-02 10:00"), voucher("4", "e", 5, "2026-04-03")},
        heads, false);
    ASSERT_EQ(f.groups.size(), 3u);
    EXPECT_EQ(f.groups[1].dateText, "2026-04-02 10:00");
    EXPECT_EQ(f.groups[1].lines[0].line, 1) << "line numbers restart every day";
    // Day one: 100 in, then 300 out, leaves −200 after its second line.
    EXPECT_EQ(f.groups[0].lines[1].runBalance(), -200);
    EXPECT_EQ(f.groups[1].income, 50);
    // Runs carried across groups: income 100 + 50 = 150, expense 300; on the third day 305, so the
    // balance is 150 − 305 = −155.
    EXPECT_EQ(f.groups[1].runIncome, 150);
    EXPECT_EQ(f.groups[1].runExpense, 300);
    EXPECT_EQ(f.groups[2].lines[0].runExpense, 305);
    EXPECT_EQ(f.groups[2].runIncome - f.groups[2].runExpense, -155);
}

TEST(CashBookFigures, ManualReferencesSplitIntoPageAndLine) {
    struct Case {
        qint64 ref, page;
        int line;
    };
    const Case cases[] = {{-1, -1, 99}, {99, 0, 99},   {100, 1, 0},   {1205, 12, 5},
                          {0, 0, 0},    {-100, -1, 0}, {-101, -2, 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(manualPage(c.ref), c.page) << c.ref;
        EXPECT_EQ(manualLine(c.ref), c.line) << c.ref;
    }
    const std::vector<AccountHead> heads{head("i", "Gifts", "Income")};
    // The manual order groups by page, whatever the dates: −1 gives page −1, 99 page 0, 100 and
    // 102 page 1, and 1205 page 12, so four groups ordered by page.
    const CashBookFigures f = computeCashBook(
        {voucher("a", "i", 1, "2026-04-05", {}, -1), voucher("b", "i", 1, "2026-04-01", {}, 99),
         voucher("c", "i", 1, "2026-04-09", {}, 100), voucher("d", "i", 1, "2026-04-02", {}, 102),
         voucher("e", "i", 1, "2026-04-02", {}, 1205)},
        heads, true);
    ASSERT_EQ(f.groups.size(), 4u);
    EXPECT_EQ(f.groups[0].page, -1);
    EXPECT_EQ(f.groups[2].page, 1);
    EXPECT_EQ(f.groups[2].lines.size(), 2u);
    // Here the shading index follows the manual line, 0 for reference 100 and 2 for 102.
    EXPECT_EQ(f.groups[2].lines[0].rowIndex, 0) << "the manual order shades even lines";
    EXPECT_EQ(f.groups[2].lines[1].rowIndex, 2);
    EXPECT_EQ(f.groups[3].lines[0].line, 5);
}

// Four vouchers over two days give four 11-cell lines and two 6-cell day totals; the checks cover
// shading, the colours of type and balance, and how a day's total row is laid out.
TEST(CashBookLayout, ShadingTypeAndBalanceColoursAndPlainBands) {
    const std::vector<AccountHead> heads{head("i", "Gifts", "Income"),
                                         head("e", "Rent", "Expense")};
    auto figures = std::make_shared<const CashBookFigures>(
        computeCashBook({voucher("1", "i", 100), voucher("2", "e", 300),
                         voucher("3", "i", 200, "2026-04-02"), voucher("4", "i", 60, "2026-04-02")},
                        heads, false));
    auto donors = std::make_shared<const std::vector<Donor>>();
    PdfDocument doc = cashBookDocument(figures, donors, report_testing::settings());
    const auto blocks = bodyBlocks(doc);
    const auto dataRows = rows(blocks, 11);
    ASSERT_EQ(dataRows.size(), 4u);
    EXPECT_EQ(dataRows[0]->background, shadeGrey) << "line 1 of the date order is shaded";
    EXPECT_EQ(dataRows[1]->background, white);
    EXPECT_EQ(dataRows[0]->cells[2].text, "Income");
    EXPECT_EQ(dataRows[0]->cells[2].color, incomeGreen);
    EXPECT_EQ(dataRows[1]->cells[2].color, expenseRed);
    EXPECT_EQ(dataRows[1]->cells[6].text, "");
    EXPECT_EQ(dataRows[1]->cells[7].color, expenseRed);
    EXPECT_EQ(dataRows[0]->cells[10].color, incomeGreen);
    // Balance after the second line is 100 − 300 = −200 and shown red; the next day's 200 brings
    // it to 0, which counts as green.
    EXPECT_EQ(dataRows[1]->cells[10].text, "-200");
    EXPECT_EQ(dataRows[1]->cells[10].color, expenseRed);
    EXPECT_EQ(dataRows[2]->cells[10].color, incomeGreen)
        << "back at zero the balance is green again";
    EXPECT_EQ(dataRows[2]->cells[10].text, "0");
    // An empty description prints as a placeholder, not an empty cell.
    EXPECT_EQ(dataRows[0]->cells[5].text, "(No description)");
    EXPECT_EQ(dataRows[0]->cells[0].align, Qt::AlignHCenter);

    const auto bands = rows(blocks, 6);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->cells[0].text, "Total of 01/04/2026");
    // The band's label spans the six columns before the amounts.
    int spanned = 0;
    for (int i = 0; i < 6; ++i)
        spanned += dataRows[0]->cells[size_t(i)].flex;
    EXPECT_EQ(bands[0]->cells[0].flex, spanned);
    // The day's own net, 100 − 300, is printed in the band.
    EXPECT_EQ(bands[0]->cells[5].text, "-200");
    for (const auto& c : bands[0]->cells)
        EXPECT_EQ(c.color, headerPurple) << "band amounts are never coloured by sign";
    EXPECT_EQ(bands[0]->background, bandLavender);
    // Each day opens with a date label that does not take the full width of the page.
    auto* label = dynamic_cast<const TextBlock*>(blocks[0].get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "Date: 01/04/2026");
    EXPECT_FALSE(label->fullWidth);
}

TEST(CashBookLayout, ManualOrderShadesEvenLinesAndLabelsPages) {
    const std::vector<AccountHead> heads{head("i", "Gifts", "Income")};
    auto figures = std::make_shared<const CashBookFigures>(computeCashBook(
        {voucher("a", "i", 1, "2026-04-01", {}, 100), voucher("b", "i", 1, "2026-04-01", {}, 101),
         voucher("c", "i", 1, "2026-04-01", {}, 102)},
        heads, true));
    PdfDocument doc = cashBookDocument(figures, std::make_shared<const std::vector<Donor>>(),
                                       report_testing::settings());
    const auto blocks = bodyBlocks(doc);
    const auto dataRows = rows(blocks, 11);
    ASSERT_EQ(dataRows.size(), 3u);
    EXPECT_EQ(dataRows[0]->background, shadeGrey);
    EXPECT_EQ(dataRows[1]->background, white);
    EXPECT_EQ(dataRows[2]->background, shadeGrey);
    EXPECT_EQ(dataRows[0]->cells[0].text, "0");
    EXPECT_EQ(dataRows[0]->cells[1].text, "Income");
    EXPECT_EQ(dataRows[0]->cells[2].text, "01/04/2026");
    EXPECT_EQ(dataRows[0]->cells[2].align, Qt::AlignLeft);
    // The page label and the total band stand where the date order has the date.
    EXPECT_EQ(dynamic_cast<const TextBlock*>(blocks[0].get())->text, "Page: 1");
    EXPECT_EQ(rows(blocks, 6).at(0)->cells[0].text, "Total of Page 1");
}

// ------------------------------------------------------------------ region reports

TEST(RegionFigures, SummarySkipsUnlinkedVouchersAndCountsUnknownCodesInTheGrandTotal) {
    // Regions sort by name with capitals first: Alpha, Quiet, beta.
    const std::vector<Region> regions{
        {"r1", "beta", "B"}, {"r2", "Alpha", "A"}, {"r3", "Quiet", "Q"}};
    const std::vector<Donor> donors{donor("d1", 1, "A"), donor("d2", 2, "B"), donor("d3", 3, "ZZ"),
                                    donor("d4", 4, std::nullopt)};
    const std::vector<Transaction> vouchers{
        voucher("1", "h", 100, "2026-04-01", "d1"), voucher("2", "h", -30, "2026-04-01", "d2"),
        voucher("3", "h", 40, "2026-04-01", "d3"), voucher("4", "h", 1000, "2026-04-01", "d4"),
        voucher("5", "h", 2000, "2026-04-01", "nobody")};
    // Grand total 100 − 30 + 40 = 110: the voucher under the unknown code ZZ counts, the donor
    // without a region and the voucher of no known donor do not.
    const RegionSummaryFigures f = computeRegionSummary(regions, donors, vouchers);
    EXPECT_EQ(f.regions[0].regionName, "Alpha");
    EXPECT_EQ(f.regions[1].regionName, "Quiet");
    EXPECT_EQ(f.regions[2].regionName, "beta");
    EXPECT_EQ(f.grandTotal, 110) << "the unknown code ZZ adds to the grand total";

    // The printed rows: Alpha, beta and the grand total; Quiet is left out, but its slot still
    // takes a shading index, so beta comes out grey.
    PdfDocument doc = regionSummaryDocument(f, report_testing::settings());
    const auto blocks = bodyBlocks(doc);
    const auto printed = rows(blocks, 2);
    ASSERT_EQ(printed.size(), 3u) << "Quiet gave nothing and has no row";
    EXPECT_EQ(printed[0]->cells[0].text, "Alpha (A)");
    EXPECT_EQ(printed[1]->cells[0].text, "beta (B)");
    EXPECT_EQ(printed[1]->cells[1].text, "-30") << "negative totals are shown";
    EXPECT_EQ(printed[1]->background, shadeGrey) << "the skipped region still advances the shading";
    EXPECT_EQ(printed[2]->cells[1].text, "110");
}

TEST(RegionFigures, AccountSummaryKeepsFirstMetHeadOrderAndLeavesOutUnknowns) {
    // Only donor d1 in North has a known region: its heads come in the order first met, Zakat,
    // Alms, Rent; the voucher of the gone head is dropped, as is d2's 500 under ZZ.
    const std::vector<Region> regions{{"r1", "North", "N"}, {"r2", "South", "S"}};
    const std::vector<AccountHead> heads{head("a", "Alms", "Income"), head("z", "Zakat", "Income"),
                                         head("x", "Rent", "Expense")};
    const std::vector<Donor> donors{donor("d1", 1, "N"), donor("d2", 2, "ZZ")};
    const std::vector<Transaction> vouchers{
        voucher("1", "z", 10, "2026-04-01", "d1"), voucher("2", "gone", 5, "2026-04-01", "d1"),
        voucher("3", "a", 20, "2026-04-01", "d1"), voucher("4", "z", 1, "2026-04-01", "d1"),
        voucher("5", "x", 4, "2026-04-01", "d1"),  voucher("6", "a", 500, "2026-04-01", "d2")};
    const RegionAccountFigures f = computeRegionAccountSummary(regions, heads, donors, vouchers);
    ASSERT_EQ(f.sections.size(), 1u) << "South has no entries";
    const auto& sec = f.sections[0];
    ASSERT_EQ(sec.rows.size(), 3u);
    EXPECT_EQ(sec.rows[0].headName, "Zakat");
    // Zakat is 10 + 1 = 11, and the section's total 11 + 20 + 4 = 35 adds the expense head in as
    // well.
    EXPECT_EQ(sec.rows[0].total, 11);
    EXPECT_EQ(sec.rows[0].regionLabel, "North (N)");
    EXPECT_EQ(sec.rows[1].headName, "Alms");
    // The region's label stands on the section's first row only.
    EXPECT_EQ(sec.rows[1].regionLabel, "");
    EXPECT_EQ(sec.rows[1].rowIndex, 2) << "the skipped unknown head keeps its place in the shading";
    EXPECT_EQ(sec.rows[2].headName, "Rent");
    EXPECT_EQ(sec.total, 35) << "an expense head adds like any other";
    EXPECT_EQ(f.grandTotal, 35) << "amounts under unknown region codes are not in this grand total";
}

// The family name is added after a space whenever it is set, even empty, which leaves two spaces;
// when it is absent only the name and the code in brackets remain.
TEST(DonorFigures, StatementNameFollowsTheFamilyName) {
    const GlobalSettings s = report_testing::settings();
    Donor d = donor("d", 7, std::nullopt);
    d.donorName = "Asha";
    EXPECT_EQ(donorStatementName(d), "Asha (7)");
    d.donorFamilyName = QString("");
    EXPECT_EQ(donorStatementName(d), "Asha  (7)");
    d.donorFamilyName = QString("Menon");
    EXPECT_EQ(donorStatementName(d), "Asha Menon (7)");
    // A voucher of a gone head shows "Unknown"; the date prints as day/month/year.
    const DonorStatementRow row = donorStatementRow(voucher("1", "gone", 5, "2020-01-02"), {}, s);
    EXPECT_EQ(row.headName, "Unknown");
    EXPECT_EQ(row.description, "") << "the statement shows the voucher's own description";
    EXPECT_EQ(row.date, "02/01/2020");
}
