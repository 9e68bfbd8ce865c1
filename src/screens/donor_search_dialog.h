#pragma once

#include "database/rows.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDialog>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;

// The donors that match the search query, in load order.
class DonorListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, FamilyNameRole };
    explicit DonorListModel(std::vector<Donor> donors, QObject* parent = nullptr);

    // A donor is listed when its name contains the query (any letter case) or its code written in
    // decimal contains it; the query is used exactly as typed.
    static bool matches(const Donor& donor, const QString& query);
    void setQuery(const QString& query);
    const Donor& donorAt(int row) const { return m_donors[size_t(m_shown[size_t(row)])]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Donor> m_donors;
    std::vector<int> m_shown;
};

// Circular code badge, name as title, family name as subtitle.
class DonorListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Search Donor": a search field over a list of donors; tapping one closes the dialog with it.
// By keyboard: the arrow keys highlight a donor, Enter picks it (or the only one listed), Escape
// cancels.
class DonorSearchDialog : public QDialog {
    Q_OBJECT
public:
    DonorSearchDialog(std::vector<Donor> donors, QWidget* parent = nullptr);

    // Opens the dialog and resolves with the tapped donor, or nullopt on "Cancel" / closing.
    static QCoro::Task<std::optional<Donor>> pick(QWidget* parent, std::vector<Donor> donors);

    DonorListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    const std::optional<Donor>& picked() const { return m_picked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DonorListModel* m_model;
    QLineEdit* m_search;
    QListView* m_list;
    std::optional<Donor> m_picked;
};
