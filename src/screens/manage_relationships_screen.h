#pragma once

#include "screens/code_list_screen.h"

// "Edit Relationships": the relationships by code (at most two characters); family members refer
// to a relationship by its code.
class ManageRelationshipsScreen : public CodeListScreen {
    Q_OBJECT
public:
    explicit ManageRelationshipsScreen(ScreenContext ctx, QWidget* parent = nullptr);
    static CodeListKind relationshipsSpec();
};
