#pragma once

#include "providers/global_settings.h"
#include "services/transactions_search.h"
#include "widgets/flat_table_model.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// "1 record", "0 records", "12 records".
QString recordCountText(int count);

// The ten columns of the browser over the rows that passed the searches.
class TransactionsTableModel : public FlatTableModel<TransactionsTableModel> {
    Q_OBJECT
public:
    enum Column { Type, Date, Voucher, Head, Description, Amount, DonorId, LedgerRef, Edit, Delete, ColumnCount };

    using FlatTableModel::FlatTableModel;

    // Relative widths of the columns, in column order.
    static std::vector<int> flexShares();

    // Shows `shown` (indexes into data's rows); resets the model.
    void show(std::shared_ptr<const TransactionsBrowserData> data, std::vector<int> shown);
    // The organisation's money format, for the amount column (set before show()).
    void setSettings(const GlobalSettings& settings) { m_settings = settings; }

    // The books are closed up to `until`: a voucher dated on or before it shows a padlock instead
    // of its edit and delete actions (set before show()).
    void setClosedUntil(const std::optional<QDate>& until, const QString& dateFormat);
    bool isClosed(int row) const;

    VoucherView voucherAt(int row) const;
    bool isEmpty() const { return m_shown.empty(); }

    int rows() const { return int(m_shown.size()); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const TransactionsBrowserData> m_data;
    std::vector<int> m_shown;
    GlobalSettings m_settings = GlobalSettings::defaultSettings();
    QString m_closedUntil; // yyyy-MM-dd, empty while the books are open
    QString m_closedText;  // "The books are closed up to DATE."
};
