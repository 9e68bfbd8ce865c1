#include "providers/app_scope.h"
#include "screens/desktop_share_or_save.h"
#include "screens/qt_file_dialogs.h"
#include "screens/qt_print_dialog.h"
#include "screens/reports_screen.h"
#include "screens/screen_factory.h"

QWidget* createReportsScreen(ScreenContext ctx)
{
    DesktopShareOrSave::installIfNone(ctx.navigator);
    QtFileDialogs::installIfNone(ctx.scope.preferences());
    QtPrintDialog::installIfNone();
    return new ReportsScreen(ctx.scope, ctx.navigator);
}
