#pragma once

#include <QStyledItemDelegate>

// Draws a cell's text inside a rounded pill: the pill's fill comes from FillRole, the text colour
// from Qt::ForegroundRole, the cell's own background from Qt::BackgroundRole. A cell without a
// fill is drawn as plain text.
class BadgeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int FillRole = Qt::UserRole + 100;

    explicit BadgeDelegate(int radius, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_radius;
};
