#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

QWidget* createSettingsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Settings")); }
