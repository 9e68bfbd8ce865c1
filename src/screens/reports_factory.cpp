#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

QWidget* createReportsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Reports")); }
