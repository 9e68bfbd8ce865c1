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

int manualLine(qint64 reference) {
    return int(reference - manualPage(reference) * 100);
}

namespace {

const QString kIncome = QStringLiteral("Income");

struct OrderKey {
    int category; // 0 income, 1 anything else
    qint64 sequence;
};

} // namespace

CashBookFigures computeCashBook(std::vector<Transaction> vouchers,
                                const std::vector<AccountHead>& heads, bool manual) {
    CashBookFigures f;
    f.manual = manual;
    f.vouchers = std::move(vouchers);
    const auto index = headsById(heads);
    const auto headOf = [&](const Transaction& v) -> const AccountHead* {
        const auto it = index.constFind(v.headId);
        return it == index.cend() ? nullptr : *it;
    };

    // Period totals: a voucher without its head counts as income.
    for (const auto& v : f.vouchers) {
        const AccountHead* h = headOf(v);
        if (!h || h->category == kIncome)
            f.periodIncome += v.amount;
        else
            f.periodExpense += v.amount;
    }

    // Groups in the order of their first voucher; each keeps the indexes of its vouchers.
    std::vector<std::vector<size_t>> members;
    {
        std::unordered_map<QString, size_t> byDate;
        std::unordered_map<qint64, size_t> byPage;
        for (size_t i = 0; i < f.vouchers.size(); ++i) {
            const auto& v = f.vouchers[i];
            size_t g = 0;
            if (manual) {
                const qint64 page = manualPage(v.preDigitizationRef.value_or(0));
                auto [it, fresh] = byPage.emplace(page, f.groups.size());
                if (fresh) {
                    f.groups.push_back({});
                    f.groups.back().page = page;
                    members.emplace_back();
                }
                g = it->second;
            } else {
                auto [it, fresh] = byDate.emplace(v.transactionDate, f.groups.size());
                if (fresh) {
                    f.groups.push_back({});
                    f.groups.back().dateText = v.transactionDate;
                    members.emplace_back();
                }
                g = it->second;
            }
            members[g].push_back(i);
        }
    }

    // Within a day: income before expense, then by the head's sequence. A voucher without its
    // head sorts as an expense of sequence 999.
    if (!manual) {
        const auto keyOf = [&](size_t i) {
            const AccountHead* h = headOf(f.vouchers[i]);
            if (!h)
                return OrderKey{1, 999};
            return OrderKey{h->category == kIncome ? 0 : 1, h->sequence};
        };
        for (auto& m : members)
            std::stable_sort(m.begin(), m.end(), [&](size_t a, size_t b) {
                const OrderKey ka = keyOf(a), kb = keyOf(b);
                if (ka.category != kb.category)
                    return ka.category < kb.category;
                return ka.sequence < kb.sequence;
            });
    }

    // Rows with running totals carried across the groups; a voucher without its head is shown as
    // "Unknown" income.
    double runIncome = 0, runExpense = 0;
    for (size_t g = 0; g < f.groups.size(); ++g) {
        CashBookGroup& group = f.groups[g];
        group.lines.reserve(members[g].size());
        int position = 0;
        for (size_t i : members[g]) {
            const Transaction& v = f.vouchers[i];
            const AccountHead* h = headOf(v);
            CashBookLine line;
            line.voucher = i;
            line.headName = h ? h->headName : QStringLiteral("Unknown");
            line.income = !h || h->category == kIncome;
            if (line.income) {
                group.income += v.amount;
                runIncome += v.amount;
            } else {
                group.expense += v.amount;
                runExpense += v.amount;
            }
            if (manual) {
                line.line = manualLine(v.preDigitizationRef.value_or(0));
                line.rowIndex = line.line;
            } else {
                line.line = ++position;
                line.rowIndex = line.line + 1;
            }
            line.runIncome = runIncome;
            line.runExpense = runExpense;
            group.lines.push_back(std::move(line));
        }
        group.runIncome = runIncome;
        group.runExpense = runExpense;
    }
    return f;
}

namespace {

const std::vector<int> kCashFlex{1, 2, 2, 2, 3, 6, 2, 2, 2, 2, 2};
// Income, expense and the three running totals.
const std::vector<bool> kFigureColumns{false, false, false, false, false, false,
                                       true,  true,  true,  true,  true};
const QMarginsF kCashMargins(24, 24, 24, 24);

// The widest figure the cash book prints: its largest amount, with a sign.
QString widestCashFigure(const CashBookFigures& f, const GlobalSettings& s) {
    double most = std::max({std::fabs(f.periodIncome), std::fabs(f.periodExpense),
                            std::fabs(f.periodIncome - f.periodExpense)});
    for (const auto& v : f.vouchers)
        most = std::max(most, std::fabs(v.amount));
    for (const auto& g : f.groups) {
        most = std::max({most, std::fabs(g.income), std::fabs(g.expense), std::fabs(g.runIncome),
                         std::fabs(g.runExpense), std::fabs(g.runIncome - g.runExpense)});
        for (const auto& l : g.lines)
            most = std::max(most, std::fabs(l.runBalance()));
    }
    return QLatin1Char('-') + ReportService::_fmt(s, most);
}

QStringList cashHeaders(bool manual, const QString& symbol) {
    const QString income = QStringLiteral("Income (") + symbol + QLatin1Char(')');
    const QString expense = QStringLiteral("Expense (") + symbol + QLatin1Char(')');
    if (manual)
        return {QStringLiteral("Line"),
                QStringLiteral("Type"),
                QStringLiteral("Date"),
                QStringLiteral("R/V No"),
                QStringLiteral("Account Head"),
                QStringLiteral("Description"),
                income,
                expense,
                QStringLiteral("Total Income"),
                QStringLiteral("Total Expense"),
                QStringLiteral("Balance")};
    return {QStringLiteral("Ln"),
            QStringLiteral("Ref"),
            QStringLiteral("Type"),
            QStringLiteral("R/V"),
            QStringLiteral("Account Head"),
            QStringLiteral("Description"),
            income,
            expense,
            QStringLiteral("Total Income"),
            QStringLiteral("Total Expense"),
            QStringLiteral("Balance")};
}

std::vector<Qt::Alignment> cashAligns(bool manual) {
    const Qt::Alignment C = Qt::AlignHCenter, L = Qt::AlignLeft, R = Qt::AlignRight;
    if (manual)
        return {C, C, L, L, L, L, R, R, R, R, R};
    return {C, C, C, L, L, L, R, R, R, R, R};
}

// Makes the body's blocks one at a time from the figures: label, rows, band and gap per group.
class CashBookBody {
public:
    CashBookBody(std::shared_ptr<const CashBookFigures> f,
                 std::shared_ptr<const std::vector<Donor>> donors, GlobalSettings s,
                 std::vector<int> flex)
        : m_f(std::move(f))
        , m_donors(std::move(donors))
        , m_index(donorsById(*m_donors))
        , m_s(std::move(s))
        , m_aligns(cashAligns(m_f->manual))
        , m_flex(std::move(flex)) {
        // The band's label spans the columns before the amounts.
        m_bandFlex = {std::accumulate(m_flex.begin(), m_flex.begin() + 6, 0)};
        m_bandFlex.insert(m_bandFlex.end(), m_flex.begin() + 6, m_flex.end());
    }

    BlockPtr next() {
        // The manual order with no voucher to show says so, rather than print empty pages.
        if (m_f->manual && m_f->groups.empty() && !m_saidEmpty) {
            m_saidEmpty = true;
            return std::make_unique<TextBlock>(
                QStringLiteral("No voucher of this period has a Pre-Digitization Ref."),
                pdfStyle(ink, 11), TextBlock::Placement::Left, Insets{0, 12, 0, 12});
        }
        while (m_group < m_f->groups.size()) {
            const CashBookGroup& g = m_f->groups[m_group];
            switch (m_phase) {
            case Phase::Label:
                m_phase = Phase::Rows;
                m_row = 0;
                return label(g);
            case Phase::Rows:
                if (m_row < g.lines.size())
                    return row(g.lines[m_row++]);
                m_phase = Phase::Band;
                break;
            case Phase::Band:
                m_phase = Phase::Gap;
                return band(g);
            case Phase::Gap:
                m_phase = Phase::Label;
                ++m_group;
                return std::make_unique<GapBlock>(8);
            }
        }
        return nullptr;
    }

private:
    enum class Phase { Label, Rows, Band, Gap };

    QString groupName(const CashBookGroup& g) const {
        return m_f->manual ? QStringLiteral("Page ") + QString::number(g.page)
                           : m_s.formatDate(g.dateText);
    }

    BlockPtr label(const CashBookGroup& g) const {
        const QString text = m_f->manual ? QStringLiteral("Page: ") + QString::number(g.page)
                                         : QStringLiteral("Date: ") + m_s.formatDate(g.dateText);
        return std::make_unique<TextBlock>(text, pdfStyle(headerPurple, 9, {.bold = true}),
                                           TextBlock::Placement::Left, Insets{6, 4, 6, 4},
                                           bandLavender, false);
    }

    BlockPtr row(const CashBookLine& l) const {
        const Transaction& v = m_f->vouchers[l.voucher];
        const QString type = l.income ? QStringLiteral("Income") : QStringLiteral("Expense");
        const QString amount = ReportService::_fmt(m_s, v.amount);
        QStringList cells;
        cells.reserve(11);
        cells << QString::number(l.line);
        if (m_f->manual)
            cells << type << m_s.formatDate(v.transactionDate);
        else
            cells << (v.preDigitizationRef ? QString::number(*v.preDigitizationRef) : QString())
                  << type;
        cells << v.voucherNo << l.headName << ReportService::_computedDesc(v, m_index)
              << (l.income ? amount : QString()) << (l.income ? QString() : amount)
              << ReportService::_fmt(m_s, l.runIncome) << ReportService::_fmt(m_s, l.runExpense)
              << ReportService::_fmt(m_s, l.runBalance());
        std::vector<std::optional<QColor>> colors(11, ink);
        colors[m_f->manual ? 1 : 2] = l.income ? incomeGreen : expenseRed;
        if (l.income)
            colors[6] = incomeGreen;
        else
            colors[7] = expenseRed;
        colors[10] = l.runBalance() >= 0 ? incomeGreen : expenseRed;
        return PdfHelper::dataRow(cells, l.rowIndex, m_flex,
                                  {.aligns = m_aligns, .cellColors = std::move(colors)});
    }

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

    std::shared_ptr<const CashBookFigures> m_f;
    std::shared_ptr<const std::vector<Donor>> m_donors;
    QHash<QString, const Donor*> m_index;
    GlobalSettings m_s;
    std::vector<Qt::Alignment> m_aligns;
    std::vector<int> m_flex;
    std::vector<int> m_bandFlex;
    bool m_saidEmpty = false;
    size_t m_group = 0;
    size_t m_row = 0;
    Phase m_phase = Phase::Label;
};

} // namespace

PdfDocument cashBookDocument(std::shared_ptr<const CashBookFigures> f,
                             std::shared_ptr<const std::vector<Donor>> donors,
                             const GlobalSettings& s) {
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QStringList headers = cashHeaders(f->manual, s.currencySymbol);
    const QString income = ReportService::_fmt(s, f->periodIncome);
    const QString expense = ReportService::_fmt(s, f->periodExpense);
    const QString balance = ReportService::_fmt(s, f->periodIncome - f->periodExpense);
    // Every header word and the largest figure of the book on one line in its column.
    const std::vector<int> flex = PdfHelper::columnWeights(
        kCashFlex, headers, kFigureColumns, widestCashFigure(*f, s),
        kA4Height - kCashMargins.left() - kCashMargins.right());
    const std::vector<double> weights(flex.begin(), flex.end());
    // Without a voucher to list, the manual order has no table to head.
    const bool table = !(f->manual && f->groups.empty());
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
    auto body = std::make_shared<CashBookBody>(std::move(f), std::move(donors), s, flex);
    doc.body = [body] { return body->next(); };
    return doc;
}
