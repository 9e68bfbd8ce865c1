/*
 * Presents the browser's filtered rows as a ten-column table. show() swaps in the shared ledger
 * data together with the list of row indexes the searches chose. data() maps each visible row
 * through that list to its PeriodLedger row and builds the cell's text, colour, font, badge or
 * tooltip when it is painted. setSettings() and setClosedUntil() supply the money format and the
 * closing date that data() reads, so they are set before show() resets the model.
 */
#include "screens/transactions_table_model.h"

#include "screens/registers_table.h"
#include "widgets/theme.h"

#include <QFont>
#include <cmath>

namespace {

const QColor kIncomeText{0x2E, 0x7D, 0x32};
const QColor kIncomeBadge{0xC8, 0xE6, 0xC9};
const QColor kExpenseText{0xC6, 0x28, 0x28};
const QColor kExpenseBadge{0xFF, 0xCD, 0xD2};
const QColor kDonorPurple{0x7B, 0x1F, 0xA2};
const QColor kMissingDonor{0xEF, 0x53, 0x50};

// A default font that differs only in weight, for the bold amount cell and the demi-bold donor
// cell.
QFont weighted(QFont::Weight weight)
{
    QFont f;
    f.setWeight(weight);
    return f;
}

} // namespace

QString recordCountText(int count)
{
    // The suffix is empty only for exactly one: 1 gives "1 record", while 0 and 12 take the "s".
    return QStringLiteral("%1 record%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// The shares total 19: Description gets 4/19 of the width; Type, Edit and Del get 1/19 each; every
// other column gets 2/19.
std::vector<int> TransactionsTableModel::flexShares() { return {1, 2, 2, 2, 4, 2, 2, 2, 1, 1}; }

void TransactionsTableModel::show(std::shared_ptr<const TransactionsBrowserData> data, std::vector<int> shown)
{
    // A full reset, because both the data and the list of shown rows can change wholesale. Views
    // drop every cached row and ask again.
    beginResetModel();
    m_data = std::move(data);
    m_shown = std::move(shown);
    endResetModel();
}

void TransactionsTableModel::setClosedUntil(const std::optional<QDate>& until,
                                            const QString& dateFormat)
{
    // Kept as yyyy-MM-dd text so isClosed() can compare it directly with the stored dates. The
    // message uses the organisation's display format.
    m_closedUntil = until ? until->toString(QStringLiteral("yyyy-MM-dd")) : QString();
    m_closedText =
        until ? QStringLiteral("The books are closed up to %1.").arg(until->toString(dateFormat))
              : QString();
}

bool TransactionsTableModel::isClosed(int row) const
{
    // With open books, or a row outside the shown list, the row counts as not closed.
    if (m_closedUntil.isEmpty() || row < 0 || row >= int(m_shown.size()))
        return false;
    // Compared as the books compare them: the stored text.
    return m_data->rows->date(size_t(m_shown[size_t(row)])) <= m_closedUntil;
}

VoucherView TransactionsTableModel::voucherAt(int row) const
{
    // Unlike data(), this does no range check of its own; at() throws on a bad row, so callers
    // check the row first.
    return m_data->rows->view(size_t(m_shown.at(size_t(row))));
}

QVariant TransactionsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    // Answered from the view row alone, before the ledger is read, so the banding follows the
    // visible order after filtering.
    if (role == Qt::BackgroundRole)
        return register_table::rowBackground(index.row());
    // Cells are made from the compact rows as they are painted.
    const PeriodLedger& l = *m_data->rows;
    // The view row is mapped to its ledger row once; every column below reads the ledger through
    // r.
    const size_t r = size_t(m_shown[size_t(index.row())]);
    const bool income = l.isIncome(r);

    switch (index.column()) {
    case Type:
        if (role == Qt::DisplayRole)
            return income ? QStringLiteral("Income") : QStringLiteral("Expense");
        if (role == Qt::ForegroundRole)
            return income ? kIncomeText : kExpenseText;
        if (role == register_table::BadgeRole)
            return income ? kIncomeBadge : kExpenseBadge;
        break;
    case Date:
        // The row holds an index into shownDates rather than its own text, so the cell reads the
        // date's prepared display form without formatting it again.
        if (role == Qt::DisplayRole)
            return m_data->shownDates[m_data->rowDate[r]];
        break;
    case Voucher:
        if (role == Qt::DisplayRole)
            return l.voucherNo(r);
        break;
    // A long head or description is cut with "…" in its cell; the tooltip has all of it.
    case Head:
        // A tooltip is returned only for a non-empty name; an empty one falls through to break and
        // gives no tooltip.
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && !l.head(r).headName.isEmpty()))
            return l.head(r).headName;
        // A long name wraps onto a second line on a narrow window rather than being cut at once.
        if (role == register_table::MaxLinesRole)
            return 2;
        break;
    case Description:
        if (role == Qt::DisplayRole)
            return l.computedDescription(r);
        if (role == Qt::ToolTipRole) {
            const QString desc = l.computedDescription(r);
            // An empty description returns a null variant, so no empty tooltip box appears.
            return desc.isEmpty() ? QVariant() : QVariant(desc);
        }
        if (role == register_table::MaxLinesRole)
            return 2;
        break;
    case Amount:
        // Formatted with m_settings, which holds the default settings until setSettings() is
        // called.
        if (role == Qt::DisplayRole)
            return m_settings.formatCurrency(l.amount(r));
        if (role == Qt::ForegroundRole)
            return income ? theme::incomeGreen : theme::expenseRed;
        if (role == Qt::FontRole)
            return weighted(QFont::Bold);
        break;
    case DonorId: {
        // There are three cases. A row with no member shows a grey dash. A member whose donor is
        // found shows the donor code in purple. A member whose donor is missing shows "?" in red.
        // Both member cases are demi-bold.
        const Donor* donor = l.donor(r);
        const bool member = l.hasMember(r);
        if (role == Qt::DisplayRole)
            return !member ? register_table::dash : donor ? QString::number(donor->donorCode) : QStringLiteral("?");
        if (role == Qt::ForegroundRole)
            return !member ? register_table::dashGrey : donor ? kDonorPurple : kMissingDonor;
        if (role == Qt::FontRole && member)
            return weighted(QFont::DemiBold);
        break;
    }
    case LedgerRef: {
        // With no reference the cell shows the grey dash; a reference is shown in near-black.
        const std::optional<qint64> ref = l.ledgerRef(r);
        if (role == Qt::DisplayRole)
            return ref ? QString::number(*ref) : register_table::dash;
        if (role == Qt::ForegroundRole)
            return ref ? register_table::nearBlack : register_table::dashGrey;
        break;
    }
    case Edit:
    case Delete: {
        // A closed row gives both columns the closing message as tooltip and the "closed" action
        // cell for every other role. An open row gives each column its own edit or delete action
        // and tooltip.
        if (isClosed(index.row())) {
            if (role == Qt::ToolTipRole)
                return m_closedText;
            return register_table::actionsCell({QStringLiteral("closed")}, role);
        }
        const QString action = index.column() == Edit ? QStringLiteral("edit") : QStringLiteral("delete");
        if (role == Qt::ToolTipRole)
            return register_table::actionToolTip(action);
        return register_table::actionsCell({action}, role);
    }
    default:
        break;
    }
    return {};
}

QVariant TransactionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Labels are listed in Column order. Edit and Del are flagged to headerCell as the two action
    // columns.
    static const char* const labels[ColumnCount] = {"Type",   "Date",     "Voucher",    "Acct Head", "Description",
                                                    "Amount", "Donor ID", "Ledger Ref", "Edit",      "Del"};
    return register_table::headerCell(labels, ColumnCount, section, orientation, role,
                                      section == Edit || section == Delete);
}
