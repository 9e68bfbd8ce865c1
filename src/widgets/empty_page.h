#pragma once

#include <QWidget>

class PageNavigator;
class AppBar;

// A page with an app bar (title and back arrow) and a body to fill. Screens derive from it.
class ScreenPage : public QWidget {
    Q_OBJECT
public:
    ScreenPage(PageNavigator& navigator, const QString& title, QWidget* parent = nullptr);
    AppBar* appBar() const { return m_appBar; }
    QWidget* body() const { return m_body; }
    PageNavigator& navigator() const { return m_navigator; }
    // Closes this page (as its back arrow does).
    void close();

private:
    PageNavigator& m_navigator;
    AppBar* m_appBar;
    QWidget* m_body;
};

// A titled page with nothing in it yet.
class EmptyPage : public ScreenPage {
    Q_OBJECT
public:
    EmptyPage(PageNavigator& navigator, const QString& title, QWidget* parent = nullptr);
};
