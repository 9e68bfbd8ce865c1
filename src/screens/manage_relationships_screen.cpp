#include "screens/manage_relationships_screen.h"

#include "database/rows.h"
#include "database/sql.h"

CodeListKind ManageRelationshipsScreen::relationshipsSpec() {
    return {
        .objectName = "manageRelationshipsScreen",
        .title = QStringLiteral("Edit Relationships"),
        .nameHeader = QStringLiteral("Relation"),
        .nameFlex = 4,
        .emptyText = QStringLiteral("No relationships yet."),
        .addTitle = QStringLiteral("Add Relationship"),
        .editTitle = QStringLiteral("Edit Relationship"),
        .codeLabel = QStringLiteral("Relation Code (2 letters, e.g. WI)"),
        .codeMaxLength = 2,
        .nameLabel = QStringLiteral("Relation Label *"),
        .deleteTitle = QStringLiteral("Delete Relationship"),
        .inUseText = QStringLiteral("Cannot delete — family members still have this relationship."),
        .duplicateText =
            [](const QString& code) {
                return QStringLiteral("Relation code %1 already exists.").arg(code);
            },
        .noun = QStringLiteral("relationship"),
        .load =
            [](Sql& sql) {
                std::vector<CodeEntry> entries;
                for (Relationship& r :
                     sql.select<Relationship>(QStringLiteral("ORDER BY relation_code ASC")))
                    entries.push_back({r.id, r.relationCode, r.relation});
                return entries;
            },
        .insert =
            [](Sql& sql, const CodeEntry& e) {
                sql.insert(RelationshipsCompanion::insert(e.id, e.code, e.name));
            },
        .rename =
            [](Sql& sql, const QString& id, const QString& name) {
                sql.update(RelationshipsCompanion{.relation = name}, QStringLiteral("id = ?"),
                           {id});
            },
        .remove =
            [](Sql& sql, const QString& id) {
                sql.deleteWhere<Relationship>(QStringLiteral("id = ?"), {id});
            },
    };
}

ManageRelationshipsScreen::ManageRelationshipsScreen(ScreenContext ctx, QWidget* parent)
    : CodeListScreen(ctx, relationshipsSpec(), parent) {}
