// Summary of accounts and the ledgers of income or expense heads.
#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <algorithm>
#include <unordered_map>

namespace {

const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

QString amountHeader(const GlobalSettings& s, const QString& label) {
    return label + QStringLiteral(" (") + s.currencySymbol + QLatin1Char(')');
}

} // namespace

SummaryFigures computeSummary(const std::vector<AccountHead>& heads,
                              const std::vector<Transaction>& vouchers, bool alphabetical) {
    HeadTotals totals;
    for (const auto& v : vouchers)
        totals[v.headId] += v.amount;
    return computeSummary(heads, totals, alphabetical);
}

SummaryFigures computeSummary(const std::vector<AccountHead>& heads, const HeadTotals& totals,
                              bool alphabetical) {
    SummaryFigures f;
    for (const auto& h : heads) {
        const auto it = totals.find(h.id);
        if (it == totals.end() || !(it->second > 0))
            continue;
        if (h.category == kIncome)
            f.income.push_back({h, it->second});
        else if (h.category == kExpense)
            f.expense.push_back({h, it->second});
    }
    const auto byName = [](const HeadTotal& a, const HeadTotal& b) {
        return a.head.headName < b.head.headName;
    };
    const auto bySequence = [](const HeadTotal& a, const HeadTotal& b) {
        return a.head.sequence < b.head.sequence;
    };
    for (auto* list : {&f.income, &f.expense}) {
        if (alphabetical)
            std::stable_sort(list->begin(), list->end(), byName);
        else
            std::stable_sort(list->begin(), list->end(), bySequence);
    }
    for (const auto& h : f.income)
        f.incomeTotal += h.total;
    for (const auto& h : f.expense)
        f.expenseTotal += h.total;
    f.balance = f.incomeTotal - f.expenseTotal;
    return f;
}

PdfDocument summaryDocument(const SummaryFigures& f, const GlobalSettings& s) {
    const std::vector<int> flex{4, 2};
    const std::vector<double> weights{4, 2};
    const QStringList headers{QStringLiteral("Account Head"),
                              amountHeader(s, QStringLiteral("Total Amount"))};
    std::vector<BlockPtr> body;
    const auto section = [&](const QString& word, const std::vector<HeadTotal>& list,
                             double total) {
        body.push_back(PdfHelper::sectionTitle(word));
        body.push_back(PdfHelper::tableHeader(headers, weights));
        for (size_t i = 0; i < list.size(); ++i)
            body.push_back(PdfHelper::dataRow(
                {list[i].head.headName, ReportService::_fmt(s, list[i].total)}, int(i), flex));
        body.push_back(PdfHelper::subtotalRow(
            {QStringLiteral("Sub Total of ") + word, ReportService::_fmt(s, total)}, flex));
    };
    section(kIncome, f.income, f.incomeTotal);
    body.push_back(std::make_unique<GapBlock>(20));
    section(kExpense, f.expense, f.expenseTotal);
    body.push_back(std::make_unique<GapBlock>(16));
    body.push_back(PdfHelper::summaryBox(ReportService::_fmt(s, f.incomeTotal),
                                         ReportService::_fmt(s, f.expenseTotal),
                                         ReportService::_fmt(s, f.balance)));

    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    PdfDocument doc;
    doc.title = QStringLiteral("Summary of Accounts");
    doc.format.margins = QMarginsF(64, 32, 64, 32);
    doc.header = [org, period](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Summary of Accounts")));
        return h;
    };
    doc.body = bodyFromList(std::move(body));
    return doc;
}

LedgerFigures computeLedger(const QString& category, const std::vector<AccountHead>& heads,
                            const std::vector<Transaction>& vouchers) {
    std::unordered_map<QString, std::vector<const Transaction*>> byHead;
    for (const auto& v : vouchers)
        byHead[v.headId].push_back(&v);
    LedgerFigures f;
    f.category = category;
    for (const auto& h : heads) {
        if (h.category != category)
            continue;
        const auto it = byHead.find(h.id);
        if (it == byHead.end())
            continue;
        LedgerSection sec{h, {}, 0};
        for (const Transaction* v : it->second) {
            sec.vouchers.push_back(*v);
            sec.sum += v->amount;
        }
        f.grandTotal += sec.sum;
        f.sections.push_back(std::move(sec));
    }
    return f;
}

PdfDocument ledgerDocument(const LedgerFigures& f, const std::vector<Donor>& donors,
                           const GlobalSettings& s) {
    using namespace report_colors;
    const std::vector<int> flex{1, 6, 2};
    const auto index = donorsById(donors);
    std::vector<BlockPtr> body;
    body.push_back(PdfHelper::sectionTitle(f.category));
    for (const auto& sec : f.sections) {
        body.push_back(std::make_unique<GapBlock>(8));
        body.push_back(std::make_unique<TextBlock>(
            sec.head.headName, pdfStyle(headerPurple, 10, {.bold = true}),
            TextBlock::Placement::Center, Insets{6, 5, 6, 5}, bandLavender, true));
        for (size_t i = 0; i < sec.vouchers.size(); ++i) {
            const auto& v = sec.vouchers[i];
            body.push_back(
                PdfHelper::dataRow({QString::number(i + 1), ReportService::_computedDesc(v, index),
                                    ReportService::_fmt(s, v.amount)},
                                   int(i), flex));
        }
        body.push_back(PdfHelper::subtotalRow(
            {QStringLiteral("Sub Total of ") + sec.head.headName, ReportService::_fmt(s, sec.sum)},
            {7, 2}));
    }
    body.push_back(std::make_unique<GapBlock>(12));
    body.push_back(PdfHelper::grandTotalRow(
        {QStringLiteral("Grand Total of ") + f.category, ReportService::_fmt(s, f.grandTotal)},
        {7, 2}));

    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QStringList headers{QStringLiteral("#"), QStringLiteral("Description"),
                              amountHeader(s, QStringLiteral("Amount"))};
    PdfDocument doc;
    doc.title = QStringLiteral("Ledger Report");
    doc.format.margins = QMarginsF(32, 32, 32, 32);
    doc.header = [org, period, headers](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Ledger Report")));
        h.push_back(PdfHelper::tableHeader(headers, {1, 6, 2}));
        return h;
    };
    doc.body = bodyFromList(std::move(body));
    return doc;
}
