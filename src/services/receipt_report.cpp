// The receipt for a donation, the year's donation statements and the donations list.
#include "services/receipt_report.h"

#include "services/amount_in_words.h"
#include "services/pdf_helper.h"
#include "services/pdf_text.h"
#include "services/report_service.h"

#include <QPainter>
#include <QPen>

using namespace report_colors;
using P = TextBlock::Placement;

namespace {

// The font size for every label and value row made by fields().
constexpr qreal kFieldSize = 9;
// Relative widths of the statement table's five columns, the same weights as its header.
const std::vector<int> kStatementFlex{2, 2, 4, 2, 3};

// A dashed line across the page with "cut here" on it, between the two copies.
class CutLineBlock : public Block {
public:
    // Takes the full width and a fixed 22-point height, and keeps the width for paint.
    qreal layout(qreal availableWidth) override
    {
        m_width = availableWidth;
        return kHeight;
    }
    void paint(QPainter& p, QPointF topLeft) const override
    {
        using pdf_text::kUnitsPerPoint;
        // Draws at the vertical middle of the block, scaling points to painter units with
        // kUnitsPerPoint.
        const qreal y = (topLeft.y() + kHeight / 2) * kUnitsPerPoint;
        QPen pen(captionGrey);
        pen.setWidthF(0.75 * kUnitsPerPoint);
        pen.setStyle(Qt::DashLine);
        // save and restore keep the dashed pen from reaching blocks painted later.
        p.save();
        p.setPen(pen);
        p.drawLine(QPointF(topLeft.x() * kUnitsPerPoint, y),
                   QPointF((topLeft.x() + m_width) * kUnitsPerPoint, y));
        p.restore();
    }

private:
    static constexpr qreal kHeight = 22;
    qreal m_width = 0;
};

// Amounts on receipts and statements always show paise, as a bank passbook does.
GlobalSettings withPaise(const GlobalSettings& s)
{
    return s.copyWith({.showPaise = true});
}

QString inWords(const books::OrganisationParticulars& org, const GlobalSettings& s, double amount)
{
    // Words use Indian grouping when the thousands separator setting is "indian".
    return amountInWords(amount, s.thousandsSep == QLatin1String("indian"), org.currencyMajor,
                         org.currencyMinor);
}

QString joined(const QStringList& parts, const QString& separator)
{
    // Parts that are blank after trimming are dropped, but kept parts are not trimmed. {"A", "  ",
    // "B"} joined by " " gives "A B".
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(separator);
}

// "Thomas Mathew (Code 12)".
QString donorLabel(const Donor& d)
{
    // An empty family name is dropped by joined(), so no double blank appears.
    return joined({d.donorName, d.donorFamilyName.value_or(QString())}, QStringLiteral(" ")) +
           QStringLiteral(" (Code ") + QString::number(d.donorCode) + QLatin1Char(')');
}

void addText(std::vector<BlockPtr>& out, const QString& text, TextStyle style,
             P placement = P::Center)
{
    // A blank text adds no block at all, so empty particulars leave no empty line.
    if (!text.trimmed().isEmpty())
        out.push_back(std::make_unique<TextBlock>(text, std::move(style), placement));
}

// The organisation's name, address, registration lines, tax id and contacts, under a rule.
void organisationBlock(std::vector<BlockPtr>& out, const QString& orgName,
                       const books::OrganisationParticulars& org)
{
    addText(out, orgName, pdfStyle(headerPurple, 13, {.bold = true}));
    addText(out, org.address, pdfStyle(ink, 8.5));
    addText(out, org.registration, pdfStyle(ink, 8));
    // Each contact gets its label only when it has a value. If all three are empty, the whole line
    // is skipped.
    addText(out,
            joined({org.taxId.isEmpty() ? QString() : QStringLiteral("PAN: ") + org.taxId,
                    org.phone.isEmpty() ? QString() : QStringLiteral("Phone: ") + org.phone,
                    org.email.isEmpty() ? QString() : QStringLiteral("E-mail: ") + org.email},
                   QStringLiteral("   ")),
            pdfStyle(ink, 8));
    out.push_back(std::make_unique<RuleBlock>(headerPurple, 1, 10));
}

// "Label" and its value side by side; further pairs on the same line.
BlockPtr fields(const std::vector<std::pair<QString, QString>>& pairs, bool bold = false)
{
    // Each pair becomes two cells with a label weight of 10. A lone value gets weight 28; with two
    // pairs the weights run 10, 9, 10, 9.
    std::vector<RowCell> cells;
    for (const auto& [label, value] : pairs) {
        // Every label column as wide, so the values of all rows line up.
        cells.push_back(RowCell{label, 10, Qt::AlignLeft, captionGrey});
        cells.push_back(RowCell{value, pairs.size() == 1 ? 28 : 9, Qt::AlignLeft, ink});
    }
    return std::make_unique<RowBlock>(std::move(cells), white, kFieldSize, bold,
                                      Insets{0, 2.5, 6, 2.5});
}

// The note and the signatory's name and designation under a signature line.
void signatureBlock(std::vector<BlockPtr>& out, const books::OrganisationParticulars& org)
{
    addText(out, org.note, pdfStyle(captionGrey, 8), P::Left);
    out.push_back(std::make_unique<GapBlock>(20));
    // An empty signatory is dropped, and the designation defaults to "Authorised Signatory".
    const QString signer = joined(
        {QStringLiteral("______________________________"), org.signatory,
         org.designation.isEmpty() ? QStringLiteral("Authorised Signatory") : org.designation},
        QStringLiteral("\n"));
    out.push_back(std::make_unique<TextBlock>(signer, pdfStyle(ink, 8.5), P::Right));
}

BlockPtr receiptCopy(const QString& copyLabel, const books::OrganisationParticulars& org,
                     const ReceiptSlip& slip, const GlobalSettings& s)
{
    std::vector<BlockPtr> out;
    // The copy's label sits on the left and "DUPLICATE" on the right when the slip is a reissue.
    out.push_back(std::make_unique<RowBlock>(
        std::vector<RowCell>{{copyLabel, 1, Qt::AlignLeft, captionGrey},
                             {slip.duplicate ? QStringLiteral("DUPLICATE") : QString(), 1,
                              Qt::AlignRight, expenseRed}},
        white, 8.5, true, Insets{0, 0, 0, 2}));
    organisationBlock(out, s.orgName, org);
    addText(out, slip.donor ? QStringLiteral("Donation Receipt") : QStringLiteral("Receipt"),
            pdfStyle(ink, 12, {.bold = true}));
    out.push_back(std::make_unique<GapBlock>(4));

    const Transaction& v = slip.voucher;
    out.push_back(fields({{QStringLiteral("Receipt No"), v.voucherNo},
                          {QStringLiteral("Date"), s.formatDate(v.transactionDate)}}));
    const QString description = v.description.value_or(QString());
    // With a donor, the payer block is the donor label, then the address and PAN on their own
    // lines when present. Without a donor, the description names the payer.
    if (slip.donor) {
        const Donor& d = *slip.donor;
        QStringList from{donorLabel(d)};
        if (d.address && !d.address->trimmed().isEmpty())
            from << *d.address;
        if (d.taxId && !d.taxId->isEmpty())
            from << QStringLiteral("PAN: ") + *d.taxId;
        out.push_back(fields({{QStringLiteral("Received with thanks from"), from.join('\n')}}));
    } else {
        out.push_back(fields({{QStringLiteral("Received with thanks from"), description}}));
    }
    // The amount is bold and always shows paise.
    out.push_back(
        fields({{QStringLiteral("The sum of"), withPaise(s).formatCurrency(v.amount)}}, true));
    out.push_back(fields({{QStringLiteral("In words"), inWords(org, s, v.amount)}}));
    out.push_back(fields({{QStringLiteral("Towards"), slip.headName}}));
    out.push_back(
        fields({{QStringLiteral("Mode"), v.paymentMode.value_or(QString())},
                {QStringLiteral("Cheque / Reference No"), v.referenceNo.value_or(QString())}}));
    // The description is shown separately only when a donor has taken its place as payer.
    if (slip.donor && !description.isEmpty())
        out.push_back(fields({{QStringLiteral("Description"), description}}));
    out.push_back(std::make_unique<GapBlock>(4));
    signatureBlock(out, org);
    return std::make_unique<ColumnBlock>(std::move(out));
}

PdfDocument pagedDocument(const QString& title, BodySteps steps)
{
    PdfDocument doc;
    doc.title = title;
    doc.format.margins = QMarginsF(36, 30, 36, 30);
    // Every page gets an empty header.
    doc.header = [](int) { return std::vector<BlockPtr>{}; };
    doc.body = bodyFromSteps(std::move(steps));
    return doc;
}

} // namespace

std::optional<QString> whyNoReceipt(const QString& category, double amount)
{
    if (category != QLatin1String("Income"))
        return QStringLiteral("Receipts are made for income vouchers only.");
    // The negated test also rejects NaN.
    if (!(amount > 0))
        return QStringLiteral("A receipt needs an amount above zero.");
    return std::nullopt;
}

PdfDocument receiptDocument(const books::OrganisationParticulars& org, ReceiptSlips slips,
                            const GlobalSettings& s)
{
    // The step's captures are const, so the first-slip flag lives behind a shared pointer that the
    // step can change. Every slip but the first starts on a new page.
    auto first = std::make_shared<bool>(true);
    return pagedDocument(QStringLiteral("Receipt"), [org, slips = std::move(slips), s,
                                                     first](std::vector<BlockPtr>& out) {
        // Each call takes one slip; when the source is empty, the body ends.
        const std::optional<ReceiptSlip> slip = slips();
        if (!slip)
            return false;
        if (!*first)
            out.push_back(std::make_unique<PageBreakBlock>());
        *first = false;
        // Both copies share a page, split by the cut line.
        out.push_back(receiptCopy(QStringLiteral("Donor's Copy"), org, *slip, s));
        out.push_back(std::make_unique<CutLineBlock>());
        out.push_back(receiptCopy(QStringLiteral("Office Copy"), org, *slip, s));
        return true;
    });
}

double DonorDonations::total() const
{
    double sum = 0;
    // Sums in line order.
    for (const DonationLine& l : lines)
        sum += l.amount;
    return sum;
}

PdfDocument donationStatementsDocument(const books::OrganisationParticulars& org,
                                       DonorDonationsStream donors, const GlobalSettings& s)
{
    auto first = std::make_shared<bool>(true);
    // The paise-showing settings are built once, outside the step that runs per donor.
    const GlobalSettings paise = withPaise(s);
    return pagedDocument(
        QStringLiteral("Annual Donation Statement"),
        [org, donors = std::move(donors), s, paise, first](std::vector<BlockPtr>& out) {
            // One donor per call and per page; an empty stream ends the document.
            const std::optional<DonorDonations> next = donors();
            if (!next)
                return false;
            if (!*first)
                out.push_back(std::make_unique<PageBreakBlock>());
            *first = false;
            organisationBlock(out, s.orgName, org);
            addText(out, QStringLiteral("Annual Donation Statement"),
                    pdfStyle(ink, 12, {.bold = true}));
            addText(out,
                    QStringLiteral("For the period ") + s.formatDateTime(s.periodStart) +
                        QStringLiteral(" to ") + s.formatDateTime(s.periodEnd),
                    pdfStyle(captionGrey, 9));
            out.push_back(std::make_unique<GapBlock>(6));
            const Donor& d = next->donor;
            out.push_back(fields({{QStringLiteral("Donor"), donorLabel(d)}}));
            if (d.address && !d.address->trimmed().isEmpty())
                out.push_back(fields({{QStringLiteral("Address"), *d.address}}));
            if (d.taxId && !d.taxId->isEmpty())
                out.push_back(fields({{QStringLiteral("Tax ID (PAN)"), *d.taxId}}));
            out.push_back(std::make_unique<GapBlock>(6));
            out.push_back(PdfHelper::tableHeader(
                {QStringLiteral("Date"), QStringLiteral("Receipt No"),
                 QStringLiteral("Account Head"), QStringLiteral("Mode"),
                 QStringLiteral("Amount (") + s.currencySymbol + QLatin1Char(')')},
                {2, 2, 4, 2, 3}));
            // The counter goes up by one per donation line and is passed to dataRow.
            int row = 0;
            for (const DonationLine& l : next->lines)
                out.push_back(PdfHelper::dataRow({s.formatDate(l.date), l.receiptNo, l.headName,
                                                  l.mode, ReportService::_fmt(paise, l.amount)},
                                                 row++, kStatementFlex));
            const double total = next->total();
            out.push_back(
                PdfHelper::grandTotalRow({QString(), QString(), QString(), QStringLiteral("Total"),
                                          ReportService::_fmt(paise, total)},
                                         kStatementFlex));
            out.push_back(std::make_unique<GapBlock>(6));
            // The amount in words is given only for a total above zero; otherwise the value cell
            // is empty.
            out.push_back(fields({{QStringLiteral("Total in words"),
                                   total > 0 ? inWords(org, s, total) : QString()}}));
            out.push_back(std::make_unique<GapBlock>(6));
            signatureBlock(out, org);
            return true;
        });
}

namespace {

QByteArray csvField(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    // A field is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled:
    // a"b becomes "a""b".
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

} // namespace

QByteArray donationsCsv(const std::vector<DonationGroup>& groups)
{
    QByteArray out = "Donor Code,Name,Family Name,Address,Tax ID,Mode,Donations,Total Amount,"
                     "First Date,Last Date\r\n";
    for (const DonationGroup& g : groups) {
        // Count and total are plain numbers, and the total has two decimals, e.g. 1500 gives
        // "1500.00".
        const QStringList cells{QString::number(g.donorCode),
                                g.name,
                                g.familyName,
                                g.address,
                                g.taxId,
                                g.mode,
                                QString::number(g.count),
                                QString::number(g.total, 'f', 2),
                                g.first,
                                g.last};
        QByteArrayList encoded;
        for (const QString& c : cells)
            encoded << csvField(c);
        // Every record, the header included, ends in CRLF.
        out += encoded.join(',') + "\r\n";
    }
    return out;
}
