/*
 * Builds the Data Edit / View menu page: a centred column with the organisation's name, a
 * subtitle, one button per editing screen and a back button. Each menu button builds its screen
 * from the screen context when clicked and pushes it on the navigator; the back button closes this
 * page.
 */
#include "screens/data_management_screen.h"

#include "providers/app_scope.h"
#include "widgets/literal_text.h"
#include "widgets/page_navigator.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DataManagementScreen::DataManagementScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Data Edit / View"), parent)
{
    setObjectName(QStringLiteral("dataManagementScreen"));
    // The column has stretch 2 between two stretches of 1 and a width cap of 420, so on a wide
    // page it keeps 420 pixels and the stretches share the rest equally, keeping it centred.
    auto* outer = new QHBoxLayout(body());
    auto* column = new QWidget(body());
    column->setMaximumWidth(420);
    outer->addStretch(1);
    outer->addWidget(column, 2);
    outer->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(14);
    // The top stretch of 1 against the bottom stretch of 2 leaves a third of the spare height
    // above the content and two thirds below.
    col->addStretch(1);

    // The organisation's own name, following the settings while the menu is open.
    auto* banner = new QLabel(ctx.scope.settings().orgName, column);
    banner->setObjectName(QStringLiteral("banner"));
    // Plain text, so a name with tag-like characters shows exactly as typed.
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setAlignment(Qt::AlignCenter);
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed and the lambda never touches a deleted label.
    connect(&ctx.scope.globalSettings(), &GlobalSettingsNotifier::changed, banner,
            [banner, &scope = ctx.scope] { banner->setText(scope.settings().orgName); });
    banner->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: bold;").arg(theme::primary.name()));
    col->addWidget(banner);
    auto* subtitle = new QLabel(QStringLiteral("Data Edit / View"), column);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: grey; font-size: 15px;"));
    col->addWidget(subtitle);
    col->addSpacing(12);

    struct Item {
        const char* text;
        const char* name;
        QWidget* (*make)(ScreenContext);
    };
    // Each entry gives the button's caption, its object name and the factory that builds its
    // screen. The factory runs only on a click, so every click builds a new page.
    const Item items[] = {
        {"Edit Region", "menuRegions", createManageRegionsScreen},
        {"Edit Account Heads", "menuAccountHeads", createManageAccountHeadsScreen},
        {"View / Delete Income & Expense", "menuTransactions", createViewTransactionsScreen},
        {"Edit Donor Records", "menuDonors", createManageDonorsScreen},
        {"Edit Relationship", "menuRelationships", createManageRelationshipsScreen},
    };
    for (const Item& item : items) {
        auto* b = new QPushButton(literalText(QString::fromUtf8(item.text)), column);
        b->setObjectName(QString::fromLatin1(item.name));
        b->setMinimumHeight(44);
        b->setStyleSheet(theme::filledButtonStyle(theme::primary));
        // The context is copied into the lambda, so it outlives the constructor's parameter. The
        // task `open` returns is not awaited, and the click handler does not wait for the pushed
        // page.
        connect(b, &QPushButton::clicked, this, [this, ctx, make = item.make] { open(make(ctx)); });
        col->addWidget(b);
    }
    auto* back = new QPushButton(QStringLiteral("← Back to Home"), column);
    back->setObjectName(QStringLiteral("backToHome"));
    back->setAccessibleName(QStringLiteral("Back to Home"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::primary.name()));
    connect(back, &QPushButton::clicked, this, &ScreenPage::close);
    col->addWidget(back);
    col->addStretch(2);
}

// Nothing follows the await, so the task ends when the navigator's push task does.
QCoro::Task<> DataManagementScreen::open(QWidget* page)
{
    // Returning here does nothing; the home screen reloads when this menu closes.
    co_await navigator().push(page);
}
