/*
 * Builds the period's strip as one row of three labelled figure boxes split by thin rules, and
 * keeps a pointer to each amount label so setFigures can later set its text and colour. The
 * constructor shows zeros until a caller passes real figures and a formatter.
 */
#include "screens/home_balance_bar.h"

#include "screens/home_style.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Replaces the label's whole style sheet, so colour, size and weight are set together on every
// call and no earlier colour lingers.
void setAmountColour(QLabel* amount, const QColor& colour, int points)
{
    amount->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;")
                              .arg(colour.name())
                              .arg(points));
}

// One figure: a small grey label above its amount.
QLabel* stat(QWidget* parent, QHBoxLayout* row, const QString& label, const QString& name,
             bool large)
{
    // Only the amount label is returned; the caption text never changes. Object names come from
    // `name`, so "income" gives incomeCaption and incomeAmount. Stretch 1 gives the three boxes
    // equal shares of the row's width.
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setObjectName(name + QStringLiteral("Caption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: #757575; font-size: %1pt;").arg(large ? 13 : 12));
    auto* amount = new QLabel(box);
    amount->setObjectName(name + QStringLiteral("Amount"));
    amount->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);
    col->addWidget(amount);
    row->addWidget(box, 1);
    return amount;
}

void divider(QWidget* parent, QHBoxLayout* row)
{
    auto* rule = new QFrame(parent);
    // Fixed at 1×40 px and added with stretch 0, so the rules never take width from the figures.
    rule->setFixedSize(1, 40);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(home_style::balanceRule.name()));
    row->addWidget(rule, 0, Qt::AlignVCenter);
}

} // namespace

BalanceBar::BalanceBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("balanceBar"));
    setStyleSheet(
        QStringLiteral("#balanceBar { background: %1; }").arg(home_style::balanceStrip.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    m_income = stat(this, row, QStringLiteral("Income"), QStringLiteral("income"), false);
    divider(this, row);
    m_balance = stat(this, row, QStringLiteral("Balance"), QStringLiteral("balance"), true);
    divider(this, row);
    m_expense = stat(this, row, QStringLiteral("Expense"), QStringLiteral("expense"), false);
    // Shows zeros as whole numbers until the first real setFigures call.
    setFigures(0, 0, 0, [](double v) { return QString::number(v, 'f', 0); });
}

void BalanceBar::setFigures(double income, double expense, double balance, const Formatter& format)
{
    m_income->setText(format(income));
    m_expense->setText(format(expense));
    m_balance->setText(format(balance));
    setAmountColour(m_income, theme::incomeGreen, 15);
    setAmountColour(m_expense, theme::expenseRed, 15);
    // Zero counts as not negative, so a balance of 0 is purple and -0.5 is red, at 20pt against
    // 15pt for income and expense.
    setAmountColour(m_balance, balance >= 0 ? theme::deepPurple : theme::expenseRed, 20);
}
