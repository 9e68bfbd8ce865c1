#pragma once

#include "widgets/theme.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;

// Pieces shared by the register tables (the transactions browser and the donor register):
// item roles understood by the painting delegate, flex column widths, and the table's look.

namespace register_table {

enum Role {
    BadgeRole = Qt::UserRole + 1, // QColor: draw the text as a badge on this background
    ActionsRole,                  // QStringList of action names ("edit", "delete") drawn as icons
    MaxLinesRole,                 // int: wrap the text over at most this many lines, then elide
};

inline const QColor rowGrey{0xFA, 0xFA, 0xFA};
inline const QColor nearBlack{0x21, 0x21, 0x21};
inline const QColor dashGrey{0xBD, 0xBD, 0xBD};
inline const QColor& editBlue = theme::blue;
inline const QColor deleteRed{0xE5, 0x39, 0x35};
inline const QColor& iconGrey = theme::grey;
inline const QString dash = QStringLiteral("–");

// The background of line `row`: the first line and every other one light grey, the rest white.
inline QColor rowBackground(int row) { return row % 2 == 0 ? rowGrey : QColor(Qt::white); }

// A cell of an optional text: the text in near-black, or "–" in grey when it is absent or empty
// (an import can store an empty text), never a blank cell. Other roles give nothing.
QVariant optionalTextCell(const std::optional<QString>& value, int role);

// The tooltip of an action icon ("Edit", "Delete").
QString actionToolTip(const QString& action);

// A cell of action icons: the actions' names for ActionsRole, nothing for other roles.
QVariant actionsCell(const QStringList& actions, int role);

// A column header of a register: its label, left-aligned unless `centred`.
QVariant headerCell(const char* const* labels, int count, int section, Qt::Orientation orientation,
                    int role, bool centred);

// Paints the cells of a register table: plain or multi-line elided text, badges and action icons,
// and turns a click on an action icon into actionTriggered().
class Delegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where icon `i` of `count` action icons sits in a cell (centred as a group).
    static QRect actionRect(const QRect& cell, int count, int i);

signals:
    void actionTriggered(int row, const QString& action);
};

// Sets up a read-only register view: fixed row height, no grid or selection, the header strip in
// the theme colour, columns sized by flex shares of the view's width, and `emptyText` shown over
// the body while the model has no rows.
void setUpView(QTableView* view, Delegate* delegate, std::vector<int> flexShares, int rowHeight);

// A small calendar, leading the date search and the period line (the text search uses
// glyph::searchIcon, "Add New" glyph::plusIcon).
QIcon calendarIcon();
// A person with a plus sign, for "Add Donor".
QIcon personAddIcon(const QColor& colour);
// A padlock in the given colour, for locked values.
QIcon lockIcon(const QColor& colour);

// A record's code as its register shows it: the text, in bold.
QVariant codeCell(const QString& code, int role);

// A register's "Add New" button (objectName "addNewButton"), flat in the theme's colour.
QPushButton* addNewButton(QWidget* parent);
// The thin line between a register's head (search, count) and its table.
QFrame* divider(QWidget* parent);

// The grey centred text shown over an empty table; returned so the screen can change its text.
QLabel* addEmptyLabel(QTableView* view, const QString& objectName);

// A register's table over `model`, set up as setUpView() does, with its painting delegate and
// the empty-table text (objectName "emptyText"). A click on a row's "edit" icon calls `onEdit`
// with the row, on its "delete" icon `onDelete`; both run in `context`.
struct Table {
    QTableView* view;
    Delegate* delegate;
    QLabel* emptyText;
};
Table makeTable(QWidget* parent, QAbstractItemModel* model, const QString& objectName, std::vector<int> flexShares,
                int rowHeight, QObject* context, std::function<void(int)> onEdit, std::function<void(int)> onDelete);

} // namespace register_table
