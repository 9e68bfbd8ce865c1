/*
 * Builds and runs the About box. AboutPaths::of gathers the locations of the database, the
 * preferences and the safety copies. showAboutDialog lays out the version and licence text, then
 * one row per path with a read-only field and an Open Folder button, and finally awaits runDialog.
 * A path that cannot be found stays empty; its row shows placeholder text and a disabled button.
 */
#include "screens/about_dialog.h"

#include "database/errors.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "services/safety_copy.h"
#include "widgets/dialogs.h"
#include "widgets/open_folder.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AboutPaths AboutPaths::of(AppScope& scope)
{
    AboutPaths paths;
    // If the database path throws, both books and safetyCopies stay empty, because the copy folder
    // is derived from the database path.
    try {
        paths.books = AppScope::actualDatabasePath();
        paths.safetyCopies = SafetyCopy::folderFor(paths.books);
    } catch (const DatabaseError&) {
        // No documents folder: nothing to point at.
    }
    // This runs outside the try, so the settings location is filled in even when the database path
    // is unknown.
    paths.settings = scope.preferences().location();
    return paths;
}

namespace {

// One "what: path [Open Folder]" row. The path is a read-only field, so it can be selected and
// copied; the button opens the folder that holds it (or the folder itself).
void addPathRow(QDialog* dialog, QGridLayout* grid, int row, const QString& what, const QString& path,
                bool isFolder, const QString& name)
{
    auto* label = new QLabel(what, dialog);
    // The placeholder text is shown instead of an empty field, so the row never looks blank.
    auto* field = new QLineEdit(path.isEmpty() ? QStringLiteral("Not kept on disk") : path, dialog);
    field->setObjectName(name + QStringLiteral("Path"));
    field->setReadOnly(true);
    // Placing the cursor at 0 makes a long path show its beginning rather than its end.
    field->setCursorPosition(0);
    field->setMinimumWidth(420);
    label->setBuddy(field);
    auto* open = new QPushButton(QStringLiteral("Open Folder"), dialog);
    open->setObjectName(name + QStringLiteral("Open"));
    open->setEnabled(!path.isEmpty());
    // For a file, the button opens the folder that holds it. The safety-copy row passes a folder,
    // so that folder is opened as it is.
    const QString folder = isFolder ? path : QFileInfo(path).absolutePath();
    open->setAccessibleName(QStringLiteral("Open Folder of ") + what);
    // Using the dialog as context ties the connection to the dialog's lifetime. The folder is
    // captured by value.
    QObject::connect(open, &QPushButton::clicked, dialog,
                     [dialog, folder] { openFolderOrSay(dialog, folder); });
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(open, row, 2);
}

} // namespace

QCoro::Task<> showAboutDialog(QWidget* parent, AppScope& scope)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(about_names::dialog);
    dialog->setWindowTitle(QStringLiteral("About Quenvale"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    addDialogTitle(dialog, column, QStringLiteral("About Quenvale"));

    auto* intro = new QLabel(
        QStringLiteral("Version %1\n\nAn account book for small charities. Quenvale is free software: you "
                       "can redistribute it and/or modify it under the terms of the GNU General Public "
                       "License, version 3 or (at your option) any later version. It comes with no "
                       "warranty.")
            .arg(QApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0.0")
                                                              : QApplication::applicationVersion()),
        dialog);
    intro->setObjectName(QStringLiteral("aboutText"));
    intro->setWordWrap(true);
    intro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(intro);

    const AboutPaths paths = AboutPaths::of(scope);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // The names passed here become object names such as "booksPath" and "booksOpen".
    addPathRow(dialog, grid, 0, QStringLiteral("The books"), paths.books, false, QStringLiteral("books"));
    addPathRow(dialog, grid, 1, QStringLiteral("Display settings"), paths.settings, false,
               QStringLiteral("settings"));
    addPathRow(dialog, grid, 2, QStringLiteral("Safety copies"), paths.safetyCopies, true,
               QStringLiteral("copies"));
    column->addLayout(grid);

    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(about_names::closeButton);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    addButtonRow(column, {close});

    co_await runDialog(dialog);
}
