#pragma once

#include <QMainWindow>
#include <QSize>
#include <memory>

class AppScope;
class DashboardScreen;
class DesktopSeams;
class PageNavigator;

// The app root: one window titled "Quenvale" whose page stack starts with the home screen. It
// puts the desktop's dialogs and report preview in place for every page (DesktopSeams).
class QuenvaleApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{1024, 680};
    static constexpr QSize kPreferredSize{1200, 820};
    // What a window manager's title bar and borders may take round the window.
    static constexpr QSize kFrame{16, 48};

    explicit QuenvaleApp(AppScope& scope, QWidget* parent = nullptr);
    ~QuenvaleApp() override;

    DashboardScreen* dashboard() const { return m_dashboard; }
    PageNavigator& navigator() const { return *m_navigator; }

    // The first window's size and smallest size on a screen whose free area (without panels and
    // docks) is `available`: 1200 by 820 and 1024 by 680 where they fit, never more than the
    // free area with room for the window's frame.
    struct Fit {
        QSize size;
        QSize minimum;
    };
    static Fit fitFor(const QSize& available);
    // Sizes the window to fit the free area of its screen, before it is first shown.
    void fitToScreen();

private:
    AppScope& m_scope;
    PageNavigator* m_navigator;
    DashboardScreen* m_dashboard;
    std::unique_ptr<DesktopSeams> m_seams;
};
