#include "screens/qt_file_dialogs.h"
#include "screens/screen_factory.h"
#include "screens/settings_screen.h"

QWidget* createSettingsScreen(ScreenContext ctx)
{
    QtFileDialogs::installIfNone();
    return new SettingsScreen(ctx);
}
