/*
 * Draws two square buttons side by side about the centre of an actions cell, turns left-button
 * releases on them into edit or delete signals, and can show their tooltips. buttonRect() is the
 * one source of their geometry, used by painting, clicks and tooltips alike, so the three always
 * agree on where a button is.
 */
#include "widgets/row_actions_delegate.h"

#include "widgets/glyph_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include "widgets/flex_table_view.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QToolTip>

namespace {
// Side of each square button in pixels; the size hint adds 8 in width and 4 in height around the
// pair, giving 72 by 36.
constexpr int kButton = 32;
constexpr int kGlyph = glyph::kRowAction;
} // namespace

RowActionsDelegate::RowActionsDelegate(bool withTooltips, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_withTooltips(withTooltips) {}

// Edit ends at the cell's centre and Delete starts just after it: with the centre at (100, 20),
// Edit spans x 69–100 and y 5–36, and Delete spans x 101–132.
QRect RowActionsDelegate::buttonRect(const QRect& cell, Button which) {
    const int left = cell.center().x() - kButton + 1;
    const int top = cell.center().y() - kButton / 2 + 1;
    QRect r(left, top, kButton, kButton);
    if (which == Button::Delete)
        r.translate(kButton, 0);
    return r;
}

void RowActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    FlexTableView::paintCellBackground(painter, option, index);
    painter->setRenderHint(QPainter::Antialiasing);
    for (Button b : {Button::Edit, Button::Delete}) {
        const QRect r = buttonRect(option.rect, b);
        // The glyph's square is centred on its button, offset by half a pixel from QRect's integer
        // centre.
        const QRectF glyph(r.center().x() - kGlyph / 2.0 + 0.5, r.center().y() - kGlyph / 2.0 + 0.5,
                           kGlyph, kGlyph);
        if (b == Button::Edit)
            glyph::paintPencil(*painter, glyph, theme::blue);
        else
            glyph::paintBin(*painter, glyph, theme::expenseRed);
    }
    painter->restore();
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(2 * kButton + 8, kButton + 4);
}

bool RowActionsDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only the release of the left button acts, and its position decides, so a press dragged off a
    // button does nothing; a handled click is consumed.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    const QPoint at = me->position().toPoint();
    if (buttonRect(option.rect, Button::Edit).contains(at)) {
        emit editRequested(index);
        return true;
    }
    if (buttonRect(option.rect, Button::Delete).contains(at)) {
        emit deleteRequested(index);
        return true;
    }
    return false;
}

bool RowActionsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!m_withTooltips || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (buttonRect(option.rect, Button::Edit).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Edit"), view);
        return true;
    }
    if (buttonRect(option.rect, Button::Delete).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Delete"), view);
        return true;
    }
    // Over neither button any tooltip is hidden and the event is still consumed, so the cell shows
    // no tooltip of its own.
    QToolTip::hideText();
    return true;
}
