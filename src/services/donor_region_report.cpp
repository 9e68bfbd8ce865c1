// The donor statement and the three region reports.
#include "services/pdf_helper.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <algorithm>
#include <unordered_map>

using namespace report_colors;

namespace {

// Builds the donor statement, the region summary, the region account head summary and the account
// head ledger for one region as PdfDocument values. The donor statement and the region ledger are
// streamed: each keeps a shared State that its body step lambda advances one voucher per call,
// adding a row and a running total, and ends with a total row once the VoucherStream returns
// nullopt. The two region reports are first computed into figure structs from the vouchers whose
// donor has a region, then laid out as a fixed list of blocks. Regions are always ordered by name,
// and rows are shaded by their position index.
QString amountHeader(const GlobalSettings& s, const QString& label) {
    return label + QStringLiteral(" (") + s.currencySymbol + QLatin1Char(')');
}

QString regionLabel(const Region& r) {
    return r.regionName + QStringLiteral(" (") + r.regionCode + QLatin1Char(')');
}

// The region code of a voucher's donor, or nullopt when the voucher is left out of the region
// reports (no donor, or a donor without a region).
std::optional<QString> regionOf(const Transaction& v, const QHash<QString, const Donor*>& donors) {
    // A voucher without a member id has no donor, so it cannot be placed in any region.
    if (!v.memberId)
        return std::nullopt;
    const auto it = donors.constFind(*v.memberId);
    // An unknown donor id and a donor whose regionCode is empty both drop the voucher.
    if (it == donors.cend() || !(*it)->regionCode)
        return std::nullopt;
    return (*it)->regionCode;
}

// Used by all four reports, which differ only in title, margins, header and body; every format
// field other than the margins keeps its default.
PdfDocument listDocument(const QString& title, QMarginsF margins, HeaderProducer header,
                         BodySource body)
{
    PdfDocument doc;
    doc.title = title;
    doc.format.margins = margins;
    doc.header = std::move(header);
    doc.body = std::move(body);
    return doc;
}

HeaderProducer standardHeader(const GlobalSettings& s, const QString& title,
                              const QStringList& columns, const std::vector<double>& weights) {
    // org and period are copied out of the settings here. The lambda captures them, with the
    // title, columns and weights, by value, so the producer stays usable after the caller's
    // settings and lists are gone. It ignores the page number, so every page gets the same report
    // header and table header.
    const QString org = s.orgName, period = ReportService::_periodLabel(s);
    return [=](int) {
        std::vector<BlockPtr> h;
        h.push_back(PdfHelper::reportHeader(org, period, title));
        h.push_back(PdfHelper::tableHeader(columns, weights));
        return h;
    };
}

} // namespace

// ---------------------------------------------------------------- donor statement

QString donorStatementName(const Donor& donor)
{
    // For example, donorName "Ann", donorFamilyName "Lee" and donorCode 42 give "Ann Lee (42)";
    // without a family name the result is "Ann (42)".
    QString name = donor.donorName;
    if (donor.donorFamilyName)
        name += QLatin1Char(' ') + *donor.donorFamilyName;
    return name + QStringLiteral(" (") + QString::number(donor.donorCode) + QLatin1Char(')');
}

DonorStatementRow donorStatementRow(const Transaction& v,
                                    const QHash<QString, const AccountHead*>& heads,
                                    const GlobalSettings& s)
{
    // A head id missing from the index shows as "Unknown" instead of failing, and a missing
    // description becomes an empty cell.
    const auto it = heads.constFind(v.headId);
    return {s.formatDate(v.transactionDate), v.voucherNo,
            it == heads.cend() ? QStringLiteral("Unknown") : (*it)->headName,
            v.description.value_or(QString()), v.amount};
}

PdfDocument donorStatementDocument(const QString& statementName, VoucherStream vouchers,
                                   std::vector<AccountHead> heads, const GlobalSettings& s)
{
    const std::vector<int> flex{2, 2, 3, 4, 2};
    // The State is held by a shared_ptr, so every copy of the step lambda advances the same
    // stream, row counter and total.
    struct State {
        VoucherStream vouchers;
        std::vector<AccountHead> heads;
        QHash<QString, const AccountHead*> index;
        GlobalSettings s;
        bool begun = false;
        int rows = 0;
        double total = 0;
    };
    auto st = std::make_shared<State>();
    st->vouchers = std::move(vouchers);
    st->heads = std::move(heads);
    // The index is built only after heads has been moved into State, so its pointers refer to the
    // vector that State owns and stay valid as long as the step lambda lives.
    st->index = headsById(st->heads);
    st->s = s;
    BodySteps step = [st, flex](std::vector<BlockPtr>& out) {
        // The table header is emitted once, as the first body block, and not by the header
        // producer. It therefore appears only at the start of the table, not on every page.
        if (!st->begun) {
            st->begun = true;
            out.push_back(PdfHelper::tableHeader(
                {QStringLiteral("Date"), QStringLiteral("Voucher"), QStringLiteral("Account Head"),
                 QStringLiteral("Description"), amountHeader(st->s, QStringLiteral("Amount"))},
                {2, 2, 3, 4, 2}));
            return true;
        }
        const std::optional<Transaction> v = st->vouchers();
        // When the stream is exhausted, the total row closes the table and returning false ends
        // the body. With no vouchers at all, the statement is only the table header and a total of
        // zero.
        if (!v) {
            out.push_back(
                PdfHelper::grandTotalRow({QString(), QString(), QString(), QStringLiteral("Total"),
                                          ReportService::_fmt(st->s, st->total)},
                                         flex));
            return false;
        }
        const DonorStatementRow r = donorStatementRow(*v, st->index, st->s);
        // st->rows++ passes the row's 0-based position for shading and then counts the row. The
        // total is updated after the row is added; for example, amounts 100 and 50 give a final
        // total of 150.
        out.push_back(PdfHelper::dataRow(
            {r.date, r.voucherNo, r.headName, r.description, ReportService::_fmt(st->s, r.amount)},
            st->rows++, flex));
        st->total += r.amount;
        return true;
    };

    // This header is set in the Helvetica face, not in the report faces.
    const QString name = statementName;
    // Only the name is captured, so the header does not depend on State. The page number is
    // ignored, so every page repeats the same block.
    HeaderProducer header = [name](int) {
        using P = TextBlock::Placement;
        auto helvetica = [](const QColor& c, qreal size, bool bold) {
            TextStyle st = pdfStyle(c, size, {.bold = bold});
            st.ownFace = helveticaFont(bold);
            return st;
        };
        std::vector<BlockPtr> lines;
        lines.push_back(std::make_unique<TextBlock>(QStringLiteral("Donor Statement of ") + name,
                                                    helvetica(headerPurple, 13, true), P::Center));
        lines.push_back(std::make_unique<GapBlock>(4));
        lines.push_back(
            std::make_unique<TextBlock>(QStringLiteral("For All Periods (Complete History)"),
                                        helvetica(captionGrey, 10, false), P::Center));
        lines.push_back(std::make_unique<TextBlock>(PdfHelper::printDateLine(),
                                                    helvetica(captionGrey, 9, false), P::Center));
        lines.push_back(PdfHelper::headerRule());
        lines.push_back(std::make_unique<GapBlock>(6));
        std::vector<BlockPtr> h;
        // The lines are wrapped in a single ColumnBlock, so the header producer returns exactly
        // one block.
        h.push_back(std::make_unique<ColumnBlock>(std::move(lines)));
        return h;
    };
    return listDocument(QStringLiteral("Donor Statement"), QMarginsF(32, 32, 32, 32),
                        std::move(header), bodyFromSteps(std::move(step)));
}

// ---------------------------------------------------------------- region summary

std::vector<Region> regionsInOrder(std::vector<Region> regions) {
    // stable_sort keeps regions with equal names in their input order. The sorted vector is the
    // by-value copy, so the caller's list is left unchanged.
    std::stable_sort(regions.begin(), regions.end(),
                     [](const Region& a, const Region& b) { return a.regionName < b.regionName; });
    return regions;
}

RegionSummaryFigures computeRegionSummary(const std::vector<Region>& regions,
                                          const std::vector<Donor>& donors,
                                          const std::vector<Transaction>& vouchers) {
    // std::map is keyed by region code. Each qualifying voucher's amount is added to its region's
    // total, which starts at zero.
    std::map<QString, double> totalsByCode;
    const auto index = donorsById(donors);
    for (const auto& v : vouchers) {
        if (const auto code = regionOf(v, index))
            totalsByCode[*code] += v.amount;
    }
    return computeRegionSummary(regions, std::move(totalsByCode));
}

RegionSummaryFigures computeRegionSummary(const std::vector<Region>& regions,
                                          std::map<QString, double> totalsByCode) {
    RegionSummaryFigures f;
    f.regions = regionsInOrder(regions);
    f.totalsByCode = std::move(totalsByCode);
    // The grand total sums every code in the map, whether or not any region in regions carries
    // that code.
    for (const auto& [code, total] : f.totalsByCode)
        f.grandTotal += total;
    return f;
}

PdfDocument regionSummaryDocument(const RegionSummaryFigures& f, const GlobalSettings& s) {
    const std::vector<int> flex{4, 2};
    std::vector<BlockPtr> body;
    // Rows follow the name-sorted regions, and a region with no entry or a zero total is skipped.
    // The shade index stays i, the region's place in the sorted list, so a skipped region leaves a
    // gap in the shading sequence.
    for (size_t i = 0; i < f.regions.size(); ++i) {
        const auto it = f.totalsByCode.find(f.regions[i].regionCode);
        if (it == f.totalsByCode.end() || it->second == 0)
            continue;
        body.push_back(PdfHelper::dataRow(
            {regionLabel(f.regions[i]), ReportService::_fmt(s, it->second)}, int(i), flex));
    }
    // The grand total row is always added, so an empty summary still shows "Grand Total" with
    // zero.
    body.push_back(PdfHelper::grandTotalRow(
        {QStringLiteral("Grand Total"), ReportService::_fmt(s, f.grandTotal)}, flex));
    // This two-column summary uses side margins of 64; the other reports here use 32.
    return listDocument(
        QStringLiteral("Region Summary"), QMarginsF(64, 32, 64, 32),
        standardHeader(s, QStringLiteral("Region Summary"),
                       {QStringLiteral("Region"), amountHeader(s, QStringLiteral("Total Amount"))},
                       {4, 2}),
        bodyFromList(std::move(body)));
}

// ---------------------------------------------------------------- region account head summary

RegionAccountFigures computeRegionAccountSummary(const std::vector<Region>& regions,
                                                 const std::vector<AccountHead>& heads,
                                                 const std::vector<Donor>& donors,
                                                 const std::vector<Transaction>& vouchers) {
    const auto donorIndex = donorsById(donors);
    // entries maps each region code to a list of per-head totals, in the order each head was first
    // seen in that region.
    RegionHeadTotals entries;
    for (const auto& v : vouchers) {
        const auto code = regionOf(v, donorIndex);
        if (!code)
            continue;
        auto& list = entries[*code];
        // A linear search by head id. For example, vouchers of one region for head A 10, head B 5
        // and head A 3 give [{A, 13}, {B, 5}].
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const RegionHeadEntry& e) { return e.headId == v.headId; });
        if (it == list.end())
            list.push_back({v.headId, v.amount});
        else
            it->total += v.amount;
    }
    return computeRegionAccountSummary(regions, heads, entries);
}

RegionAccountFigures computeRegionAccountSummary(const std::vector<Region>& regions,
                                                 const std::vector<AccountHead>& heads,
                                                 const RegionHeadTotals& entries) {
    const auto headIndex = headsById(heads);
    RegionAccountFigures f;
    // Sections follow the regions sorted by name. A code in entries that matches no region gets no
    // section, and a region without entries is skipped.
    for (const Region& region : regionsInOrder(regions)) {
        const auto found = entries.find(region.regionCode);
        if (found == entries.end() || found->second.empty())
            continue;
        RegionAccountSection sec;
        sec.region = region;
        // i is the entry's place in the list and becomes the row's shade index, so a skipped head
        // leaves a gap. An entry whose head id is not in heads is dropped from both the rows and
        // the totals.
        for (size_t i = 0; i < found->second.size(); ++i) {
            const RegionHeadEntry& e = found->second[i];
            const auto head = headIndex.constFind(e.headId);
            if (head == headIndex.cend())
                continue;
            // Only the first row shown in a section carries the region label; later rows leave
            // that cell empty, so the region reads as one group.
            sec.rows.push_back({int(i), sec.rows.empty() ? regionLabel(region) : QString(),
                                (*head)->headName, e.total});
            sec.total += e.total;
        }
        f.grandTotal += sec.total;
        f.sections.push_back(std::move(sec));
    }
    return f;
}

PdfDocument regionAccountDocument(const RegionAccountFigures& f, const GlobalSettings& s) {
    const std::vector<int> flex{3, 4, 2};
    std::vector<BlockPtr> body;
    for (const auto& sec : f.sections) {
        for (const auto& r : sec.rows)
            body.push_back(PdfHelper::dataRow(
                {r.regionLabel, r.headName, ReportService::_fmt(s, r.total)}, r.rowIndex, flex));
        // The subtotal and grand total use weights {7, 2]: the first cell spans the Region and
        // Account Head columns (3 + 4), and the amount keeps its 2, so amounts line up with the
        // data rows.
        body.push_back(
            PdfHelper::subtotalRow({QStringLiteral("Total of ") + regionLabel(sec.region),
                                    ReportService::_fmt(s, sec.total)},
                                   {7, 2}));
        // A 10-point gap separates each region's block from the next.
        body.push_back(std::make_unique<GapBlock>(10));
    }
    body.push_back(PdfHelper::grandTotalRow(
        {QStringLiteral("Grand Total"), ReportService::_fmt(s, f.grandTotal)}, {7, 2}));
    return listDocument(QStringLiteral("Region Account Head Summary"), QMarginsF(32, 32, 32, 32),
                        standardHeader(s, QStringLiteral("Region Account Head Summary"),
                                       {QStringLiteral("Region"), QStringLiteral("Account Head"),
                                        amountHeader(s, QStringLiteral("Amount"))},
                                       {3, 4, 2}),
                        bodyFromList(std::move(body)));
}

// ---------------------------------------------------------------- account head ledger for a region

QString regionHeadLedgerName(const AccountHead& head, const Region& region)
{
    // For example, head "Rent" with region "North" and code "N1" gives "Rent – North (N1)".
    return head.headName + QStringLiteral(" – ") + regionLabel(region);
}

PdfDocument regionHeadLedgerDocument(const QString& ledgerName, VoucherStream vouchers,
                                     std::shared_ptr<const std::vector<Donor>> donors,
                                     const GlobalSettings& s)
{
    struct State {
        VoucherStream vouchers;
        std::shared_ptr<const std::vector<Donor>> donors;
        QHash<QString, const Donor*> index;
        GlobalSettings s;
        QString name;
        int rows = 0;
        double total = 0;
    };
    auto st = std::make_shared<State>();
    st->vouchers = std::move(vouchers);
    st->donors = std::move(donors);
    // The index is built from *st->donors after State holds the shared vector, so the Donor
    // pointers stay valid for the lambda's life.
    st->index = donorsById(*st->donors);
    st->s = s;
    st->name = ledgerName;
    // Unlike the donor statement, this report gets its table header from standardHeader on every
    // page, so the first step already reads a voucher.
    BodySteps step = [st](std::vector<BlockPtr>& out) {
        const std::optional<Transaction> v = st->vouchers();
        if (!v) {
            // The total row, labelled "Total " plus the ledger name, uses {7, 2}, so its amount
            // sits under the Amount column of the {1, 6, 2} rows.
            out.push_back(PdfHelper::grandTotalRow(
                {QStringLiteral("Total ") + st->name, ReportService::_fmt(st->s, st->total)},
                {7, 2}));
            return false;
        }
        // The number shown is 1-based (rows + 1), while the shade index is the 0-based rows. The
        // description comes from ReportService::_computedDesc, using the voucher and the donor
        // index.
        out.push_back(PdfHelper::dataRow({QString::number(st->rows + 1),
                                          ReportService::_computedDesc(*v, st->index),
                                          ReportService::_fmt(st->s, v->amount)},
                                         st->rows, {1, 6, 2}));
        ++st->rows;
        st->total += v->amount;
        return true;
    };
    return listDocument(ledgerName, QMarginsF(32, 32, 32, 32),
                        standardHeader(s, ledgerName,
                                       {QStringLiteral("#"), QStringLiteral("Description"),
                                        amountHeader(s, QStringLiteral("Amount"))},
                                       {1, 6, 2}),
                        bodyFromSteps(std::move(step)));
}
