#pragma once

#include <QStyledItemDelegate>

// The "actions" cell of a register's line: a blue pencil (edit) and a red bin (delete), centred
// in the cell. A click on either emits the matching signal with the clicked index.
class RowActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { Edit, Delete };

    // withTooltips: hovering a button shows "Edit" / "Delete".
    explicit RowActionsDelegate(bool withTooltips, QObject* parent = nullptr);

    // Where a button is drawn inside a cell (tests click there).
    static QRect buttonRect(const QRect& cell, Button which);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void editRequested(const QModelIndex& index);
    void deleteRequested(const QModelIndex& index);

private:
    bool m_withTooltips;
};
