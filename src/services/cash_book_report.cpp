// The cash book in date order and in manual (paper) ledger order.
#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

using namespace report_colors;

qint64 manualPage(qint64 reference) {
    qint64 page = reference / 100;
    if (reference % 100 < 0)
        --page;
    return page;
}

// The line within the page, always 0 to 99: 1234 gives 34, and -5 gives -5 - (-1 × 100) = 95.
int manualLine(qint64 reference) {
    return int(reference - manualPage(reference) * 100);
}

namespace {
// Heads whose category equals this text count as income; any other category counts as expense.
const QString kIncome = QStringLiteral("Income");
} // namespace

// The index holds pointers into m_heads, so the heads vector must stay unchanged for the flow's
// lifetime.
CashBookFlow::CashBookFlow(std::vector<AccountHead> heads, bool manual)
    : m_heads(std::move(heads))
    , m_index(headsById(m_heads)) {
    m_totals.manual = manual;
}

const AccountHead* CashBookFlow::headOf(const Transaction& v) const {
    const auto it = m_index.constFind(v.headId);
    return it == m_index.cend() ? nullptr : *it;
}

// Groups arriving vouchers by page (manual order) or by date text, returning the previous group
// once the key changes. Only consecutive vouchers share a group, so the caller must feed them
// sorted by that key; otherwise one page or date yields several groups. A voucher with no
// reference falls on page 0.
std::optional<CashBookGroup> CashBookFlow::add(Transaction v) {
    // Period totals: a voucher without its head counts as income.
    const AccountHead* h = headOf(v);
    if (!h || h->category == kIncome)
        m_totals.periodIncome += v.amount;
    else
        m_totals.periodExpense += v.amount;
    m_totals.empty = false;

    std::optional<CashBookGroup> done;
    if (m_totals.manual) {
        const qint64 page = manualPage(v.preDigitizationRef.value_or(0));
        if (m_open && m_open->page != page)
            done = close();
        if (!m_open) {
            m_open.emplace();
            m_open->page = page;
        }
    } else {
        if (m_open && m_open->dateText != v.transactionDate)
            done = close();
        if (!m_open) {
            m_open.emplace();
            m_open->dateText = v.transactionDate;
        }
    }
    m_open->vouchers.push_back(std::move(v));
    return done;
}

// Closes the last open group and widens the largest figure to cover the period's income, expense
// and balance, so the column sizing fits the summary too.
std::optional<CashBookGroup> CashBookFlow::finish() {
    std::optional<CashBookGroup> done;
    if (m_open)
        done = close();
    const double balance = m_totals.periodIncome - m_totals.periodExpense;
    m_totals.largest = std::max({m_totals.largest, std::fabs(m_totals.periodIncome),
                                 std::fabs(m_totals.periodExpense), std::fabs(balance)});
    return done;
}

// Moves the open group out and orders its rows through an index list, so the vouchers keep their
// arrival order and each line refers back to its voucher by position.
CashBookGroup CashBookFlow::close() {
    CashBookGroup group = std::move(*m_open);
    m_open.reset();
    const bool manual = m_totals.manual;
    std::vector<size_t> order(group.vouchers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;

    // Within a day: income before expense, then by the head's sequence. A voucher without its
    // head sorts as an expense of sequence 999.
    if (!manual) {
        struct OrderKey {
            int category; // 0 income, 1 anything else
            qint64 sequence;
        };
        const auto keyOf = [&](size_t i) {
            const AccountHead* h = headOf(group.vouchers[i]);
            if (!h)
                return OrderKey{1, 999};
            return OrderKey{h->category == kIncome ? 0 : 1, h->sequence};
        };
        // Stable, so vouchers with the same category and sequence keep their arrival order. The
        // manual order skips sorting and shows vouchers as they came.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const OrderKey ka = keyOf(a), kb = keyOf(b);
            if (ka.category != kb.category)
                return ka.category < kb.category;
            return ka.sequence < kb.sequence;
        });
    }

    // Rows with running totals carried across the groups; a voucher without its head is shown as
    // "Unknown" income.
    double& most = m_totals.largest;
    group.lines.reserve(order.size());
    int position = 0;
    for (size_t i : order) {
        const Transaction& v = group.vouchers[i];
        const AccountHead* h = headOf(v);
        CashBookLine line;
        line.voucher = i;
        line.headName = h ? h->headName : QStringLiteral("Unknown");
        line.income = !h || h->category == kIncome;
        if (line.income) {
            group.income += v.amount;
            // These running totals are not reset between groups, so each group continues from the
            // previous one's totals.
            m_runIncome += v.amount;
        } else {
            group.expense += v.amount;
            m_runExpense += v.amount;
        }
        // The manual order prints the paper line number and uses it for row shading; the date
        // order numbers rows from 1 and shifts the shading index by one.
        if (manual) {
            line.line = manualLine(v.preDigitizationRef.value_or(0));
            line.rowIndex = line.line;
        } else {
            line.line = ++position;
            line.rowIndex = line.line + 1;
        }
        line.runIncome = m_runIncome;
        line.runExpense = m_runExpense;
        most = std::max({most, std::fabs(v.amount), std::fabs(line.runBalance())});
        group.lines.push_back(std::move(line));
    }
    group.runIncome = m_runIncome;
    group.runExpense = m_runExpense;
    most = std::max({most, std::fabs(group.income), std::fabs(group.expense),
                     std::fabs(group.runIncome), std::fabs(group.runExpense),
                     std::fabs(group.runIncome - group.runExpense)});
    return group;
}

// Builds every group in memory by feeding all vouchers through one flow, then attaches the totals.
CashBookFigures computeCashBook(std::vector<Transaction> vouchers,
                                const std::vector<AccountHead>& heads, bool manual) {
    CashBookFigures f;
    CashBookFlow flow(heads, manual);
    for (Transaction& v : vouchers)
        if (auto group = flow.add(std::move(v)))
            f.groups.push_back(std::move(*group));
    if (auto group = flow.finish())
        f.groups.push_back(std::move(*group));
    f.totals = flow.totals();
    return f;
}

namespace {

// Relative widths of the eleven columns, before they are widened to fit their headers and figures.
const std::vector<int> kCashFlex{1, 2, 2, 2, 3, 6, 2, 2, 2, 2, 2};
// Income, expense and the three running totals.
const std::vector<bool> kFigureColumns{false, false, false, false, false, false,
                                       true,  true,  true,  true,  true};
const QMarginsF kCashMargins(24, 24, 24, 24);

// Headers show the currency symbol, for example "Income (£)".
QStringList cashHeaders(bool manual, const QString& symbol) {
    const QString income = QStringLiteral("Income (") + symbol + QLatin1Char(')');
    const QString expense = QStringLiteral("Expense (") + symbol + QLatin1Char(')');
    // The first four columns differ between the two orders; the rest are shared.
    QStringList out = manual ? QStringList{QStringLiteral("Line"), QStringLiteral("Type"),
                                           QStringLiteral("Date"), QStringLiteral("R/V No")}
                             : QStringList{QStringLiteral("Ln"), QStringLiteral("Ref"),
                                           QStringLiteral("Type"), QStringLiteral("R/V")};
    out << QStringLiteral("Account Head") << QStringLiteral("Description") << income << expense
        << QStringLiteral("Total Income") << QStringLiteral("Total Expense")
        << QStringLiteral("Balance");
    return out;
}

// Manual order centres line and type and left-aligns the date; date order centres line, reference
// and type.
std::vector<Qt::Alignment> cashAligns(bool manual) {
    const Qt::Alignment C = Qt::AlignHCenter, L = Qt::AlignLeft, R = Qt::AlignRight;
    if (manual)
        return {C, C, L, L, L, L, R, R, R, R, R};
    return {C, C, C, L, L, L, R, R, R, R, R};
}

// Makes the body's blocks one at a time from the groups as they come: label, rows, band and gap
// per group. Only the group being laid out is held.
class CashBookBody {
public:
    // The donor index is built from the dereferenced pointer, so donors must not be null.
    CashBookBody(bool manual, CashBookGroups groups,
                 std::shared_ptr<const std::vector<Donor>> donors, GlobalSettings s,
                 std::vector<int> flex)
        : m_manual(manual)
        , m_groups(std::move(groups))
        , m_donors(std::move(donors))
        , m_index(donorsById(*m_donors))
        , m_s(std::move(s))
        , m_aligns(cashAligns(manual))
        , m_flex(std::move(flex)) {
        // The band's label spans the columns before the amounts.
        m_bandFlex = {std::accumulate(m_flex.begin(), m_flex.begin() + 6, 0)};
        m_bandFlex.insert(m_bandFlex.end(), m_flex.begin() + 6, m_flex.end());
    }

    // Steps each group through label, its rows, its total band and a gap, pulling the next group
    // only when the previous one is finished. Returns null when the groups run out.
    BlockPtr next() {
        for (;;) {
            if (!m_group) {
                m_group = m_groups();
                if (!m_group) {
                    // The manual order with no voucher to show says so, rather than print
                    // empty pages.
                    if (m_manual && !m_any && !m_saidEmpty) {
                        // Set so the empty-manual notice is returned only once; the next call
                        // returns null.
                        m_saidEmpty = true;
                        return std::make_unique<TextBlock>(
                            QStringLiteral("No voucher of this period has a Pre-Digitization Ref."),
                            pdfStyle(ink, 11), TextBlock::Placement::Left, Insets{0, 12, 0, 12});
                    }
                    return nullptr;
                }
                m_any = true;
                m_phase = Phase::Label;
            }
            const CashBookGroup& g = *m_group;
            switch (m_phase) {
            case Phase::Label:
                m_phase = Phase::Rows;
                m_row = 0;
                return label(g);
            case Phase::Rows:
                if (m_row < g.lines.size()) {
                    const CashBookLine& l = g.lines[m_row++];
                    return row(g.vouchers[l.voucher], l);
                }
                // After the last row the loop goes around again, so this same call returns the
                // band.
                m_phase = Phase::Band;
                break;
            case Phase::Band:
                m_phase = Phase::Gap;
                return band(g);
            case Phase::Gap:
                // Dropping the group here frees it before the next one is pulled.
                m_group.reset();
                return std::make_unique<GapBlock>(8);
            }
        }
    }

private:
    enum class Phase { Label, Rows, Band, Gap };

    QString groupName(const CashBookGroup& g) const {
        return m_manual ? QStringLiteral("Page ") + QString::number(g.page)
                        : m_s.formatDate(g.dateText);
    }

    BlockPtr label(const CashBookGroup& g) const {
        const QString text = m_manual ? QStringLiteral("Page: ") + QString::number(g.page)
                                      : QStringLiteral("Date: ") + m_s.formatDate(g.dateText);
        return std::make_unique<TextBlock>(text, pdfStyle(headerPurple, 9, {.bold = true}),
                                           TextBlock::Placement::Left, Insets{6, 4, 6, 4},
                                           bandLavender, false);
    }

    // Cell order follows the headers: manual rows put type then date after the line number,
    // date-order rows put the reference then the type.
    BlockPtr row(const Transaction& v, const CashBookLine& l) const {
        const QString type = l.income ? QStringLiteral("Income") : QStringLiteral("Expense");
        const QString amount = ReportService::_fmt(m_s, v.amount);
        QStringList cells;
        cells.reserve(11);
        cells << QString::number(l.line);
        if (m_manual)
            cells << type << m_s.formatDate(v.transactionDate);
        else
            cells << (v.preDigitizationRef ? QString::number(*v.preDigitizationRef) : QString())
                  << type;
        cells << v.voucherNo << l.headName << ReportService::_computedDesc(v, m_index)
              << (l.income ? amount : QString()) << (l.income ? QString() : amount)
              << ReportService::_fmt(m_s, l.runIncome) << ReportService::_fmt(m_s, l.runExpense)
              << ReportService::_fmt(m_s, l.runBalance());
        std::vector<std::optional<QColor>> colors(11, ink);
        // The type column sits at index 1 in manual order and 2 in date order. The amount is
        // coloured in the income or expense column, and the balance is green at zero or above.
        colors[m_manual ? 1 : 2] = l.income ? incomeGreen : expenseRed;
        if (l.income)
            colors[6] = incomeGreen;
        else
            colors[7] = expenseRed;
        colors[10] = l.runBalance() >= 0 ? incomeGreen : expenseRed;
        return PdfHelper::dataRow(cells, l.rowIndex, m_flex,
                                  {.aligns = m_aligns, .cellColors = std::move(colors)});
    }

    // Uses row index 0 and the six collapsed widths.
    BlockPtr band(const CashBookGroup& g) const {
        const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
        return PdfHelper::dataRow(
            {QStringLiteral("Total of ") + groupName(g), ReportService::_fmt(m_s, g.income),
             ReportService::_fmt(m_s, g.expense), ReportService::_fmt(m_s, g.runIncome),
             ReportService::_fmt(m_s, g.runExpense),
             ReportService::_fmt(m_s, g.runIncome - g.runExpense)},
            0, m_bandFlex,
            {.aligns = {L, R, R, R, R, R},
             .bgColor = bandLavender,
             .bold = true,
             .textColor = headerPurple});
    }

    bool m_manual;
    CashBookGroups m_groups;
    std::shared_ptr<const std::vector<Donor>> m_donors;
    QHash<QString, const Donor*> m_index;
    GlobalSettings m_s;
    std::vector<Qt::Alignment> m_aligns;
    std::vector<int> m_flex;
    std::vector<int> m_bandFlex;
    std::optional<CashBookGroup> m_group; // the group being laid out
    bool m_any = false;
    bool m_saidEmpty = false;
    size_t m_row = 0;
    Phase m_phase = Phase::Label;
};

} // namespace

// The sizing width is the A4 height less the side margins, because the page is laid out turned.
// The flex is computed once, and the header lambda captures its figures by value for every page.
PdfDocument cashBookDocument(const CashBookTotals& t, CashBookGroups groups,
                             std::shared_ptr<const std::vector<Donor>> donors,
                             const GlobalSettings& s) {
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QStringList headers = cashHeaders(t.manual, s.currencySymbol);
    const QString income = ReportService::_fmt(s, t.periodIncome);
    const QString expense = ReportService::_fmt(s, t.periodExpense);
    const QString balance = ReportService::_fmt(s, t.periodIncome - t.periodExpense);
    // Every header word and the largest figure of the book, with a sign, on one line in its
    // column.
    const std::vector<int> flex = PdfHelper::columnWeights(
        kCashFlex, headers, kFigureColumns, QLatin1Char('-') + ReportService::_fmt(s, t.largest),
        kA4Height - kCashMargins.left() - kCashMargins.right());
    const std::vector<double> weights(flex.begin(), flex.end());
    // Without a voucher to list, the manual order has no table to head.
    const bool table = !(t.manual && t.empty);
    PdfDocument doc;
    doc.title = QStringLiteral("Cash Book");
    doc.format.margins = kCashMargins; // turned by its definition
    doc.header = [=](int page) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Cash Book")));
        if (page == 1 && table)
            h.push_back(PdfHelper::summaryBox(income, expense, balance));
        if (table)
            h.push_back(PdfHelper::tableHeader(headers, weights));
        return h;
    };
    // The body is held through a shared pointer, so the document's body callable can be copied
    // while all copies keep stepping the same state.
    auto body = std::make_shared<CashBookBody>(t.manual, std::move(groups), std::move(donors), s,
                                               flex);
    doc.body = [body] { return body->next(); };
    return doc;
}

// Serves the groups of figures already computed, copying each in turn. The shared counter keeps
// its position across calls.
PdfDocument cashBookDocument(std::shared_ptr<const CashBookFigures> f,
                             std::shared_ptr<const std::vector<Donor>> donors,
                             const GlobalSettings& s) {
    auto next = std::make_shared<size_t>(0);
    CashBookGroups groups = [f, next]() -> std::optional<CashBookGroup> {
        if (*next >= f->groups.size())
            return std::nullopt;
        return f->groups[(*next)++];
    };
    return cashBookDocument(f->totals, std::move(groups), std::move(donors), s);
}
