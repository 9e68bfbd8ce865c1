/*
 * Each function builds one masters screen from the given context and returns it as a QWidget with
 * no parent, so the caller owns it. Callers of these functions need none of the screens' headers.
 */
#include "screens/global_settings_screen.h"
#include "screens/manage_account_heads_screen.h"
#include "screens/manage_regions_screen.h"
#include "screens/manage_relationships_screen.h"
#include "screens/screen_factory.h"

QWidget* createGlobalSettingsScreen(ScreenContext ctx) {
    return new GlobalSettingsScreen(ctx);
}
QWidget* createManageRegionsScreen(ScreenContext ctx) {
    return new ManageRegionsScreen(ctx);
}
QWidget* createManageAccountHeadsScreen(ScreenContext ctx) {
    return new ManageAccountHeadsScreen(ctx);
}
QWidget* createManageRelationshipsScreen(ScreenContext ctx) {
    return new ManageRelationshipsScreen(ctx);
}
