/*
 * Creates the Settings page from a screen context and returns it as a plain widget.
 */
#include "screens/screen_factory.h"
#include "screens/settings_screen.h"

QWidget* createSettingsScreen(ScreenContext ctx)
{
    return new SettingsScreen(ctx);
}
