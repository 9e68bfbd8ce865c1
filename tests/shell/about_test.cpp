/*
 * Opens the About dialog from the dashboard of a full app window and checks three things: its
 * read-only fields show the database file and the backup folder under a temporary documents
 * folder, plus the preferences file; its text carries the version and licence; each Open button
 * hands the matching folder to the desktop opener. The documents finder and the opener are
 * replaced first, so no real folder is read or launched.
 */
#include "platform/desktop_opener.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "screens/about_dialog.h"
#include "screens/dashboard_screen.h"
#include "support/test_support.h"
#include "screens/quenvale_app.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The About box opened from the home screen's app bar, in a temporary home: a documents folder
// and a preferences folder of its own.
TEST(AboutDialog, ShowsTheRealPathsAndOpensTheirFolders)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    // The finder points the documents folder at the temporary one, so the books and copies paths
    // fall under it.
    DocumentsFolder::setFinder([documents] { return std::optional<QString>(documents); });
    QStringList opened;
    // Records each path instead of launching anything, and reports success.
    DesktopOpener::setOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });

    AppScope scope(std::make_shared<QSettingsPreferencesStore>());
    QuenvaleApp app(scope);
    app.show();

    clickButton(app.dashboard(), "navAbout");
    QDialog* dialog = waitForDialog(about_names::dialog);
    ASSERT_NE(dialog, nullptr);

    // Gives an empty string for a missing field, so the comparisons below fail instead of
    // dereferencing null.
    const auto field = [dialog](const char* name) {
        auto* f = dialog->findChild<QLineEdit*>(QLatin1String(name));
        return f ? f->text() : QString();
    };
    EXPECT_EQ(field("booksPath"), QDir(documents).filePath(QStringLiteral("quenvale.db")));
    EXPECT_EQ(field("copiesPath"), QDir(documents).filePath(QStringLiteral("quenvale-backups")));
    // The tests run QStandardPaths in test mode, so this is the test's own preferences file.
    const QString settingsFile = QSettings(QStringLiteral("Quenvale"), QStringLiteral("Quenvale")).fileName();
    EXPECT_TRUE(settingsFile.endsWith(QStringLiteral("/Quenvale/Quenvale.conf")));
    EXPECT_EQ(field("settingsPath"), settingsFile);
    for (const char* name : {"booksPath", "copiesPath", "settingsPath"}) {
        auto* f = dialog->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_TRUE(f->isReadOnly()) << name;
    }
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("aboutText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("Version 1.0.0")));
    EXPECT_TRUE(text->text().contains(QStringLiteral("GNU General Public License, version 3")));

    clickButton(dialog, "booksOpen");
    clickButton(dialog, "copiesOpen");
    clickButton(dialog, "settingsOpen");
    // The settings button opens the folder holding the preferences file, not the file itself.
    EXPECT_EQ(opened, (QStringList{documents, QDir(documents).filePath(QStringLiteral("quenvale-backups")),
                                   QFileInfo(settingsFile).absolutePath()}));

    clickButton(dialog, about_names::closeButton);
    EXPECT_TRUE(waitUntil([] { return visibleDialog(about_names::dialog) == nullptr; }));
    // Clears the opener and finder installed above, so later tests do not inherit them.
    DesktopOpener::setOpener({});
    DocumentsFolder::setFinder({});
}

} // namespace
