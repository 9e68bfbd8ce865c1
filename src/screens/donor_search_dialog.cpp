/*
 * Lets the user pick one donor from a list that is filtered as they type. DonorListModel keeps
 * every donor plus a vector of indexes of those that pass the query. setQuery rebuilds that vector
 * on each edit of the search field, and donorAt maps a shown row back to its donor.
 * DonorListDelegate draws each row from the model's display, code and family-name roles. The
 * dialog steers the list from the search field through an event filter and takes a click, an
 * activation or Enter as the pick. It stores that donor in m_picked and accepts, and pick() awaits
 * the dialog and reads the donor back.
 */
#include "screens/donor_search_dialog.h"

#include "screens/home_style.h"
#include "widgets/dialogs.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

DonorListModel::DonorListModel(std::vector<Donor> donors, QObject* parent)
    : QAbstractListModel(parent)
    , m_donors(std::move(donors))
{
    // Fills m_shown with every donor, so the list is complete before anything is typed; without
    // this rowCount would be 0 until the first keystroke.
    setQuery(QString());
}

bool DonorListModel::matches(const Donor& donor, const QString& query)
{
    if (query.isEmpty())
        return true;
    // Only the name side is case-folded; the query is not trimmed, so "12" finds codes 12, 112 and
    // 3120, while " 12" with a leading blank finds no code.
    return donor.donorName.toLower().contains(query.toLower()) ||
           QString::number(donor.donorCode).contains(query);
}

void DonorListModel::setQuery(const QString& query)
{
    // A full reset because the shown set is rebuilt from scratch; the view loses its current
    // index, so a row highlighted with the arrow keys is cleared by the next keystroke.
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < int(m_donors.size()); ++i)
        if (matches(m_donors[size_t(i)], query))
            m_shown.push_back(i);
    endResetModel();
}

int DonorListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DonorListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, rows beyond rowCount and child indexes before donorAt indexes
    // m_shown.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Donor& d = donorAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return d.donorName;
    case CodeRole:
        return d.donorCode;
    case FamilyNameRole:
        // An absent family name becomes an empty string, which the delegate treats as "no
        // subtitle" and then centres the name alone.
        return d.donorFamilyName.value_or(QString());
    }
    return {};
}

void DonorListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row reached by the arrow keys is the one Enter picks: it shows in the highlight colour.
    const bool highlighted = option.state & QStyle::State_Selected;
    // The selected fill takes precedence over the hover fill, so a hovered highlighted row keeps
    // the highlight colour.
    if (highlighted)
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(0xF3, 0xE5, 0xF5));
    // Insets of 12 px at the sides and 6 px at the top and bottom; the badge diameter is the inner
    // height, e.g. a 46 px row gives a 34 px circle.
    const QRect r = option.rect.adjusted(12, 6, -12, -6);
    const int d = r.height();
    const QRect circle(r.left(), r.top(), d, d);
    painter->setPen(Qt::NoPen);
    painter->setBrush(highlighted ? QColor(Qt::white) : theme::primary);
    painter->drawEllipse(circle);
    QFont small = option.font;
    small.setBold(true);
    // The code is drawn bold at 85% size and elided to the circle's width less 4 px, so a long
    // code ends in an ellipsis inside the badge.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(highlighted ? theme::primary : QColor(Qt::white));
    const QString code = index.data(DonorListModel::CodeRole).toString();
    painter->drawText(circle, Qt::AlignCenter,
                      QFontMetrics(small).elidedText(code, Qt::ElideRight, d - 4));

    // The text area starts 12 px right of the badge and runs to the inner right edge.
    const QRect text(circle.right() + 12, r.top(), r.right() - circle.right() - 12, r.height());
    const QString family = index.data(DonorListModel::FamilyNameRole).toString();
    QFont title = option.font;
    const QFontMetrics tm(title);
    painter->setFont(title);
    painter->setPen(option.palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    const int half = text.height() / 2;
    // With a family name the row splits in half: the name sits at the bottom of the top half and
    // the family name at the top of the bottom half, so the two lines meet at the middle.
    const QRect titleRect =
        family.isEmpty() ? text : QRect(text.left(), text.top(), text.width(), half);
    painter->drawText(titleRect,
                      Qt::AlignLeft | (family.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom),
                      tm.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    if (!family.isEmpty()) {
        // The subtitle uses a light tint on the highlight colour and grey elsewhere.
        painter->setPen(highlighted ? QColor(0xE1, 0xBE, 0xE7) : theme::grey);
        painter->drawText(QRect(text.left(), text.top() + half, text.width(), half),
                          Qt::AlignLeft | Qt::AlignTop,
                          tm.elidedText(family, Qt::ElideRight, text.width()));
    }
    painter->restore();
}

QSize DonorListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Two text lines plus 16 px, of which 12 px are the delegate's top and bottom insets; e.g. a
    // line spacing of 15 gives 46 px.
    return QSize(200, QFontMetrics(option.font).lineSpacing() * 2 + 16);
}

DonorSearchDialog::DonorSearchDialog(std::vector<Donor> donors, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("donorSearchDialog"));
    setWindowTitle(QStringLiteral("Search Donor"));
    auto* col = new QVBoxLayout(this);
    addDialogTitle(this, col, QStringLiteral("Search Donor"));

    auto* content = new QWidget(this);
    content->setFixedSize(400, 400);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("donorSearchInput"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or code…"));
    m_search->setAccessibleName(QStringLiteral("Search donors"));
    m_search->addAction(home_style::icon(home_style::Icon::Search, QColor(0x61, 0x61, 0x61)),
                        QLineEdit::LeadingPosition);
    inner->addWidget(m_search);
    // Parented to the dialog, so the model and its donor copies are destroyed with it.
    m_model = new DonorListModel(std::move(donors), this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("donorList"));
    m_list->setAccessibleName(QStringLiteral("Donors"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DonorListDelegate(m_list));
    // Every row has the same size hint, so the view can skip measuring each row.
    m_list->setUniformItemSizes(true);
    // Without mouse tracking the view never sets State_MouseOver, and the hover fill in the
    // delegate would not appear.
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    inner->addWidget(m_list, 1);
    col->addWidget(content);

    auto* cancel = cancelButton(this);
    // Not auto-default, so Enter does not press Cancel; Enter is left to keyPressEvent, which
    // picks a donor.
    cancel->setAutoDefault(false);
    addButtonRow(col, {cancel});

    // Each edit refilters the whole list through setQuery.
    connect(m_search, &QLineEdit::textChanged, m_model, &DonorListModel::setQuery);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Shared by click and activation; an invalid index (e.g. a click below the last row) picks
    // nothing.
    auto pickIndex = [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_picked = m_model->donorAt(index.row());
        accept();
    };
    connect(m_list, &QListView::clicked, this, pickIndex);
    connect(m_list, &QListView::activated, this, pickIndex);
    // Focus starts in the search field, so typing filters at once.
    m_search->setFocus();
    // The arrow keys in the search field move through the list, so one can search and pick
    // without leaving the field.
    m_search->installEventFilter(this);
}

bool DonorSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses sent to the search field are handled; letters and other keys reach the
    // field as usual.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            const int rows = m_model->rowCount();
            // The key is swallowed even with an empty list, so Up and Down never move the text
            // cursor in the field.
            if (rows == 0)
                return true;
            const int step = (key == Qt::Key_Down || key == Qt::Key_Up) ? 1 : 5;
            // -1 stands for "nothing highlighted yet".
            const int now = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
            int next = (key == Qt::Key_Down || key == Qt::Key_PageDown) ? now + step : now - step;
            // The first arrow press from no highlight lands on the first row, whichever direction
            // was pressed.
            if (now < 0)
                next = 0;
            // Keeps the highlight in range: with 7 rows, PageDown from row 4 gives 9, clamped to
            // 6; PageUp from row 2 gives -3, clamped to 0.
            next = std::clamp(next, 0, rows - 1);
            m_list->setCurrentIndex(m_model->index(next));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DonorSearchDialog::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isVisible()) {
        // The highlighted donor, or the only one listed; otherwise Enter keeps the dialog open.
        QModelIndex index = m_list->currentIndex();
        // No highlight and exactly one match: Enter picks that match.
        if (!index.isValid() && m_model->rowCount() == 1)
            index = m_model->index(0);
        if (index.isValid()) {
            m_picked = m_model->donorAt(index.row());
            accept();
        }
        // Returns without the base handler, so Enter never falls through to the dialog's
        // default-button handling.
        return;
    }
    // Every other key, such as Escape which rejects, gets the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

QCoro::Task<std::optional<Donor>> DonorSearchDialog::pick(QWidget* parent,
                                                          std::vector<Donor> donors)
{
    auto* dlg = new DonorSearchDialog(std::move(donors), parent);
    // The guard turns null if the dialog is destroyed during the wait, and nullopt is then
    // returned instead of reading a deleted object.
    QPointer<DonorSearchDialog> guard(dlg);
    auto running = runDialog(dlg);
    const int result = co_await running;
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    // Accepted means a pick handler set m_picked before calling accept().
    co_return guard->picked();
}
