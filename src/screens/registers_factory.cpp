/*
 * Builds the transactions and donors screens from a ScreenContext; each is created on the heap
 * with no parent.
 */
#include "screens/manage_donors_screen.h"
#include "screens/screen_factory.h"
#include "screens/view_transactions_screen.h"

QWidget* createViewTransactionsScreen(ScreenContext ctx) { return new ViewTransactionsScreen(ctx); }

QWidget* createManageDonorsScreen(ScreenContext ctx) { return new ManageDonorsScreen(ctx); }
