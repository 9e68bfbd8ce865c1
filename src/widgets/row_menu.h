#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemView;
class QMenu;
class QWidget;

// One action a table offers for a row.
struct RowAction {
    QString text;       // "Edit…"
    QString objectName; // "editRowAction"
    std::function<void(int row)> run;
    // Whether the action applies to the row; empty: always.
    std::function<bool(int row)> applies;
    // Why the action cannot be taken for the row: shown greyed out with this as its tooltip.
    // Empty function or text: it can.
    std::function<QString(int row)> whyNot = {};
};

// The actions of a table's rows, opened by a right-click on a row, or by the Menu key or
// Shift+F10 on the current row. A screen lists its actions once with add(); an action added later
// (by another part of the program) simply joins the list.
class RowMenu : public QObject {
    Q_OBJECT
public:
    explicit RowMenu(QAbstractItemView* view);

    void add(RowAction action);
    const std::vector<RowAction>& actions() const { return m_actions; }
    // The menu for `row` (nullptr when no action applies), as a right-click opens it; the caller
    // owns it.
    QMenu* menuFor(int row, QWidget* parent) const;

    // The row menu of `view`, if it has one.
    static RowMenu* of(const QAbstractItemView* view);

signals:
    // A menu was opened for a row (tests wait for it).
    void opened(QMenu* menu, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openAt(const QPoint& viewportPos);
    void openFor(const QModelIndex& index, QPoint viewportPos);

    QAbstractItemView* m_view;
    std::vector<RowAction> m_actions;
};
