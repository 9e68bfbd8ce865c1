#include "screens/manage_regions_screen.h"

#include "database/rows.h"
#include "database/sql.h"

CodeListKind ManageRegionsScreen::regionsSpec() {
    return {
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
        .inUseText = QStringLiteral("Cannot delete — donors still belong to this region."),
        .duplicateText =
            [](const QString& code) {
                return QStringLiteral("Region code %1 already exists.").arg(code);
            },
        .noun = QStringLiteral("region"),
        .load =
            [](Sql& sql) {
                std::vector<CodeEntry> entries;
                for (Region& r : sql.select<Region>(QStringLiteral("ORDER BY region_code ASC")))
                    entries.push_back({r.id, r.regionCode, r.regionName});
                return entries;
            },
        .insert =
            [](Sql& sql, const CodeEntry& e) {
                sql.insert(RegionsCompanion::insert(e.id, e.name, e.code));
            },
        .rename =
            [](Sql& sql, const QString& id, const QString& name) {
                sql.update(RegionsCompanion{.regionName = name}, QStringLiteral("id = ?"), {id});
            },
        .remove =
            [](Sql& sql, const QString& id) {
                sql.deleteWhere<Region>(QStringLiteral("id = ?"), {id});
            },
    };
}

ManageRegionsScreen::ManageRegionsScreen(ScreenContext ctx, QWidget* parent)
    : CodeListScreen(ctx, regionsSpec(), parent) {}
