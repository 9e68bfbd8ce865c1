#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <vector>

class QStackedWidget;
class QWidget;

// The page stack of the main window: pages are pushed over the home screen and popped by their
// back control. push() resolves when the page closes (however it was closed), so the caller can
// reload then. A popped page is deleted.
class PageNavigator : public QObject {
    Q_OBJECT
public:
    explicit PageNavigator(QStackedWidget* stack, QObject* parent = nullptr);

    QCoro::Task<> push(QWidget* page);
    // Closes `page` and every page above it.
    void pop(QWidget* page);
    // Closes the top page (never the root).
    void popTop();
    QWidget* top() const;
    int depth() const { return int(m_pages.size()); }
    QStackedWidget* stack() const { return m_stack; }

signals:
    void pageChanged(QWidget* top);

private:
    // Drops the entry of a page deleted while on the stack.
    void forget(QObject* token);

    struct Entry {
        QPointer<QWidget> page;
        QObject* token;
    };
    QStackedWidget* m_stack;
    std::vector<Entry> m_pages;
};

// Emits closed() when its page leaves the stack.
class PageToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void closed();
};
