/*
 * Draws a cell's text inside a filled, rounded pill when the index has a FillRole value, and
 * leaves every other cell to the stock delegate. The cell background is painted first through
 * FlexTableView::paintCellBackground, then the pill is centred in the cell and the text is elided
 * to fit inside it.
 */
#include "widgets/badge_delegate.h"

#include "widgets/flex_table_view.h"

#include <QPainter>

namespace {
constexpr int kPadX = 8;
constexpr int kPadY = 3;
} // namespace

BadgeDelegate::BadgeDelegate(int radius, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_radius(radius) {}

void BadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const QVariant fill = index.data(FillRole);
    if (!fill.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    FlexTableView::paintCellBackground(painter, option, index);
    QFont font = option.font;
    const QVariant f = index.data(Qt::FontRole);
    if (f.canConvert<QFont>())
        font = f.value<QFont>();
    painter->setFont(font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(font);
    // The pill hugs the text but stays 2 px clear of each cell edge. Example: text 50 px wide
    // gives 50 + 16 = 66, but in a 60 px cell min(56, 66) = 56.
    const int w = qMin(option.rect.width() - 4, fm.horizontalAdvance(text) + 2 * kPadX);
    const int h = fm.height() + 2 * kPadY;
    // Centred on the cell, with the +1 setting it one pixel lower.
    const QRect pill(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2 + 1, w, h);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill.value<QColor>());
    painter->drawRoundedRect(pill, m_radius, m_radius);
    const QVariant fg = index.data(Qt::ForegroundRole);
    painter->setPen(fg.canConvert<QColor>() ? fg.value<QColor>()
                                            : option.palette.color(QPalette::Text));
    // The text may run 2 px into each side's padding. For the 56 px pill above, the text is elided
    // to 56 - 16 + 4 = 44 px.
    painter->drawText(pill, Qt::AlignCenter,
                      fm.elidedText(text, Qt::ElideRight, pill.width() - 2 * kPadX + 4));
    painter->restore();
}

// Measures with option.font, not Qt::FontRole. Example: text 40 px, font height 14 gives 40 + 16 +
// 8 = 64 by 14 + 6 + 8 = 28.
QSize BadgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics fm(option.font);
    return QSize(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kPadX + 8,
                 fm.height() + 2 * kPadY + 8);
}
