#include "screens/transactions_table_model.h"

#include "screens/registers_table.h"

#include <QFont>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <exception>
#include <thread>

namespace {

const QColor kIncomeText{0x2E, 0x7D, 0x32};
const QColor kIncomeBadge{0xC8, 0xE6, 0xC9};
const QColor kExpenseText{0xC6, 0x28, 0x28};
const QColor kExpenseBadge{0xFF, 0xCD, 0xD2};
const QColor kIncomeAmount{0x38, 0x8E, 0x3C};
const QColor kExpenseAmount{0xD3, 0x2F, 0x2F};
const QColor kDonorPurple{0x7B, 0x1F, 0xA2};
const QColor kMissingDonor{0xEF, 0x53, 0x50};

bool isIncome(const VoucherView& v) { return v.head.category == QLatin1String("Income"); }

QFont weighted(QFont::Weight weight)
{
    QFont f;
    f.setWeight(weight);
    return f;
}

} // namespace

namespace {

// Appends the text lower-cased as QString::toLower does, in UTF-8; plain ASCII (nearly every
// ledger text) takes a direct path.
void appendLower(std::string& out, const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = p[i] < 0x80;
    if (!ascii) {
        out += text.toLower().toStdString();
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char c = char(p[i]);
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
}

// Appends the text in UTF-8; plain ASCII takes a direct path.
void appendUtf8(std::string& out, const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            out += text.toStdString();
            return;
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        out.push_back(char(p[i]));
}

// The rows (in order) whose slice of `buffer` contains `needle`; `needle` holds no separator.
// A hit ends the scan of its row: the search resumes at the next row's start. memchr and memmem
// scan with the C library's vectorised code.
std::vector<int> rowsContaining(const std::string& buffer, const std::vector<qsizetype>& starts,
                                const std::string& needle)
{
    std::vector<int> rows;
    const char* const begin = buffer.data();
    const char* const end = begin + buffer.size();
    const char* pos = begin;
    int row = 0;
    const int rowCount = int(starts.size()) - 1;
    while (pos < end) {
        const void* found = needle.size() == 1 ? std::memchr(pos, needle.front(), size_t(end - pos))
                                               : memmem(pos, size_t(end - pos), needle.data(), needle.size());
        if (!found)
            break;
        const qsizetype at = static_cast<const char*>(found) - begin;
        while (row + 1 < rowCount && starts[size_t(row) + 1] <= at)
            ++row;
        rows.push_back(row);
        pos = begin + starts[size_t(row) + 1];
    }
    return rows;
}

} // namespace

namespace {

// The search texts of rows [from, to), with offsets relative to the part's own buffers.
struct SearchTexts {
    std::string text;
    std::vector<qsizetype> textStart;
    std::string dates;
    std::vector<qsizetype> dateStart;
};

void buildSearchTexts(const std::vector<VoucherView>& rows, size_t from, size_t to, SearchTexts& out)
{
    out.textStart.reserve(to - from);
    out.dateStart.reserve(to - from);
    size_t textBytes = 0;
    for (size_t i = from; i < to; ++i) {
        const VoucherView& v = rows[i];
        textBytes += size_t(v.computedDesc.size() + v.tx.voucherNo.size() + v.head.headName.size()) + 3;
    }
    out.text.reserve(textBytes);
    out.dates.reserve((to - from) * 11);
    for (size_t i = from; i < to; ++i) {
        const VoucherView& v = rows[i];
        out.textStart.push_back(qsizetype(out.text.size()));
        appendLower(out.text, v.computedDesc);
        out.text.push_back(TransactionsBrowserData::kSeparator);
        appendLower(out.text, v.tx.voucherNo);
        out.text.push_back(TransactionsBrowserData::kSeparator);
        appendLower(out.text, v.head.headName);
        out.text.push_back(TransactionsBrowserData::kSeparator);
        out.dateStart.push_back(qsizetype(out.dates.size()));
        appendUtf8(out.dates, v.tx.transactionDate);
        out.dates.push_back(TransactionsBrowserData::kSeparator);
    }
}

void appendPart(TransactionsBrowserData& data, const SearchTexts& part)
{
    const qsizetype textBase = qsizetype(data.text.size());
    const qsizetype dateBase = qsizetype(data.dates.size());
    for (qsizetype s : part.textStart)
        data.textStart.push_back(textBase + s);
    for (qsizetype s : part.dateStart)
        data.dateStart.push_back(dateBase + s);
    data.text += part.text;
    data.dates += part.dates;
}

} // namespace

std::shared_ptr<const TransactionsBrowserData> makeTransactionsBrowserData(PeriodLedger ledger)
{
    auto data = std::make_shared<TransactionsBrowserData>();
    data->ledger = std::move(ledger);
    const auto& rows = data->ledger.rows;
    // A large period is split in two halves built side by side, which shortens the wait for the
    // list on a machine with a second core.
    const size_t half = rows.size() > 20000 ? rows.size() / 2 : rows.size();
    SearchTexts first, second;
    std::thread helper;
    std::exception_ptr helperFailure;
    if (half < rows.size()) {
        helper = std::thread([&] {
            try {
                buildSearchTexts(rows, half, rows.size(), second);
            } catch (...) {
                helperFailure = std::current_exception();
            }
        });
    }
    try {
        buildSearchTexts(rows, 0, half, first);
    } catch (...) {
        if (helper.joinable())
            helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    if (helperFailure)
        std::rethrow_exception(helperFailure);
    data->textStart.reserve(rows.size() + 1);
    data->dateStart.reserve(rows.size() + 1);
    data->text.reserve(first.text.size() + second.text.size());
    data->dates.reserve(first.dates.size() + second.dates.size());
    appendPart(*data, first);
    appendPart(*data, second);
    data->textStart.push_back(qsizetype(data->text.size()));
    data->dateStart.push_back(qsizetype(data->dates.size()));
    return data;
}

std::vector<int> filterTransactions(const TransactionsBrowserData& data, const QString& text, const QString& date)
{
    const QString query = text.toLower();
    const QString dateQuery = date.toLower();
    const auto& rows = data.ledger.rows;
    const QChar separator{char16_t(TransactionsBrowserData::kSeparator)};
    if (query.contains(separator) || dateQuery.contains(separator)) {
        // Pasted text could hold a NUL and match across fields of the buffer; test field by field.
        std::vector<int> shown;
        for (int i = 0; i < int(rows.size()); ++i) {
            const VoucherView& v = rows[size_t(i)];
            const bool textHit = query.isEmpty() || v.computedDesc.toLower().contains(query) ||
                                 v.tx.voucherNo.toLower().contains(query) || v.head.headName.toLower().contains(query);
            if (textHit && (dateQuery.isEmpty() || v.tx.transactionDate.contains(dateQuery)))
                shown.push_back(i);
        }
        return shown;
    }
    std::vector<int> all;
    if (query.isEmpty() && dateQuery.isEmpty()) {
        all.resize(rows.size());
        for (int i = 0; i < int(rows.size()); ++i)
            all[size_t(i)] = i;
        return all;
    }
    if (dateQuery.isEmpty())
        return rowsContaining(data.text, data.textStart, query.toStdString());
    if (query.isEmpty())
        return rowsContaining(data.dates, data.dateStart, dateQuery.toStdString());
    const std::vector<int> byText = rowsContaining(data.text, data.textStart, query.toStdString());
    const std::vector<int> byDate = rowsContaining(data.dates, data.dateStart, dateQuery.toStdString());
    std::vector<int> both;
    std::set_intersection(byText.begin(), byText.end(), byDate.begin(), byDate.end(), std::back_inserter(both));
    return both;
}

QString recordCountText(int count)
{
    return QStringLiteral("%1 record%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString browserAmountText(double amount, const QString& currencySymbol)
{
    // std::round rounds halves away from zero (99.5 → 100, -2.5 → -3); +0.0 drops a negative zero.
    const double whole = std::round(amount) + 0.0;
    return currencySymbol + QString::number(whole, 'f', 0);
}

std::vector<int> TransactionsTableModel::flexShares() { return {1, 2, 2, 2, 4, 2, 2, 2, 1, 1}; }

void TransactionsTableModel::show(std::shared_ptr<const TransactionsBrowserData> data, std::vector<int> shown)
{
    beginResetModel();
    m_data = std::move(data);
    m_shown = std::move(shown);
    endResetModel();
}

const VoucherView& TransactionsTableModel::voucherAt(int row) const
{
    return m_data->ledger.rows[size_t(m_shown.at(size_t(row)))];
}

int TransactionsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TransactionsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TransactionsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const VoucherView& v = voucherAt(index.row());
    const int col = index.column();
    if (role == Qt::BackgroundRole)
        return register_table::rowBackground(index.row());

    switch (col) {
    case Type:
        if (role == Qt::DisplayRole)
            return isIncome(v) ? QStringLiteral("Income") : QStringLiteral("Expense");
        if (role == Qt::ForegroundRole)
            return isIncome(v) ? kIncomeText : kExpenseText;
        if (role == register_table::BadgeRole)
            return isIncome(v) ? kIncomeBadge : kExpenseBadge;
        break;
    case Date:
        if (role == Qt::DisplayRole)
            return v.tx.transactionDate;
        break;
    case Voucher:
        if (role == Qt::DisplayRole)
            return v.tx.voucherNo;
        break;
    // A long head or description is cut with "…" in its cell; the tooltip has all of it.
    case Head:
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && !v.head.headName.isEmpty()))
            return v.head.headName;
        break;
    case Description:
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && !v.computedDesc.isEmpty()))
            return v.computedDesc;
        if (role == register_table::MaxLinesRole)
            return 2;
        break;
    case Amount:
        if (role == Qt::DisplayRole)
            return browserAmountText(v.tx.amount, m_currencySymbol);
        if (role == Qt::ForegroundRole)
            return isIncome(v) ? kIncomeAmount : kExpenseAmount;
        if (role == Qt::FontRole)
            return weighted(QFont::Bold);
        break;
    case DonorId:
        if (role == Qt::DisplayRole)
            return !v.tx.memberId ? register_table::dash
                   : v.donor     ? QString::number(v.donor->donorCode)
                                 : QStringLiteral("?");
        if (role == Qt::ForegroundRole)
            return !v.tx.memberId ? register_table::dashGrey : v.donor ? kDonorPurple : kMissingDonor;
        if (role == Qt::FontRole && v.tx.memberId)
            return weighted(QFont::DemiBold);
        break;
    case LedgerRef:
        if (role == Qt::DisplayRole)
            return v.tx.preDigitizationRef ? QString::number(*v.tx.preDigitizationRef) : register_table::dash;
        if (role == Qt::ForegroundRole)
            return v.tx.preDigitizationRef ? register_table::nearBlack : register_table::dashGrey;
        break;
    case Edit:
        if (role == register_table::ActionsRole)
            return QStringList{QStringLiteral("edit")};
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Edit");
        break;
    case Delete:
        if (role == register_table::ActionsRole)
            return QStringList{QStringLiteral("delete")};
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Delete");
        break;
    default:
        break;
    }
    return {};
}

QVariant TransactionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    static const char* const labels[ColumnCount] = {"Type",   "Date",     "Voucher",    "Acct Head", "Description",
                                                    "Amount", "Donor ID", "Ledger Ref", "Edit",      "Del"};
    if (role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(labels[section]);
    if (role == Qt::TextAlignmentRole)
        return int((section == Edit || section == Delete ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
