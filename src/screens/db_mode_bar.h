#pragma once

#include "providers/db_mode.h"

#include <QCoroTask>
#include <QWidget>

class AppScope;
class QLabel;

// The band at the top of the home screen that shows which database is in use; a click anywhere
// on it, or Enter or Space while it has the focus, asks to switch to the other one.
class DbModeBar : public QWidget {
    Q_OBJECT
public:
    explicit DbModeBar(AppScope& scope, QWidget* parent = nullptr);
    QString text() const;
    // What a click does: confirm, then switch.
    QCoro::Task<> requestSwitch();

signals:
    // A confirmed switch has gone through: the home screen reloads from the new database, so the
    // bar and the figures below it always belong together.
    void switched();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMode(DbMode mode);

    AppScope& m_scope;
    QLabel* m_icon;
    QLabel* m_text;
};
