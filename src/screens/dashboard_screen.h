#pragma once

#include "screens/screen_factory.h"
#include "services/period_totals.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class SharedLedger;
class AccountingPeriodBar;
class AppBar;
class BalanceBar;
class DbModeBar;
class HomeEntryForm;
class QScrollArea;
class QVBoxLayout;
class RowMenu;
class VoucherTable;
struct GlobalSettings;
class PeriodLedger;

// The home screen: the root page, alive for the whole run. App bar with the organisation name and
// the five navigation buttons; below it the mode bar, the accounting period bar, the balance bar,
// and a scrolling area with the voucher entry form above the table of the period's vouchers.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    DashboardScreen(AppScope& scope, PageNavigator& navigator, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    AppBar* appBar() const { return m_appBar; }
    DbModeBar* modeBar() const { return m_modeBar; }
    AccountingPeriodBar* periodBar() const { return m_periodBar; }
    BalanceBar* balanceBar() const { return m_balanceBar; }
    HomeEntryForm* entryForm() const { return m_form; }
    VoucherTable* voucherTable() const { return m_table; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The actions a right-click on a voucher of the list offers; more may be listed.
    RowMenu* rowMenu() const { return m_rowMenu; }

    // What the last completed reload found: heads, the period's vouchers and the totals.
    const PeriodLedger& ledger() const { return *m_ledger; }
    // The period's sums the balance bar shows, read by SQL aggregate with the ledger.
    const PeriodTotals& totals() const { return m_totals; }

    // Reloads the heads, the period's vouchers and the totals from the current database, off the
    // UI thread, and shows them in one step. A failed reload leaves everything as it was; of
    // overlapping reloads, the one started last wins.
    QCoro::Task<> refreshDatabaseState();

signals:
    // A reload finished and its result is shown.
    void reloaded();

private:
    // Opens a page from the app bar and reloads once it is closed, however it was closed.
    QCoro::Task<> openFromAppBar(QWidget* page);
    // Opens the voucher `id` in the entry form for correction, over whatever page is open.
    void correctVoucher(const QString& id);
    QCoro::Task<> onPeriodChanged(QDateTime start, QDateTime end);
    void applySettings(const GlobalSettings& settings);
    void showLedger(std::shared_ptr<const PeriodLedger> ledger);
    QString formatCurrency(double amount) const;

    AppScope& m_scope;
    PageNavigator& m_navigator;
    AppBar* m_appBar;
    DbModeBar* m_modeBar;
    AccountingPeriodBar* m_periodBar;
    BalanceBar* m_balanceBar;
    HomeEntryForm* m_form;
    VoucherTable* m_table;
    RowMenu* m_rowMenu;
    QVBoxLayout* m_body; // mode bar, period bar, balance bar, scroll area
    QScrollArea* m_scroll;
    QVBoxLayout* m_scrollBody; // entry form, gap of 24, voucher table

    std::shared_ptr<const PeriodLedger> m_ledger;
    PeriodTotals m_totals; // the balance bar's, by aggregate
    SharedLedger* m_shared; // the ledger last loaded, for the browser
    quint64 m_reloadsStarted = 0;
    quint64 m_reloadShown = 0;
};
