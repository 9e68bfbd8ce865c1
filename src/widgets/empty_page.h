#pragma once

#include <QCoroTask>
#include <QMargins>
#include <QWidget>

class PageNavigator;
class QVBoxLayout;
class AppBar;

// A page with an app bar (title and back arrow) and a body to fill. Screens derive from it.
class ScreenPage : public QWidget {
    Q_OBJECT
public:
    ScreenPage(PageNavigator& navigator, const QString& title, QWidget* parent = nullptr);
    AppBar* appBar() const { return m_appBar; }
    QWidget* body() const { return m_body; }
    // The body's layout: a column with these margins, and this spacing between its items (the
    // style's when negative).
    QVBoxLayout* bodyColumn(const QMargins& margins = {}, int spacing = -1);
    PageNavigator& navigator() const { return m_navigator; }
    // Closes this page at once (after its own save, say).
    void close();
    // What the back arrow, Escape and Alt+Left do: close the page, asking "Discard your changes?"
    // first when it holds changes not saved.
    QCoro::Task<> requestClose();
    // Whether the page holds changes that leaving it would throw away.
    virtual bool hasUnsavedChanges() const { return false; }

protected:
    // A page opens with the focus in its first field (or on its first control).
    void showEvent(QShowEvent* event) override;

private:
    PageNavigator& m_navigator;
    bool m_asking = false;
    bool m_shown = false;
    AppBar* m_appBar;
    QWidget* m_body;
};

// A titled page with nothing in it yet.
class EmptyPage : public ScreenPage {
    Q_OBJECT
public:
    EmptyPage(PageNavigator& navigator, const QString& title, QWidget* parent = nullptr);
};
