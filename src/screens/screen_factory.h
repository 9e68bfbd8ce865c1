#pragma once

#include <QString>

class AppScope;
class PageNavigator;
class SharedLedger;
class QWidget;

// Everything a screen needs from the program: the shared state and the page stack.
struct ScreenContext {
    AppScope& scope;
    PageNavigator& navigator;
    // The period's ledger as the home screen last loaded it; none outside the home screen.
    SharedLedger* ledger = nullptr;
};

// The pages reached from the home screen and the Data Edit / View menu. Each is created when it is
// opened and deleted when it closes.
QWidget* createReportsScreen(ScreenContext ctx);
QWidget* createSettingsScreen(ScreenContext ctx);
QWidget* createGlobalSettingsScreen(ScreenContext ctx);
QWidget* createManageRegionsScreen(ScreenContext ctx);
QWidget* createManageAccountHeadsScreen(ScreenContext ctx);
QWidget* createViewTransactionsScreen(ScreenContext ctx);
QWidget* createManageDonorsScreen(ScreenContext ctx);
QWidget* createManageRelationshipsScreen(ScreenContext ctx);
// The edit log; with `recordId`, the entries of that one record (titled `label`).
QWidget* createHistoryScreen(ScreenContext ctx, const QString& recordId = {},
                             const QString& label = {});
