#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

QWidget* createViewTransactionsScreen(ScreenContext ctx)
{
    return new EmptyPage(ctx.navigator, QStringLiteral("View / Edit / Delete Transactions"));
}
QWidget* createManageDonorsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Donor Records")); }
