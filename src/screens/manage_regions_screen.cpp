/*
 * Sets up the regions screen as a CodeListScreen. regionsSpec fills a CodeListKind with the
 * regions list, the object name and every title, label and message, and the constructor passes
 * that spec to the base class.
 */
#include "screens/manage_regions_screen.h"

// Static so the constructor can call it in the initializer list, before the base class exists.
CodeListKind ManageRegionsScreen::regionsSpec() {
    return {
        .list = books::CodeList::Regions,
        .objectName = "manageRegionsScreen",
        .title = QStringLiteral("Edit Regions"),
        .nameHeader = QStringLiteral("Region Name"),
        .nameFlex = 3,
        .emptyText = QStringLiteral("No regions yet."),
        .addTitle = QStringLiteral("Add Region"),
        .editTitle = QStringLiteral("Edit Region"),
        .codeLabel = QStringLiteral("Region Code (e.g. R01)"),
        .codeMaxLength = 0,
        .nameLabel = QStringLiteral("Region Name *"),
        .deleteTitle = QStringLiteral("Delete Region"),
        .noun = QStringLiteral("region"),
    };
}

ManageRegionsScreen::ManageRegionsScreen(ScreenContext ctx, QWidget* parent)
    : CodeListScreen(ctx, regionsSpec(), parent) {}
