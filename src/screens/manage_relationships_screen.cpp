/*
 * Sets up the relationships screen as a CodeListScreen. relationshipsSpec fills a CodeListKind
 * with the relationships list, its labels and messages, and a two-character code limit, and the
 * constructor passes that spec to the base class.
 */
#include "screens/manage_relationships_screen.h"

CodeListKind ManageRelationshipsScreen::relationshipsSpec() {
    return {
        .list = books::CodeList::Relationships,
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
        .noun = QStringLiteral("relationship"),
    };
}

ManageRelationshipsScreen::ManageRelationshipsScreen(ScreenContext ctx, QWidget* parent)
    : CodeListScreen(ctx, relationshipsSpec(), parent) {}
