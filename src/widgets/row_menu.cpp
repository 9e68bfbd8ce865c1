/*
 * Attaches a context menu of row actions to an item view: a right-click, the Menu key or Shift+F10
 * builds a fresh menu for the row from the listed actions, leaving out those that do not apply and
 * greying out those that give a reason, and pops it up beside the row. The RowMenu is a child of
 * its view, so it lives and dies with it.
 */
#include "widgets/row_menu.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>

RowMenu::RowMenu(QAbstractItemView* view)
    : QObject(view)
    , m_view(view)
{
    // of() finds the menu by this name among the view's direct children.
    setObjectName(QStringLiteral("rowMenu"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &RowMenu::openAt);
    view->installEventFilter(this);
}

bool RowMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The Menu key and Shift+F10 open the current row's actions, beside that row.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            const QModelIndex current = m_view->currentIndex();
            if (current.isValid())
                openFor(current, m_view->visualRect(current).center());
            // The key is consumed even when no row is current, so the view does not handle it
            // further.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowMenu::add(RowAction action)
{
    m_actions.push_back(std::move(action));
}

QMenu* RowMenu::menuFor(int row, QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowActionsMenu"));
    for (const RowAction& a : m_actions) {
        if (a.applies && !a.applies(row))
            continue;
        QAction* item = menu->addAction(a.text);
        item->setObjectName(a.objectName);
        if (const QString why = a.whyNot ? a.whyNot(row) : QString(); !why.isEmpty()) {
            item->setEnabled(false);
            item->setToolTip(why);
            menu->setToolTipsVisible(true);
        }
        // run is copied into the slot, so the menu keeps working if add() later reallocates
        // m_actions; the slot's context is the menu, so it goes with it.
        const auto run = a.run;
        connect(item, &QAction::triggered, menu, [run, row] { run(row); });
    }
    // When every action was skipped no empty menu is made, and openFor() opens nothing.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

RowMenu* RowMenu::of(const QAbstractItemView* view)
{
    return view ? view->findChild<RowMenu*>(QStringLiteral("rowMenu"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void RowMenu::openAt(const QPoint& viewportPos)
{
    const QModelIndex index = m_view->indexAt(viewportPos);
    if (index.isValid())
        openFor(index, viewportPos);
}

void RowMenu::openFor(const QModelIndex& index, QPoint viewportPos)
{
    QMenu* menu = menuFor(index.row(), m_view);
    if (!menu)
        return;
    // The menu deletes itself once closed; popup() returns at once, before any choice, so opened()
    // fires with the menu still showing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_view->viewport()->mapToGlobal(viewportPos));
    emit opened(menu, index.row());
}
