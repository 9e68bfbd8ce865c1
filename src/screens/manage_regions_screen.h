#pragma once

#include "screens/code_list_screen.h"

// "Edit Regions": the regions by code; donors refer to a region by its code.
class ManageRegionsScreen : public CodeListScreen {
    Q_OBJECT
public:
    explicit ManageRegionsScreen(ScreenContext ctx, QWidget* parent = nullptr);
    static CodeListKind regionsSpec();
};
