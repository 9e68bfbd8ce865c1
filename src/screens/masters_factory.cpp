#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

QWidget* createGlobalSettingsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Global Settings")); }
QWidget* createManageRegionsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Regions")); }
QWidget* createManageAccountHeadsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Account Heads")); }
QWidget* createManageRelationshipsScreen(ScreenContext ctx) { return new EmptyPage(ctx.navigator, QStringLiteral("Relationships")); }
