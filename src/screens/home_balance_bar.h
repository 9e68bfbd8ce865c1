#pragma once

#include <QFrame>
#include <functional>

class QLabel;

// The period's three figures on a light purple strip: Income | Balance (large) | Expense.
class BalanceBar : public QFrame {
    Q_OBJECT
public:
    using Formatter = std::function<QString(double)>;
    explicit BalanceBar(QWidget* parent = nullptr);
    void setFigures(double income, double expense, double balance, const Formatter& format);

    QLabel* incomeLabel() const { return m_income; }
    QLabel* expenseLabel() const { return m_expense; }
    QLabel* balanceLabel() const { return m_balance; }

private:
    QLabel* m_income;
    QLabel* m_balance;
    QLabel* m_expense;
};
