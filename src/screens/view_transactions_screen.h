#pragma once

#include "screens/screen_factory.h"
#include "screens/transactions_table_model.h"
#include "services/shared_ledger.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class RowMenu;
namespace register_table {
class Delegate;
}

// The transactions browser: the vouchers of the accounting period, narrowed by a text search and
// a date search on every keystroke, with an edit dialog for the fields that may be corrected and
// a confirmed delete. Type, head and amount cannot be changed here.
class ViewTransactionsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ViewTransactionsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    // Reads the period's vouchers, heads and donors from the current database, then applies the
    // searches. A failed read keeps the rows shown before.
    QCoro::Task<> load();
    // Recomputes the shown rows from the loaded ones and the two search texts.
    void applyFilter();

    QCoro::Task<> editTransaction(int row);
    QCoro::Task<> deleteTransaction(int row);

    TransactionsTableModel* model() const { return m_model; }
    // The rows and search texts of the last load.
    std::shared_ptr<const TransactionsBrowserData> browserData() const { return m_data; }
    QTableView* view() const { return m_view; }
    // The actions a right-click on a line offers; more may be listed.
    RowMenu* rowMenu() const { return m_rowMenu; }

signals:
    // A load has finished and its rows are shown (also when it failed and nothing changed).
    void loaded();

private:
    void updatePeriodLine();

    AppScope& m_scope;
    QPointer<SharedLedger> m_shared; // the home screen's; none when opened on its own
    std::shared_ptr<const TransactionsBrowserData> m_data;
    QLabel* m_periodLine;
    QLineEdit* m_search;
    QLineEdit* m_dateSearch;
    QLabel* m_count;
    QTableView* m_view;
    QLabel* m_emptyText;
    TransactionsTableModel* m_model;
    RowMenu* m_rowMenu;
};
