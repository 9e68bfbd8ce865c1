#pragma once

#include "screens/screen_factory.h"

#include <QCoroTask>
#include <QWidget>

class AppBar;
class DbModeBar;
class QScrollArea;
class QVBoxLayout;
struct GlobalSettings;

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

    // Reloads the heads, the period's vouchers and the totals from the current database.
    QCoro::Task<> refreshDatabaseState();

private:
    // Opens a page from the app bar and reloads once it is closed, however it was closed.
    QCoro::Task<> openFromAppBar(QWidget* page);
    void applySettings(const GlobalSettings& settings);

    AppScope& m_scope;
    PageNavigator& m_navigator;
    AppBar* m_appBar;
    DbModeBar* m_modeBar;
    QVBoxLayout* m_body;        // mode bar, period bar, balance bar, scroll area
    QScrollArea* m_scroll;
    QVBoxLayout* m_scrollBody;  // entry form, gap of 24, voucher table
};
