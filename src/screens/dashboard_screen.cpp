#include "screens/dashboard_screen.h"

#include "providers/app_scope.h"
#include "screens/data_management_screen.h"
#include "screens/db_mode_bar.h"
#include "widgets/app_bar.h"
#include "widgets/page_navigator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

DashboardScreen::DashboardScreen(AppScope& scope, PageNavigator& navigator, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_navigator(navigator)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_appBar = new AppBar(scope.settings().orgName, false, this);
    ScreenContext ctx{scope, navigator};
    connect(m_appBar->addTextAction(QStringLiteral("Home"), QStringLiteral("navHome")), &QPushButton::clicked, this,
            [this] { refreshDatabaseState(); });
    connect(m_appBar->addTextAction(QStringLiteral("Data"), QStringLiteral("navData")), &QPushButton::clicked, this,
            [this, ctx] { openFromAppBar(new DataManagementScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Reports"), QStringLiteral("navReports")), &QPushButton::clicked,
            this, [this, ctx] { openFromAppBar(createReportsScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Settings"), QStringLiteral("navSettings")), &QPushButton::clicked,
            this, [this, ctx] { openFromAppBar(createSettingsScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Global Settings"), QStringLiteral("navGlobalSettings")),
            &QPushButton::clicked, this, [this, ctx] { openFromAppBar(createGlobalSettingsScreen(ctx)); });
    col->addWidget(m_appBar);

    auto* bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    col->addWidget(bodyWidget, 1);

    m_modeBar = new DbModeBar(scope, bodyWidget);
    m_body->addWidget(m_modeBar);

    // Accounting period bar and balance bar go here, between the mode bar and the scroll area.

    m_scroll = new QScrollArea(bodyWidget);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* scrollContent = new QWidget;
    m_scrollBody = new QVBoxLayout(scrollContent);
    m_scrollBody->setContentsMargins(16, 16, 16, 16);
    m_scrollBody->setSpacing(24);
    // Entry form, then the voucher table, go into m_scrollBody.
    m_scrollBody->addStretch(1);
    m_scroll->setWidget(scrollContent);
    m_body->addWidget(m_scroll, 1);

    connect(&scope.globalSettings(), &GlobalSettingsNotifier::changed, this, &DashboardScreen::applySettings);

    // The first reload runs right after the first frame.
    QTimer::singleShot(0, this, [this] { refreshDatabaseState(); });
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::applySettings(const GlobalSettings& settings) { m_appBar->setTitle(settings.orgName); }

QCoro::Task<> DashboardScreen::openFromAppBar(QWidget* page)
{
    QPointer<DashboardScreen> self(this);
    co_await m_navigator.push(page);
    if (self)
        refreshDatabaseState();
}

QCoro::Task<> DashboardScreen::refreshDatabaseState() { co_return; }
