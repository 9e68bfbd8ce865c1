#pragma once

#include <QWidget>

class QHBoxLayout;
class ElidingLabel;
class QLabel;
class QPushButton;

// The purple bar at the top of every page: an optional back arrow, the title (white, bold, 16)
// and action buttons on the right.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, bool withBack, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    // A white text button on the right, in the order added.
    QPushButton* addTextAction(const QString& text, const QString& objectName);
    void addWidget(QWidget* w);

signals:
    void backRequested();

private:
    ElidingLabel* m_title;
    QHBoxLayout* m_actions;
};
