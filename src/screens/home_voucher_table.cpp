/*
 * Shows a period's vouchers as a six-column table inside a card that never scrolls by itself.
 * VoucherTableModel builds each cell on demand from a shared PeriodLedger and formats dates and
 * amounts with the settings it holds. VoucherTableDelegate paints from the model's roles: the type
 * badge, descriptions of up to two lines, and one elided line for the other cells.
 * VoucherTableView fixes every row to one height, makes itself as tall as its rows and divides its
 * width by column weights on each resize. VoucherTable joins them and shows an empty-state label
 * when the ledger has no rows, refitting the height after each new ledger.
 */
#include "screens/home_voucher_table.h"

#include "screens/home_style.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Indexed by the model's Column values, so this order must match that enum.
const char* const kHeaders[] = {"Type", "Date", "Voucher", "Acct Head", "Description", "Amount"};
// Sum of columnWeight over the six columns: 1 + 1 + 1 + 2 + 3 + 1 = 9.
constexpr int kWeightTotal = 9;

// The text laid out in at most `maxLines` lines of `width`, the last one cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up, so short text gives fewer lines than maxLines
        // and empty text may give none.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line, all the remaining text, with whitespace collapsed, is elided
        // in place of the layout's own line. With maxLines 2, a four-line description gives its
        // first line, then the rest squeezed into one line ending in an ellipsis.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
        } else {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace

void releaseOffUiThread(std::shared_ptr<const PeriodLedger> ledger)
{
    // A null or empty ledger is simply dropped here. Otherwise this reference moves to a pool
    // thread; if other owners still hold the ledger, the reset there only lowers the count.
    if (!ledger || ledger->empty())
        return;
    QThreadPool::globalInstance()->start(
        [ledger = std::move(ledger)]() mutable { ledger.reset(); });
}

// Starts with default settings and no ledger, so rows() is 0 until setLedger.
VoucherTableModel::VoucherTableModel(QObject* parent)
    : FlatTableModel(parent)
    , m_settings(GlobalSettings::defaultSettings())
{
}

void VoucherTableModel::setLedger(std::shared_ptr<const PeriodLedger> ledger)
{
    // A full reset, because any row of the new ledger may differ; views re-query the row count and
    // cells afterwards.
    beginResetModel();
    m_ledger = std::move(ledger);
    endResetModel();
}

void VoucherTableModel::setSettings(const GlobalSettings& settings)
{
    m_settings = settings;
    // The rectangle from Date to Amount covers both settings-dependent columns, the date and the
    // amount. Type never depends on settings and is left out. With no rows there is no valid range
    // to emit.
    if (rowCount() > 0)
        emit dataChanged(index(0, Date), index(rowCount() - 1, Amount), {Qt::DisplayRole});
}

int VoucherTableModel::columnWeight(int column)
{
    switch (column) {
    case Head:
        return 2;
    case Description:
        return 3;
    default:
        return 1;
    }
}

// Every value is derived on each call from the ledger row, so no per-row copies are kept. The two
// custom roles feed the delegate's badge.
QVariant VoucherTableModel::data(const QModelIndex& index, int role) const
{
    // IndexIsValid rejects an index outside the model's row and column counts, which guards the
    // ledger dereference below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Cells are made from the compact rows as they are painted.
    const PeriodLedger& l = *m_ledger;
    const size_t row = size_t(index.row());
    const bool income = l.isIncome(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Type:
            return income ? QStringLiteral("Income") : QStringLiteral("Expense");
        case Date:
            // Shown in the organisation's format; stored as yyyy-MM-dd.
            return m_settings.formatDate(l.date(row));
        case Voucher:
            return l.voucherNo(row);
        case Head:
            return l.head(row).headName;
        case Description:
            return l.computedDescription(row);
        case Amount:
            return m_settings.formatCurrency(l.amount(row));
        }
        break;
    case Qt::ToolTipRole:
        // A long head or description is cut with "…" in its cell; the tooltip has all of it.
        if (index.column() == Head && !l.head(row).headName.isEmpty())
            return l.head(row).headName;
        if (index.column() == Description) {
            const QString desc = l.computedDescription(row);
            if (!desc.isEmpty())
                return desc;
        }
        break;
    case Qt::ForegroundRole:
        if (index.column() == Amount)
            return income ? theme::incomeGreen : theme::expenseRed;
        if (index.column() == Type)
            return income ? home_style::incomeText : home_style::expenseText;
        break;
    case Qt::BackgroundRole:
        // Row 0 is light grey, row 1 white, and so on.
        return index.row() % 2 == 0 ? home_style::evenRow : QColor(Qt::white);
    case BadgeColorRole:
        return income ? home_style::incomeBadge : home_style::expenseBadge;
    case IsIncomeRole:
        return income;
    }
    return {};
}

QVariant VoucherTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bounds check keeps kHeaders from being read past its six entries.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromLatin1(kHeaders[section]);
    // Other roles and the vertical header, which the view hides, get the base behaviour.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Fills the row colour first, then paints inside a cell inset by 8 px left and right and 4 px top
// and bottom. Each branch sets its own font and pen between save and restore, so nothing carries
// over to the next cell.
void VoucherTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    const QRect cell = option.rect.adjusted(8, 4, -8, -4);
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;

    switch (index.column()) {
    case VoucherTableModel::Type: {
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setBold(true);
        painter->setFont(font);
        const QFontMetrics fm(font);
        // The badge is 16 px wider and 6 px taller than its text at 85% size, sits against the
        // cell's left edge and is centred vertically.
        QRect badge(0, 0, fm.horizontalAdvance(text) + 16, fm.height() + 6);
        badge.moveCenter(QPoint(cell.left() + badge.width() / 2, cell.center().y()));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(index.data(VoucherTableModel::BadgeColorRole).value<QColor>());
        painter->drawRoundedRect(badge, 8, 8);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(badge, Qt::AlignCenter, text);
        break;
    }
    case VoucherTableModel::Description: {
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QStringList lines = wrapLines(text, font, cell.width(), 2);
        const int lineHeight = QFontMetrics(font).lineSpacing();
        // The lines are centred as a block: with a line spacing of 16, two lines start 16 px above
        // the cell's centre and one line starts 8 px above it.
        int y = cell.center().y() - lineHeight * int(lines.size()) / 2;
        for (const QString& line : lines) {
            painter->drawText(QRect(cell.left(), y, cell.width(), lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
        break;
    }
    default: {
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (index.column() == VoucherTableModel::Amount)
            font.setBold(true);
        painter->setFont(font);
        painter->setPen(fg.isValid() ? fg.value<QColor>() : option.palette.color(QPalette::Text));
        // These columns are cut to one line. Amount is bold in the model's income or expense
        // colour, and a column with no ForegroundRole uses the palette's text colour.
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, cell.width());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, shown);
        break;
    }
    }
    painter->restore();
}

// Two lines of the view's font plus 14 px, enough for the two-line description inside the
// delegate's 4 px top and bottom inset.
VoucherTableView::VoucherTableView(QWidget* parent)
    : QTableView(parent)
    , m_rowHeight(fontMetrics().lineSpacing() * 2 + 14)
{
    // Both scroll bars are off because the view is sized to show all its rows and its columns fill
    // the width; the page around it scrolls.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered so the style's minimum section size cannot push rows above m_rowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // Fixed columns: their widths come only from applyColumnWidths.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    // A fixed vertical policy makes layouts honour the height set by fitHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VoucherTableView::fitHeight()
{
    // Computed in 64 bits and capped at QWIDGETSIZE_MAX (16,777,215). With 46 px rows, about
    // 365,000 rows already reach the cap.
    const int rows = model() ? model()->rowCount() : 0;
    const qint64 height =
        qint64(horizontalHeader()->sizeHint().height()) + qint64(rows) * m_rowHeight;
    setFixedHeight(int(qMin<qint64>(height, QWIDGETSIZE_MAX)));
}

void VoucherTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The widths are recomputed after the base class has resized the viewport, because they are
    // taken from its new width.
    applyColumnWidths();
}

void VoucherTableView::wheelEvent(QWheelEvent* event)
{
    // The page scrolls, not the table.
    event->ignore();
}

void VoucherTableView::applyColumnWidths()
{
    // Each column but the last gets total × weight / 9, rounded down, and the last takes the rest
    // so the sum matches the viewport. For 905 px: 100, 100, 100, 201, 301, then Amount takes 103.
    const int total = viewport()->width();
    int used = 0;
    for (int c = 0; c < VoucherTableModel::ColumnCount; ++c) {
        const int w = c == VoucherTableModel::ColumnCount - 1
                          ? total - used
                          : total * VoucherTableModel::columnWeight(c) / kWeightTotal;
        // qMax keeps every section at least 1 px wide on a very narrow viewport, while used adds
        // the unclamped width.
        horizontalHeader()->resizeSection(c, qMax(1, w));
        used += w;
    }
}

// The 1 px margins keep the view inside the card's border. The view and the empty label share one
// column, so the label appears under the header strip.
VoucherTable::VoucherTable(const QColor& headerColor, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("voucherTable"));
    setStyleSheet(QStringLiteral(
        "#voucherTable { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    // The model is parented to this card and the delegate to the view, so both are deleted with
    // them.
    m_model = new VoucherTableModel(this);
    m_view = new VoucherTableView(this);
    m_view->setObjectName(QStringLiteral("voucherTableView"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new VoucherTableDelegate(m_view));
    m_view->horizontalHeader()->setStyleSheet(
        QStringLiteral(
            "QHeaderView::section { background: %1; color: white; font-weight: bold; border: none; "
            "padding: 10px 8px; }")
            .arg(headerColor.name()));
    col->addWidget(m_view);

    m_empty = new QLabel(QStringLiteral("No transactions yet."), this);
    m_empty->setObjectName(QStringLiteral("noTransactionsLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: grey; padding: 24px;"));
    col->addWidget(m_empty);
    // Fitted once with no ledger, so the card starts at header height with the empty label
    // showing.
    m_view->fitHeight();
}

void VoucherTable::setLedger(std::shared_ptr<const PeriodLedger> ledger)
{
    m_model->setLedger(std::move(ledger));
    // Shown exactly when the new ledger gives no rows, null or empty; the header stays either way.
    m_empty->setVisible(m_model->rowCount() == 0);
    // Refitted because the row count, and so the height, may have changed.
    m_view->fitHeight();
}

void VoucherTable::setSettings(const GlobalSettings& settings)
{
    // Only the model needs the settings; the row count and height stay the same.
    m_model->setSettings(settings);
}
