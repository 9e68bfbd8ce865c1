#include "screens/desktop_share_or_save.h"
#include "screens/reports_screen.h"
#include "screens/screen_factory.h"

QWidget* createReportsScreen(ScreenContext ctx) {
    DesktopShareOrSave::installIfNone();
    return new ReportsScreen(ctx.scope, ctx.navigator);
}
