#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class AppScope;
class QLabel;
class QPushButton;

// Closing the books up to a date, from the History page and Global Settings alike: the date is
// picked, a confirmation names it, and the change is an operation of the books (logged).
namespace close_books {

// The date the books of the current mode are closed up to, if any.
QCoro::Task<std::optional<QDate>> closedUntil(AppScope& scope);

// "Close the books up to…": true when the books were closed (or the date moved).
QCoro::Task<bool> askToClose(QWidget* host, AppScope& scope);
// "Reopen the Books": true when they were opened again.
QCoro::Task<bool> askToReopen(QWidget* host, AppScope& scope);

// "The books are open." or "The books are closed up to DATE."
QString stateText(const std::optional<QDate>& until, const QString& dateFormat);

} // namespace close_books

// "The books are closed up to DATE." with "Close the books up to…" and "Reopen the Books".
class ClosedPeriodRow : public QWidget {
    Q_OBJECT
public:
    explicit ClosedPeriodRow(AppScope& scope, QWidget* parent = nullptr);
    // Reads the date again.
    QCoro::Task<> refresh();

signals:
    // The books were closed, the date moved or the books reopened.
    void changed();
    // A read of the date finished.
    void refreshed();

private:
    QCoro::Task<> ask(bool close);

    AppScope& m_scope;
    QLabel* m_state;
    QPushButton* m_close;
    QPushButton* m_reopen;
    std::optional<QDate> m_until;
};
