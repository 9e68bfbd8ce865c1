#pragma once

#include <QTableView>
#include <vector>

class QLabel;

// The table of a register: rows of one fixed height, columns sharing the width by whole-number
// weights, no grid, and a centred text shown over the empty table (the header stays visible above
// it). From the keyboard, the arrows choose a line, Enter asks to edit it and Delete to delete it.
class FlexTableView : public QTableView {
    Q_OBJECT
public:
    explicit FlexTableView(QWidget* parent = nullptr);

    // Weights per column; a column without a weight keeps its own width.
    void setColumnFlex(std::vector<int> flex);
    void setRowHeight(int height);
    // A header bar in `background` with white bold 14-pixel labels; hidden when not called.
    void showHeaderBar(const QColor& background);

    void setEmptyText(const QString& text);
    QLabel* emptyLabel() const { return m_empty; }

    void setModel(QAbstractItemModel* model) override;

    // A cell's background for every delegate of these tables: the model's Qt::BackgroundRole, or
    // a light purple on the chosen line.
    static void paintCellBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);

signals:
    void editKeyPressed(const QModelIndex& index);
    void deleteKeyPressed(const QModelIndex& index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyFlex();
    void updateEmpty();

    std::vector<int> m_flex;
    QLabel* m_empty;
};
