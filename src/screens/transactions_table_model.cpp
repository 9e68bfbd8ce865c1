#include "screens/transactions_table_model.h"

#include "screens/registers_table.h"

#include <QFont>
#include <cmath>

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

std::shared_ptr<const TransactionsBrowserData> makeTransactionsBrowserData(PeriodLedger ledger)
{
    auto data = std::make_shared<TransactionsBrowserData>();
    data->ledger = std::move(ledger);
    data->haystacks.reserve(data->ledger.rows.size());
    for (const VoucherView& v : data->ledger.rows) {
        QString h;
        h.reserve(v.computedDesc.size() + v.tx.voucherNo.size() + v.head.headName.size() + 2);
        h += v.computedDesc;
        h += TransactionsBrowserData::kSeparator;
        h += v.tx.voucherNo;
        h += TransactionsBrowserData::kSeparator;
        h += v.head.headName;
        data->haystacks.push_back(std::move(h).toLower());
    }
    return data;
}

std::vector<int> filterTransactions(const TransactionsBrowserData& data, const QString& text, const QString& date)
{
    const QString query = text.toLower();
    const QString dateQuery = date.toLower();
    const auto& rows = data.ledger.rows;
    std::vector<int> shown;
    shown.reserve(rows.size());
    // A query holding the separator could match across two fields of the joined text; test the
    // fields one by one then (nobody types a NUL, but pasted text could hold one).
    const bool joinedIsSafe = !query.contains(TransactionsBrowserData::kSeparator);
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!dateQuery.isEmpty() && !rows[size_t(i)].tx.transactionDate.contains(dateQuery))
            continue;
        if (!query.isEmpty()) {
            bool hit;
            if (joinedIsSafe) {
                hit = data.haystacks[size_t(i)].contains(query);
            } else {
                const VoucherView& v = rows[size_t(i)];
                hit = v.computedDesc.toLower().contains(query) || v.tx.voucherNo.toLower().contains(query) ||
                      v.head.headName.toLower().contains(query);
            }
            if (!hit)
                continue;
        }
        shown.push_back(i);
    }
    return shown;
}

QString recordCountText(int count)
{
    return QStringLiteral("%1 record%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString browserAmountText(double amount)
{
    // std::round rounds halves away from zero (99.5 → 100, -2.5 → -3); +0.0 drops a negative zero.
    const double whole = std::round(amount) + 0.0;
    return QStringLiteral("₹") + QString::number(whole, 'f', 0);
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
    case Head:
        if (role == Qt::DisplayRole)
            return v.head.headName;
        break;
    case Description:
        if (role == Qt::DisplayRole)
            return v.computedDesc;
        if (role == register_table::MaxLinesRole)
            return 2;
        break;
    case Amount:
        if (role == Qt::DisplayRole)
            return browserAmountText(v.tx.amount);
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
