/*
 * Starts the program: any command-line argument hands the run to the command-line tool with no
 * window. Otherwise it sets the application's identity, icon, locale, theme and keyboard habits,
 * then builds the preferences-backed scope and the main window. It connects the automatic copies
 * to that scope, runs the event loop, and waits for the closing copy before exiting.
 */
#include "cli/cli.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "screens/quenvale_app.h"
#include "services/automatic_copies.h"
#include "widgets/keyboard_habits.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"
#include "widgets/wait_notice.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    if (argc > 1)
        return cli::run(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenvale"));
    QApplication::setOrganizationName(QStringLiteral("Quenvale"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // Matches the window to its launcher, and gives it the launcher's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quenvale.Quenvale"));
    QIcon icon;
    for (const char* size : {"48x48", "128x128", "256x256"})
        icon.addFile(QStringLiteral(":/icons/%1/apps/org.quenvale.Quenvale.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    // A fixed default locale keeps QLocale-based formatting the same whatever the system's locale
    // is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    theme::apply(app);
    installKeyboardHabits(app);

    AppScope scope(std::make_shared<QSettingsPreferencesStore>());
    QuenvaleApp window(scope);

    AutomaticCopies copies;
    copies.follow(scope);
    QObject::connect(&copies, &AutomaticCopies::copyFailed, &window,
                     [&window](const QString& message) { showSnack(&window, message); });

    window.fitToScreen();
    window.show();
    const int status = app.exec();
    // exec() has already returned here; its status is kept and returned only after the closing
    // copy has been waited for.
    waitWithNotice(copies.takeOnClose(), QStringLiteral("Saving a backup copy…"));
    return status;
}
