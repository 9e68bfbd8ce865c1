/*
 * Builds the reports screen from the context's scope and navigator.
 */
#include "screens/reports_screen.h"
#include "screens/screen_factory.h"

QWidget* createReportsScreen(ScreenContext ctx)
{
    return new ReportsScreen(ctx.scope, ctx.navigator);
}
