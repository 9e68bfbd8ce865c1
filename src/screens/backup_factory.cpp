#include "providers/app_scope.h"
#include "screens/qt_file_dialogs.h"
#include "screens/screen_factory.h"
#include "screens/settings_screen.h"

QWidget* createSettingsScreen(ScreenContext ctx)
{
    QtFileDialogs::installIfNone(ctx.scope.preferences());
    return new SettingsScreen(ctx);
}
