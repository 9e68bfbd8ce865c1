#include "screens/quenvale_app.h"

#include "desktop/desktop_seams.h"
#include "providers/app_scope.h"
#include "screens/dashboard_screen.h"
#include "widgets/dialogs.h"
#include "widgets/page_navigator.h"
#include "widgets/theme.h"

#include <QScreen>
#include <QStackedWidget>

QuenvaleApp::QuenvaleApp(AppScope& scope, QWidget* parent)
    : QMainWindow(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("quenvaleApp"));
    setWindowTitle(QStringLiteral("Quenvale"));
    // English (United States) only: month names, calendars and number input follow it.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("pageStack"));
    setCentralWidget(stack);
    m_navigator = new PageNavigator(stack, this);
    m_seams = std::make_unique<DesktopSeams>(*m_navigator, scope.preferences());
    m_dashboard = new DashboardScreen(scope, *m_navigator, stack);
    stack->addWidget(m_dashboard);
    // The smallest window at which every page still shows all of its controls and texts.
    setMinimumSize(kMinimumSize);
    resize(kPreferredSize);

    // The Actual database could not be opened: say so once, naming the file and the reason.
    connect(&scope, &AppScope::databaseOpenFailed, this, [this](const QString& path, const QString& reason) {
        ResultOptions o;
        o.title = QStringLiteral("Cannot open the database");
        o.message = QStringLiteral("The database file could not be opened:\n%1\n\nReason: %2\n\nThe file has not "
                                   "been changed. Entries and reports in Actual mode will fail until the problem "
                                   "is solved and Quenvale is started again; Sample mode still works.")
                        .arg(path.isEmpty() ? QStringLiteral("quenvale.db") : path, reason);
        o.color = theme::expenseRed;
        o.icon = QStringLiteral("✖");
        resultDialog(this, o);
    });
}

QuenvaleApp::~QuenvaleApp() = default;

QuenvaleApp::Fit QuenvaleApp::fitFor(const QSize& available)
{
    if (!available.isValid() || available.isEmpty())
        return {kPreferredSize, kMinimumSize};
    // Room for the title bar and the borders the window manager adds round the window.
    const QSize room = (available - kFrame).expandedTo(QSize(320, 240));
    return {kPreferredSize.boundedTo(room), kMinimumSize.boundedTo(room)};
}

void QuenvaleApp::fitToScreen()
{
    const QScreen* s = screen();
    const Fit fit = fitFor(s ? s->availableGeometry().size() : QSize());
    setMinimumSize(fit.minimum);
    resize(fit.size);
    if (s) {
        // Placed inside the free area, so no edge hides under a panel.
        QRect frame(QPoint(), fit.size + kFrame);
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}
