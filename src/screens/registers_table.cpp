/*
 * Holds the shared parts of the register tables. The Delegate paints each cell from model roles
 * (action icons, coloured badges, or one- or several-line elided text) and turns left clicks and
 * tooltips over the action icons into signals and tips. The cell helpers answer the common data
 * and header roles. setUpView and makeTable fix row heights, style the header and attach two
 * helper objects owned by the view: FlexColumns recomputes column widths on each viewport resize
 * and model reset, and EmptyOverlay shows the empty label over the viewport while the model has no
 * rows. makeTable routes the delegate's "edit" and "delete" actions to the caller's callbacks.
 */
#include "screens/registers_table.h"

#include "widgets/glyph_icons.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace register_table {

namespace {

// kHPad is the text padding on each side of a cell. kIcon is the width and height of each action's
// hit box.
constexpr int kHPad = 8;
constexpr int kIcon = 28;

QString elidedLines(const QString& text, const QFont& font, int width, int maxLines, int* linesUsed)
{
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QStringList lines;
    int used = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Reaching the last allowed line ends the layout, even when more text remains.
        if (used == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            ++used;
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        ++used;
    }
    layout.endLayout();
    *linesUsed = used;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QVariant optionalTextCell(const std::optional<QString>& value, int role)
{
    // A missing or empty value shows the dash in dashGrey. Roles other than display and foreground
    // give an invalid QVariant.
    const bool present = value && !value->isEmpty();
    if (role == Qt::DisplayRole)
        return present ? *value : dash;
    if (role == Qt::ForegroundRole)
        return present ? nearBlack : dashGrey;
    return {};
}

QVariant actionsCell(const QStringList& actions, int role)
{
    // Only ActionsRole carries the list. A non-empty list makes the delegate paint icons instead
    // of text.
    return role == ActionsRole ? QVariant(actions) : QVariant();
}

QVariant headerCell(const char* const* labels, int count, int section, Qt::Orientation orientation,
                    int role, bool centred)
{
    // Answers only horizontal sections inside [0, count). The alignment is returned as an int.
    if (orientation != Qt::Horizontal || section < 0 || section >= count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(labels[section]);
    if (role == Qt::TextAlignmentRole)
        return int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QString actionToolTip(const QString& action)
{
    if (action == QLatin1String("edit"))
        return QStringLiteral("Edit");
    if (action == QLatin1String("delete"))
        return QStringLiteral("Delete");
    // An unknown action name is shown as its own tooltip.
    return action;
}

// Centres the icons as a group. For a cell at x 0 that is 100 wide with 2 actions, total is 56 and
// left is 22, so the icons span 22–50 and 50–78, each vertically centred.
QRect Delegate::actionRect(const QRect& cell, int count, int i)
{
    const int total = count * kIcon;
    const int left = cell.left() + (cell.width() - total) / 2;
    return QRect(left + i * kIcon, cell.top() + (cell.height() - kIcon) / 2, kIcon, kIcon);
}

void Delegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    p->save();
    const QVariant bg = index.data(Qt::BackgroundRole);
    // Every cell fills its own background, white when the model gives none.
    p->fillRect(cell, bg.isValid() ? bg.value<QColor>() : QColor(Qt::white));

    const QStringList actions = index.data(ActionsRole).toStringList();
    // An action cell draws only icons: "edit" is a pencil, "closed" a lock, and any other name a
    // bin.
    if (!actions.isEmpty()) {
        p->setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < actions.size(); ++i) {
            // The same glyphs, at the same size, as every other register's row actions.
            const QPointF centre = QRectF(actionRect(cell, int(actions.size()), i)).center();
            const QRectF r(centre.x() - glyph::kRowAction / 2.0, centre.y() - glyph::kRowAction / 2.0,
                           glyph::kRowAction, glyph::kRowAction);
            if (actions[i] == QLatin1String("edit"))
                glyph::paintPencil(*p, r, editBlue);
            else if (actions[i] == QLatin1String("closed"))
                lockIcon(iconGrey).paint(p, r.toAlignedRect());
            else
                glyph::paintBin(*p, r, deleteRed);
        }
        p->restore();
        return;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    const QVariant f = index.data(Qt::FontRole);
    if (f.isValid())
        font = f.value<QFont>();
    const QVariant fg = index.data(Qt::ForegroundRole);
    const QColor colour = fg.isValid() ? fg.value<QColor>() : nearBlack;
    const QRect area = cell.adjusted(kHPad, 0, -kHPad, 0);

    const QVariant badge = index.data(BadgeRole);
    // A badge draws its text in 11 px bold inside a rounded box grown 6 px each side and 2 px
    // above and below, at the area's left and vertically centred. The text colour still comes from
    // ForegroundRole.
    if (badge.isValid()) {
        font.setPixelSize(11);
        font.setBold(true);
        const QFontMetrics fm(font);
        const QRect textRect(0, 0, fm.horizontalAdvance(text), fm.height());
        QRect box = textRect.adjusted(-6, -2, 6, 2);
        box.moveTopLeft(QPoint(area.left(), cell.top() + (cell.height() - box.height()) / 2));
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(badge.value<QColor>());
        p->drawRoundedRect(box, 4, 4);
        p->setFont(font);
        p->setPen(colour);
        p->drawText(box, Qt::AlignCenter, text);
        p->restore();
        return;
    }

    p->setFont(font);
    p->setPen(colour);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    const int alignment = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    // A missing MaxLinesRole reads as 0, which gives single-line elision.
    const int maxLines = index.data(MaxLinesRole).toInt();
    if (maxLines > 1) {
        int used = 0;
        const QString shown = elidedLines(text, font, area.width(), maxLines, &used);
        p->drawText(area, alignment, shown);
    } else {
        p->drawText(area, alignment, QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
    }
    p->restore();
}

bool Delegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    // Only a left-button release is handled. It returns true only over an action icon, so other
    // clicks reach the view as usual.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    const QStringList actions = index.data(ActionsRole).toStringList();
    for (int i = 0; i < actions.size(); ++i) {
        if (actionRect(option.rect, int(actions.size()), i).contains(me->position().toPoint())) {
            // The row is the index's row in the model the delegate is given; the signal carries
            // the action name.
            emit actionTriggered(index.row(), actions[i]);
            return true;
        }
    }
    return false;
}

bool Delegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index)
{
    // Outside the icons, the base class supplies any tooltip the model gives.
    if (event && event->type() == QEvent::ToolTip) {
        const QStringList actions = index.data(ActionsRole).toStringList();
        for (int i = 0; i < actions.size(); ++i) {
            if (actionRect(option.rect, int(actions.size()), i).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), actionToolTip(actions[i]), view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

namespace {

// Keeps the columns at their flex shares of the viewport's width.
class FlexColumns : public QObject {
public:
    // Parented to the view, so it lives as long as the view. The modelReset hookup happens only if
    // a model is already set at construction.
    FlexColumns(QTableView* view, std::vector<int> shares)
        : QObject(view)
        , m_view(view)
        , m_shares(std::move(shares))
    {
        view->viewport()->installEventFilter(this);
        if (view->model())
            connect(view->model(), &QAbstractItemModel::modelReset, this, &FlexColumns::apply);
    }

    void apply()
    {
        const int count = int(m_shares.size());
        const int width = m_view->viewport()->width();
        // A column too narrow for its header or its badges gets what they need; the others share
        // the rest by their shares, so no label or badge is ever cut in a narrow window.
        const std::vector<int> least = minimumWidths();
        std::vector<bool> pinned(size_t(count), false);
        std::vector<int> widths(size_t(count), 0);
        // Each pass pins every column whose share falls below its minimum, then shares again among
        // the rest. The loop stops after a pass that pins nothing, so it runs at most count+1
        // passes. For width 600, shares {1,1,2} and minimums {200,100,100}: pass 1 gives 150, 150,
        // 300 and pins column 0; pass 2 gives 200, 133, 266; rounding adds 1 to the last column,
        // giving 267.
        for (bool changed = true; changed;) {
            changed = false;
            int free = width, total = 0;
            for (int i = 0; i < count; ++i) {
                if (pinned[size_t(i)])
                    free -= least[size_t(i)];
                else
                    total += m_shares[size_t(i)];
            }
            for (int i = 0; i < count; ++i) {
                if (pinned[size_t(i)]) {
                    widths[size_t(i)] = least[size_t(i)];
                    continue;
                }
                // When pinned columns already take more than the viewport, free is clamped at 0.
                // The unpinned columns then get 0 and are pinned at their minimum on the next
                // pass.
                widths[size_t(i)] = total > 0 ? std::max(0, free) * m_shares[size_t(i)] / total : 0;
                if (widths[size_t(i)] < least[size_t(i)]) {
                    pinned[size_t(i)] = true;
                    changed = true;
                }
            }
        }
        // The last free column takes the pixels lost to rounding.
        int used = 0;
        for (int w : widths)
            used += w;
        // If every column is pinned, no column absorbs the difference.
        for (int i = count - 1; i >= 0; --i)
            if (!pinned[size_t(i)]) {
                widths[size_t(i)] += width - used;
                break;
            }
        for (int i = 0; i < count; ++i)
            m_view->horizontalHeader()->resizeSection(i, widths[size_t(i)]);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reapplies on every viewport resize and passes the event on unchanged.
        if (event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    // What a column needs: its bold header label, and for a badge column the widest badge among
    // the first rows (a badge column holds a few fixed words).
    std::vector<int> minimumWidths() const
    {
        QAbstractItemModel* model = m_view->model();
        // The header's own look: 14 px bold with 8 px of padding each side.
        QFont bold = m_view->font();
        bold.setPixelSize(14);
        bold.setBold(true);
        QFont badge = m_view->font();
        badge.setPixelSize(11);
        badge.setBold(true);
        std::vector<int> least(m_shares.size(), 0);
        // With no model every minimum stays 0, and the shares alone decide the widths.
        for (int i = 0; model && i < int(m_shares.size()); ++i) {
            const QString header = model->headerData(i, Qt::Horizontal).toString();
            // The need is the header label's advance plus 8 px of padding on each side plus 2.
            int need = QFontMetrics(bold).horizontalAdvance(header) + 2 * 8 + 2;
            // Looks at no more than the first 50 rows and stops at the first cell without a badge,
            // so only a column badged from row 0 is measured. Each badge needs its text advance
            // plus 12 for the box plus 2*kHPad.
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                const QModelIndex index = model->index(r, i);
                if (!index.data(BadgeRole).isValid())
                    break;
                need = std::max(need, QFontMetrics(badge).horizontalAdvance(index.data().toString()) + 12 + 2 * kHPad);
            }
            least[size_t(i)] = need;
        }
        return least;
    }

    QTableView* m_view;
    std::vector<int> m_shares;
};

// Keeps the empty text over the whole body and shows it only while the model has no rows.
class EmptyOverlay : public QObject {
public:
    // The view must already have its model. The constructor connects to it without a check and
    // calls update() at once.
    EmptyOverlay(QTableView* view, QLabel* label)
        : QObject(view)
        , m_view(view)
        , m_label(label)
    {
        view->viewport()->installEventFilter(this);
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, &EmptyOverlay::update);
        connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyOverlay::update);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyOverlay::update);
        update();
    }

    void update()
    {
        // Sizing here as well as on resize keeps the label covering the viewport before the first
        // resize event.
        m_label->setGeometry(m_view->viewport()->rect());
        m_label->setVisible(m_view->model()->rowCount() == 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_label->setGeometry(m_view->viewport()->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_view;
    QLabel* m_label;
};

} // namespace

void setUpView(QTableView* view, Delegate* delegate, std::vector<int> flexShares, int rowHeight)
{
    view->setItemDelegate(delegate);
    view->setShowGrid(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no selection, no edit triggers and no focus, the only way to act on the table is the
    // delegate's icon clicks.
    view->setFocusPolicy(Qt::NoFocus);
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    // Every line has the same height, so the view never measures rows: 100,000 rows cost what 20 do.
    QHeaderView* vh = view->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(rowHeight);
    vh->setMinimumSectionSize(rowHeight);
    QHeaderView* hh = view->horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Fixed);
    hh->setHighlightSections(false);
    hh->setSectionsClickable(false);
    // A 10 px minimum lets FlexColumns set narrow sections without the header enlarging them.
    hh->setMinimumSectionSize(10);
    hh->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: white; font-weight: bold; "
                                     "font-size: 14px; border: none; padding: 8px; }")
                          .arg(theme::primary.name()));
    (new FlexColumns(view, std::move(flexShares)))->apply();
}

QIcon calendarIcon()
{
    return glyph::drawn([](QPainter& p) {
        p.setPen(QPen(iconGrey, 2.5));
        p.drawRoundedRect(QRectF(5, 7, 22, 20), 2, 2);
        p.drawLine(QPointF(5, 13), QPointF(27, 13));
        p.drawLine(QPointF(11, 4), QPointF(11, 9));
        p.drawLine(QPointF(21, 4), QPointF(21, 9));
    });
}

QIcon personAddIcon(const QColor& colour)
{
    return glyph::drawn([&colour](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(13, 6, 10, 10));
        // Qt's angles are in 1/16 degree, so 0 to 180*16 is the upper half of the ellipse, drawn
        // as a filled chord.
        p.drawChord(QRectF(8, 18, 20, 18), 0, 180 * 16);
        p.setPen(QPen(colour, 3));
        // These two lines form the plus sign to the left of the figure.
        p.drawLine(QPointF(2, 12), QPointF(10, 12));
        p.drawLine(QPointF(6, 8), QPointF(6, 16));
    });
}

QIcon lockIcon(const QColor& colour)
{
    return glyph::drawn([&colour](QPainter& p) {
        p.setPen(QPen(colour, 3));
        // The upper half-arc forms the shackle; the two short lines below it join it to the body.
        p.drawArc(QRectF(10, 4, 12, 14), 0, 180 * 16);
        p.drawLine(QPointF(10, 11), QPointF(10, 15));
        p.drawLine(QPointF(22, 11), QPointF(22, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(6, 14, 20, 15), 3, 3);
    });
}

QVariant codeCell(const QString& code, int role)
{
    if (role == Qt::DisplayRole)
        return code;
    if (role == Qt::FontRole) {
        // A default font made bold; the delegate then uses it in place of the option's font.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QPushButton* addNewButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Add New"), parent);
    button->setObjectName(QStringLiteral("addNewButton"));
    button->setFlat(true);
    button->setIcon(glyph::plusIcon(theme::primary));
    button->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::primary.name()));
    return button;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

QLabel* addEmptyLabel(QTableView* view, const QString& objectName)
{
    // The label is a child of the viewport so that it can cover the body. The EmptyOverlay is
    // parented to the view, so no pointer to it needs keeping.
    auto* label = new QLabel(view->viewport());
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: grey; font-size: 14px; background: transparent;"));
    new EmptyOverlay(view, label);
    return label;
}

Table makeTable(QWidget* parent, QAbstractItemModel* model, const QString& objectName, std::vector<int> flexShares,
                int rowHeight, QObject* context, std::function<void(int)> onEdit, std::function<void(int)> onDelete)
{
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    auto* delegate = new Delegate(view);
    setUpView(view, delegate, std::move(flexShares), rowHeight);
    QLabel* empty = addEmptyLabel(view, QStringLiteral("emptyText"));
    // The connection ends when context is destroyed. "closed" and other actions are ignored.
    // Whichever of onEdit and onDelete the model's actions can reach must be set, since each is
    // called without a check.
    QObject::connect(delegate, &Delegate::actionTriggered, context,
                     [onEdit = std::move(onEdit), onDelete = std::move(onDelete)](int row, const QString& action) {
                         if (action == QLatin1String("edit"))
                             onEdit(row);
                         else if (action == QLatin1String("delete"))
                             onDelete(row);
                     });
    return {view, delegate, empty};
}

} // namespace register_table
