// Summary of accounts and the ledgers of income or expense heads.
#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A head's category must equal one of these exactly; a head with any other category appears in
// neither section.
const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

// Example: label "Amount" with symbol "$" gives "Amount ($)".
QString amountHeader(const GlobalSettings& s, const QString& label) {
    return label + QStringLiteral(" (") + s.currencySymbol + QLatin1Char(')');
}

} // namespace

// Sums the vouchers per head id, negative amounts and ids of unknown heads included; the overload
// below decides what is shown.
SummaryFigures computeSummary(const std::vector<AccountHead>& heads,
                              const std::vector<Transaction>& vouchers, bool alphabetical) {
    HeadTotals totals;
    for (const auto& v : vouchers)
        totals[v.headId] += v.amount;
    return computeSummary(heads, totals, alphabetical);
}

// Totals whose id matches no head in `heads` are ignored.
SummaryFigures computeSummary(const std::vector<AccountHead>& heads, const HeadTotals& totals,
                              bool alphabetical) {
    SummaryFigures f;
    for (const auto& h : heads) {
        const auto it = totals.find(h.id);
        // Only positive totals are shown: zero, negative and NaN all fail `> 0`. Example: vouchers
        // of +100 and -100 leave a head out of both lists and both totals.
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
    // stable_sort keeps heads with equal names or sequences in the order of `heads`.
    for (auto* list : {&f.income, &f.expense}) {
        if (alphabetical)
            std::stable_sort(list->begin(), list->end(), byName);
        else
            std::stable_sort(list->begin(), list->end(), bySequence);
    }
    // The section totals are summed from the kept rows only, so each subtotal matches the rows
    // printed above it.
    for (const auto& h : f.income)
        f.incomeTotal += h.total;
    for (const auto& h : f.expense)
        f.expenseTotal += h.total;
    // Example: income 1500 and expense 1800 give a balance of -300.
    f.balance = f.incomeTotal - f.expenseTotal;
    return f;
}

PdfDocument summaryDocument(const SummaryFigures& f, const GlobalSettings& s) {
    // flex lays out the data and subtotal rows and weights the header; both split 4:2, two thirds
    // for the head's name.
    const std::vector<int> flex{4, 2};
    const std::vector<double> weights{4, 2};
    const QStringList headers{QStringLiteral("Account Head"),
                              amountHeader(s, QStringLiteral("Total Amount"))};
    std::vector<BlockPtr> body;
    // An empty list still prints its title, header row and a subtotal of zero.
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
    // _fmt throws on a total that is not finite, which ends the whole document rather than
    // printing it.
    body.push_back(PdfHelper::summaryBox(ReportService::_fmt(s, f.incomeTotal),
                                         ReportService::_fmt(s, f.expenseTotal),
                                         ReportService::_fmt(s, f.balance)));

    // Copied out of the settings so the header lambda owns them after this function returns.
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    PdfDocument doc;
    doc.title = QStringLiteral("Summary of Accounts");
    doc.format.margins = QMarginsF(64, 32, 64, 32);
    // The page argument is ignored: every page gets the same header.
    doc.header = [org, period](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Summary of Accounts")));
        return h;
    };
    doc.body = bodyFromList(std::move(body));
    return doc;
}

// Produces the body step by step from `vouchers`, one row per step as the document asks for it.
// Vouchers are expected grouped by head: a head that reappears after another opens a second
// section with its own subtotal. Vouchers whose head is not in `heads` are skipped.
PdfDocument ledgerDocument(const QString& category, const std::vector<AccountHead>& heads,
                           VoucherStream vouchers, std::shared_ptr<const std::vector<Donor>> donors,
                           const GlobalSettings& s)
{
    using namespace report_colors;
    // The section being printed: its head, the rows so far and their sum.
    struct Section {
        const AccountHead* head = nullptr;
        int rows = 0;
        double sum = 0;
    };
    struct State {
        QString category;
        std::vector<AccountHead> heads;
        QHash<QString, const AccountHead*> headIndex;
        std::shared_ptr<const std::vector<Donor>> donors;
        QHash<QString, const Donor*> donorIndex;
        VoucherStream vouchers;
        GlobalSettings s;
        bool begun = false;
        Section section;
        double grandTotal = 0;
    };
    // The step function outlives this call, so the state it shares owns copies of the heads, the
    // donors and the settings.
    auto st = std::make_shared<State>();
    st->category = category;
    st->heads = heads;
    // headIndex points into st->heads, so it is built only after the copy and the vector is never
    // changed afterwards.
    st->headIndex = headsById(st->heads);
    st->donors = std::move(donors);
    // donorIndex points into the vector that st->donors keeps alive.
    st->donorIndex = donorsById(*st->donors);
    st->vouchers = std::move(vouchers);
    st->s = s;
    const std::vector<int> flex{1, 6, 2};
    // Prints the open section's subtotal, adds it to the grand total and resets the section. It
    // does nothing before the first section, so a ledger with no vouchers prints a grand total of
    // zero.
    const auto closeSection = [](State& st, std::vector<BlockPtr>& out) {
        if (!st.section.head)
            return;
        out.push_back(
            PdfHelper::subtotalRow({QStringLiteral("Sub Total of ") + st.section.head->headName,
                                    ReportService::_fmt(st.s, st.section.sum)},
                                   {7, 2}));
        st.grandTotal += st.section.sum;
        st.section = {};
    };
    // Each call appends blocks and returns true while more follow. The first call prints the
    // category title, each later one a single voucher row (preceded by a band when its head
    // begins), and the last the closing totals.
    BodySteps step = [st, flex, closeSection](std::vector<BlockPtr>& out) {
        if (!st->begun) {
            st->begun = true;
            out.push_back(PdfHelper::sectionTitle(st->category));
            return true;
        }
        // Loops only to skip vouchers of unknown heads; each printed voucher returns at once.
        for (;;) {
            std::optional<Transaction> v = st->vouchers();
            if (!v) {
                closeSection(*st, out);
                out.push_back(std::make_unique<GapBlock>(12));
                out.push_back(
                    PdfHelper::grandTotalRow({QStringLiteral("Grand Total of ") + st->category,
                                              ReportService::_fmt(st->s, st->grandTotal)},
                                             {7, 2}));
                return false;
            }
            const auto head = st->headIndex.constFind(v->headId);
            if (head == st->headIndex.cend())
                continue;
            // Compared by pointer into headIndex, which holds the first head with each id, so
            // equal ids always give the same pointer.
            if (st->section.head != *head) {
                closeSection(*st, out);
                st->section.head = *head;
                out.push_back(std::make_unique<GapBlock>(8));
                out.push_back(std::make_unique<TextBlock>(
                    (*head)->headName, pdfStyle(headerPurple, 10, {.bold = true}),
                    TextBlock::Placement::Center, Insets{6, 5, 6, 5}, bandLavender, true));
            }
            // Example: the third voucher of a head is numbered 3 and passed row index 2; the count
            // restarts at each head because closeSection resets the section.
            Section& sec = st->section;
            out.push_back(PdfHelper::dataRow({QString::number(sec.rows + 1),
                                              ReportService::_computedDesc(*v, st->donorIndex),
                                              ReportService::_fmt(st->s, v->amount)},
                                             sec.rows, flex));
            ++sec.rows;
            sec.sum += v->amount;
            return true;
        }
    };

    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    const QStringList headers{QStringLiteral("#"), QStringLiteral("Description"),
                              amountHeader(s, QStringLiteral("Amount"))};
    PdfDocument doc;
    doc.title = QStringLiteral("Ledger Report");
    doc.format.margins = QMarginsF(32, 32, 32, 32);
    doc.header = [org, period, headers](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, QStringLiteral("Ledger Report")));
        // These widths match flex; the subtotal and grand total rows use {7, 2}, with 7 = 1 + 6,
        // so their label spans the "#" and Description columns.
        h.push_back(PdfHelper::tableHeader(headers, {1, 6, 2}));
        return h;
    };
    doc.body = bodyFromSteps(std::move(step));
    return doc;
}
