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

    explicit QuenvaleApp(AppScope& scope, QWidget* parent = nullptr);
    ~QuenvaleApp() override;

    DashboardScreen* dashboard() const { return m_dashboard; }
    PageNavigator& navigator() const { return *m_navigator; }

private:
    AppScope& m_scope;
    PageNavigator* m_navigator;
    DashboardScreen* m_dashboard;
    std::unique_ptr<DesktopSeams> m_seams;
};
