#pragma once

#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

#include <QCoroTask>

// The Data Edit / View menu: leads to the regions, account heads, transactions, donors and
// relationships screens. Holds no state.
class DataManagementScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit DataManagementScreen(ScreenContext ctx, QWidget* parent = nullptr);

private:
    QCoro::Task<> open(QWidget* page);
};
