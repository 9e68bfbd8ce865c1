/*
 * Tests the save and open dialog plumbing. DialogFolders picks a start folder for each file kind
 * and remembers it in a preferences store. QtFileDialogs::prepare builds a Qt dialog from that
 * folder and a suggested name. savePdfAs and openSavedPdf route a finished PDF through whichever
 * FileDialogs is current and report the outcome as snack bars. FreshAccount points the
 * documents-folder finder at a temporary home and clears it on destruction, so each test builds
 * one before touching DialogFolders. The PDF test installs a scripted dialog and a fake opener for
 * each case and resets both when the case ends.
 */
#include "desktop/qt_file_dialogs.h"
#include "platform/desktop_opener.h"
#include "platform/dialog_folders.h"
#include "platform/documents_folder.h"
#include "platform/file_dialogs.h"
#include "platform/preferences_store.h"
#include "platform/share_or_save.h"
#include "support/test_support.h"
#include "widgets/pdf_saving.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A home folder without a Documents folder yet, as on a fresh account.
struct FreshAccount {
    // The body runs after home is constructed, so documents() already names a path inside the
    // temporary directory; the lambda captures that path by value.
    FreshAccount()
    {
        DocumentsFolder::setFinder([d = documents()] { return std::optional<QString>(d); });
    }
    // Clearing the finder keeps later tests from reaching a path under a temporary directory that
    // goes away with this object.
    ~FreshAccount() { DocumentsFolder::setFinder({}); }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }
    QTemporaryDir home;
    MemoryPreferencesStore prefs;
};

TEST(DialogFolders, StartInTheDocumentsFolderUntilAFolderWasUsedForTheKind)
{
    FreshAccount account;
    DialogFolders folders(account.prefs);
    // The folder must be absent here, so the next checks prove that startFolder creates it.
    ASSERT_FALSE(QFileInfo::exists(account.documents()));

    // The first dialog of each kind starts in the documents folder, made for it.
    EXPECT_EQ(folders.startFolder(QStringLiteral("xlsx")), account.documents());
    EXPECT_TRUE(QFileInfo(account.documents()).isDir());
    EXPECT_EQ(folders.startFolder(QStringLiteral("pdf")), account.documents());

    // A PDF saved elsewhere moves the PDF dialogs there, and only those.
    const QString reports = account.home.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(reports));
    // remember is given a file path, and the test expects the folder containing that file to
    // become the start folder.
    folders.remember(QStringLiteral("pdf"), reports + QStringLiteral("/Summary_Alpha_20260415.pdf"));
    EXPECT_EQ(folders.startFolder(QStringLiteral("pdf")), reports);
    EXPECT_EQ(folders.startFolder(QStringLiteral("xlsx")), account.documents());

    // Kept in a group of its own, so a later run starts there too.
    EXPECT_EQ(account.prefs.values.at(QStringLiteral("file_dialogs/pdf_folder")), reports);
    // A new DialogFolders over the same store finds the folder, as a later run would.
    EXPECT_EQ(DialogFolders(account.prefs).startFolder(QStringLiteral("pdf")), reports);
    // Every key written must sit under file_dialogs/, so the dialogs share no keys with other
    // settings.
    for (const auto& [key, value] : account.prefs.values)
        EXPECT_TRUE(key.startsWith(QLatin1String("file_dialogs/"))) << key.toStdString();

    // A remembered folder that is gone falls back to the documents folder.
    ASSERT_TRUE(QDir(reports).removeRecursively());
    // This is the same object that remembered reports, so the check for a missing folder happens
    // on each call, not only when the store is read.
    EXPECT_EQ(folders.startFolder(QStringLiteral("pdf")), account.documents());
}

TEST(QtFileDialogs, SaveSuggestsTheNameAloneAndOpenSuggestsNothing)
{
    FreshAccount account;
    const QString folder = DialogFolders(account.prefs).startFolder(QStringLiteral("xlsx"));
    struct Case {
        const char* name;
        QFileDialog::AcceptMode mode;
        QString suggested;
        QString expectedName;
    };
    const Case cases[] = {
        {"export", QFileDialog::AcceptSave, QStringLiteral("Quenvale_Backup_20260415_0930.xlsx"),
         QStringLiteral("Quenvale_Backup_20260415_0930.xlsx")},
        {"import", QFileDialog::AcceptOpen, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog has no parent, so unique_ptr deletes it at the end of each case.
        std::unique_ptr<QFileDialog> dlg(QtFileDialogs::prepare(nullptr, c.mode, QStringLiteral("Title"), folder,
                                                                c.suggested, QStringLiteral("xlsx")));
        EXPECT_EQ(QDir(dlg->directory()).absolutePath(), account.documents());
        // The assertion stops the case if the dialog has no name field of this object name.
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), c.expectedName);
        // Opened large enough to read its columns: at least 900 by 600 where the screen allows,
        // the details shown.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        // For a free area of 1280 by 690 this asks for at least 900 by 600; for 800 by 500 it asks
        // only for the area itself, and the checks below keep the dialog within it.
        EXPECT_GE(dlg->width(), std::min(900, room.width()));
        EXPECT_GE(dlg->height(), std::min(600, room.height()));
        EXPECT_LE(dlg->width(), room.width());
        EXPECT_LE(dlg->height(), room.height());
        EXPECT_EQ(dlg->viewMode(), QFileDialog::Detail);
    }
}

// The temporary file is shared with FinishedPdf, so it stays open as long as FinishedPdf holds it.
// The name is the one the save dialog is expected to suggest.
FinishedPdf somePdf()
{
    auto file = std::make_shared<QTemporaryFile>();
    EXPECT_TRUE(file->open());
    file->write("%PDF-1.4\n%%EOF\n");
    file->flush();
    return FinishedPdf(QStringLiteral("Summary_Alpha_20260415.pdf"), file, 1);
}

TEST(PdfSaving, SaysWhereThePdfWentAndWhenNoViewerOpensIt)
{
    struct Case {
        const char* name;
        bool cancelled;
        bool viewerStarts;
        int snacks;
    };
    // snacks counts messages: one saying where the file went, a second when the opener returns
    // false, and none when the dialog is cancelled.
    const Case cases[] = {
        {"viewer opens it", false, true, 1},
        {"no viewer", false, false, 2},
        {"dialog cancelled", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        ScriptedFileDialogs dialogs;
        FileDialogs::setCurrent(&dialogs);
        QStringList opened;
        DesktopOpener::setOpener([&](const QString& p) {
            opened << p;
            return c.viewerStarts;
        });
        QMainWindow window;
        window.show();
        const QString path = out.filePath(QStringLiteral("summary.pdf"));
        dialogs.answer(c.cancelled ? std::nullopt : std::optional<QString>(path));

        bool done = false;
        // The coroutine starts here without being awaited, and waitUntil runs events until it sets
        // the flag. host and flag are parameters rather than captures, so they are stored in the
        // coroutine frame and stay valid after the temporary lambda is gone.
        [](QWidget* host, bool& flag) -> QCoro::Task<> {
            const std::optional<QString> saved = co_await savePdfAs(host, somePdf());
            if (saved)
                openSavedPdf(host, *saved);
            flag = true;
        }(&window, done);
        ASSERT_TRUE(waitUntil([&] { return done; }));

        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].suggestedName, QStringLiteral("Summary_Alpha_20260415.pdf"));
        EXPECT_EQ(dialogs.requests()[0].extension, QStringLiteral("pdf"));
        const auto& history = SnackBarHost::forWidget(&window)->history();
        ASSERT_EQ(int(history.size()), c.snacks);
        EXPECT_EQ(QFile::exists(path), !c.cancelled);
        if (c.snacks >= 1) {
            EXPECT_EQ(history[0].text, QStringLiteral("Saved to ") + path);
            EXPECT_EQ(history[0].background, theme::successGreen);
            // The opener receives exactly the path that was saved.
            EXPECT_EQ(opened, QStringList{path});
        }
        if (c.snacks == 2) {
            EXPECT_EQ(history[1].text, QStringLiteral("The PDF was saved but no viewer could open it."));
        }
        // dialogs and the opener's captures die with this iteration, so both hooks are cleared
        // before the next case.
        FileDialogs::setCurrent(nullptr);
        DesktopOpener::setOpener({});
    }
}

} // namespace
