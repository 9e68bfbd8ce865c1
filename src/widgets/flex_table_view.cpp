/*
 * Draws a borderless table with fixed-height rows, whole-row single selection and column widths
 * shared out by integer weights, plus a centred label over the viewport while the model has no
 * rows. applyFlex re-shares the widths whenever the weights, the model or the view's size change.
 * updateEmpty re-checks the label on new text, a new model, and the model's reset, layout and row
 * signals. Every cell is painted by PaddedTextDelegate, which calls the shared paintCellBackground
 * first and then draws the text inset. Enter, Return and Delete on a current cell become signals
 * instead of the default key handling.
 */
#include "widgets/flex_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Plain cells with the text kept 12 pixels off the cell's edges; the background still fills the
// whole cell, so alternating lines stay unbroken.
class PaddedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills the background across the full cell, then draws the text over it with the style's own
    // background switched off.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        FlexTableView::paintCellBackground(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.backgroundBrush = Qt::NoBrush;
        // Without clearing these flags the style would paint its own highlight and focus frame
        // inside the narrowed rect, breaking the full-width chosen line.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // A cell 200 pixels wide at x=0 gets a text rect from x=12 that is 176 pixels wide.
        opt.rect = option.rect.adjusted(12, 0, -12, 0);
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
};

const QColor kChosenLine{0xED, 0xE7, 0xF6};

} // namespace

void FlexTableView::paintCellBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // Selection wins over any colour the model gives for the row.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, kChosenLine);
        return;
    }
    const QVariant bg = index.data(Qt::BackgroundRole);
    // An invalid or non-brush value fails canConvert, so nothing is filled for that cell.
    if (bg.canConvert<QBrush>())
        painter->fillRect(option.rect, bg.value<QBrush>());
}

FlexTableView::FlexTableView(QWidget* parent)
    : QTableView(parent) {
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrap(false);
    // Columns are sized to the viewport's width by applyFlex, so there is nothing to scroll
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    setItemDelegate(new PaddedTextDelegate(this));
    verticalHeader()->hide();
    // With Fixed mode every row takes the default section size, which setRowHeight changes later.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(44);
    horizontalHeader()->hide();
    // Fixed mode keeps the user from dragging column edges; widths come only from applyFlex or a
    // column's own set width.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);

    // The empty text lives on the viewport, so the header bar keeps its place above it.
    auto* overlay = new QVBoxLayout(viewport());
    // The label is a viewport child stretched by the overlay layout, so AlignCenter puts the text
    // in the middle of the empty area.
    m_empty = new QLabel(viewport());
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: grey; font-size: 15px;"));
    m_empty->hide();
    overlay->addWidget(m_empty);
}

// Index i weights column i; the whole list is replaced and the widths are recomputed at once.
void FlexTableView::setColumnFlex(std::vector<int> flex) {
    m_flex = std::move(flex);
    applyFlex();
}

void FlexTableView::setRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
}

void FlexTableView::showHeaderBar(const QColor& background) {
    horizontalHeader()->show();
    // QColor::name() gives the "#rrggbb" form, so any alpha in `background` is dropped.
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: white; font-weight: bold; "
                       "font-size: 14px; "
                       "border: none; padding: 10px 12px; }")
            .arg(background.name()));
}

void FlexTableView::setEmptyText(const QString& text) {
    m_empty->setText(text);
    updateEmpty();
}

void FlexTableView::setModel(QAbstractItemModel* m) {
    QTableView::setModel(m);
    if (m) {
        connect(m, &QAbstractItemModel::modelReset, this, &FlexTableView::updateEmpty);
        connect(m, &QAbstractItemModel::layoutChanged, this, &FlexTableView::updateEmpty);
        connect(m, &QAbstractItemModel::rowsInserted, this, &FlexTableView::updateEmpty);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &FlexTableView::updateEmpty);
    }
    // Runs after the base setModel so columnCount comes from the new model.
    applyFlex();
    updateEmpty();
}

void FlexTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Widths are re-shared against the new viewport width after the base class has handled the
    // resize.
    applyFlex();
}

void FlexTableView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Without a current index these keys fall through to the base class.
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit editKeyPressed(current);
            // Returning here stops the base class from also acting on the key.
            return;
        case Qt::Key_Delete:
            emit deleteKeyPressed(current);
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void FlexTableView::applyFlex() {
    if (!model() || m_flex.empty())
        return;
    const int columns = model()->columnCount();
    int total = 0;
    int fixed = 0;
    for (int c = 0; c < columns; ++c) {
        // Columns past the end of the weights, or with a weight of zero or less, keep their width
        // and are subtracted from the space to share.
        if (c < int(m_flex.size()) && m_flex[c] > 0)
            total += m_flex[c];
        else
            fixed += columnWidth(c);
    }
    // With no positive weight there is nothing to divide by.
    if (total == 0)
        return;
    // When the fixed columns are wider than the viewport the weighted ones get zero width.
    const int width = qMax(0, viewport()->width() - fixed);
    int used = 0;
    int lastFlex = -1;
    for (int c = 0; c < columns; ++c) {
        if (c < int(m_flex.size()) && m_flex[c] > 0) {
            // Integer division: viewport 401, weights {1,2}, no fixed columns gives 133 and 267,
            // used 400; the remainder line below adds 1 to the second column, making 268.
            const int w = width * m_flex[c] / total;
            setColumnWidth(c, w);
            used += w;
            lastFlex = c;
        }
    }
    // The rounding remainder goes to the last weighted column, so the row fills the width.
    if (lastFlex >= 0)
        setColumnWidth(lastFlex, columnWidth(lastFlex) + width - used);
}

void FlexTableView::updateEmpty() {
    const bool empty = !model() || model()->rowCount() == 0;
    // The label stays hidden when no empty text was set, even for an empty model.
    m_empty->setVisible(empty && !m_empty->text().isEmpty());
}
