#pragma once

#include <QCoroTask>
#include <QString>

class AppScope;
class QWidget;

// Where this installation keeps its files, as the About box shows them.
struct AboutPaths {
    QString books;       // the Actual database; empty when there is no documents folder
    QString settings;    // the preferences file; empty when they are kept in memory
    QString safetyCopies; // the copies of the books beside the database

    static AboutPaths of(AppScope& scope);
};

// "About Quenvale": the version, the licence, and where the books, the display settings and the
// safety copies are kept, each path selectable with a button that opens its folder.
QCoro::Task<> showAboutDialog(QWidget* parent, AppScope& scope);

namespace about_names {
inline constexpr const char* dialog = "aboutDialog";
inline constexpr const char* closeButton = "aboutCloseButton";
} // namespace about_names
