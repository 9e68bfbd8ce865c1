#pragma once

#include "providers/global_settings.h"
#include "services/period_ledger.h"
#include "widgets/flat_table_model.h"

#include <QFrame>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

class QLabel;

// Lets go of a ledger on a pool thread: freeing 100,000 rows takes longer than a frame.
void releaseOffUiThread(std::shared_ptr<const PeriodLedger> ledger);

// The period's vouchers as table rows: one row per voucher in load order, six columns.
class VoucherTableModel : public FlatTableModel<VoucherTableModel> {
    Q_OBJECT
public:
    enum Column { Type, Date, Voucher, Head, Description, Amount, ColumnCount };
    enum Role { IsIncomeRole = Qt::UserRole + 1, BadgeColorRole };

    explicit VoucherTableModel(QObject* parent = nullptr);

    // Replaces every row at once (a model reset).
    void setLedger(std::shared_ptr<const PeriodLedger> ledger);
    // Amounts follow the display settings at once; rows change only with setLedger.
    void setSettings(const GlobalSettings& settings);
    // Relative widths of the columns: head 2, description 3, the others 1.
    static int columnWeight(int column);

    int rows() const { return m_ledger ? int(m_ledger->size()) : 0; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const PeriodLedger> m_ledger;
    GlobalSettings m_settings;
};

// Paints the type badge, the coloured amounts and the description cut after two lines.
class VoucherTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A table that never scrolls by itself: it is as tall as all its rows and lives inside the page's
// scroll area. Rows have one fixed height, so a long period costs no more to lay out than a short
// one.
class VoucherTableView : public QTableView {
    Q_OBJECT
public:
    explicit VoucherTableView(QWidget* parent = nullptr);
    int rowHeight() const { return m_rowHeight; }
    // Makes the view exactly as tall as its header and rows.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyColumnWidths();
    int m_rowHeight;
};

// The card that holds the header strip and the lines, or "No transactions yet." when there are
// none.
class VoucherTable : public QFrame {
    Q_OBJECT
public:
    VoucherTable(const QColor& headerColor, QWidget* parent = nullptr);
    void setLedger(std::shared_ptr<const PeriodLedger> ledger);
    void setSettings(const GlobalSettings& settings);
    VoucherTableModel* model() const { return m_model; }
    VoucherTableView* view() const { return m_view; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    VoucherTableModel* m_model;
    VoucherTableView* m_view;
    QLabel* m_empty;
};
