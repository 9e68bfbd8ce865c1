/*
 * Builds a small form for a new account head: a length-limited name field and an Income/Expense
 * choice. The form saves nothing itself. A valid press of Add emits addRequested with the trimmed
 * name and the chosen category, and the receiver can call setBusy while it works.
 * askToKeepSameHeadName asks whether to keep a head name that is already in use and yields the
 * confirm dialog's answer.
 */
#include "screens/add_head_dialog.h"

#include "database/field_limits.h"
#include "widgets/dialogs.h"
#include "widgets/form_checks.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddAccountHeadDialog::AddAccountHeadDialog(QWidget* parent)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("addHeadDialog"));
    setWindowTitle(QStringLiteral("Add Account Head"));
    auto* col = new QVBoxLayout(this);
    addDialogTitle(this, col, QStringLiteral("Add Account Head"));

    auto* nameLabel = new QLabel(QStringLiteral("Head Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("headNameInput"));
    m_name->setPlaceholderText(QStringLiteral("Head Name"));
    m_name->setMinimumWidth(320);
    m_name->setMaxLength(FieldLimits::kMaxName);
    nameLabel->setBuddy(m_name);
    col->addWidget(nameLabel);
    col->addWidget(m_name);

    auto* categoryLabel = new QLabel(QStringLiteral("Category"), this);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("headCategoryInput"));
    m_category->addItems({QStringLiteral("Income"), QStringLiteral("Expense")});
    // Income is preselected.
    m_category->setCurrentIndex(0);
    categoryLabel->setBuddy(m_category);
    col->addWidget(categoryLabel);
    col->addWidget(m_category);

    auto* cancel = cancelButton(this);
    // Enter in the name field adds, as the button does.
    m_add = filledButton(this, QStringLiteral("Add"), QStringLiteral("addButton"), theme::primary);
    addButtonRow(col, {cancel, m_add});

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] {
        const QString name = m_name->text().trimmed();
        // An empty or all-blank name is ignored silently, without showing a message.
        if (name.isEmpty())
            return;
        if (const auto problem = form_checks::textProblem(QStringLiteral("Head Name"), m_name)) {
            // The message appears on the parent when there is one, otherwise on the dialog itself.
            showSnack(parentWidget() ? parentWidget() : this, *problem);
            return;
        }
        // The dialog is not closed here. It stays open until the receiver acts or the user presses
        // Cancel.
        emit addRequested(name, m_category->currentText());
    });
}

void AddAccountHeadDialog::setBusy(bool busy)
{
    // Only Add is disabled, so Cancel stays usable during the work.
    m_add->setEnabled(!busy);
}

QCoro::Task<bool> askToKeepSameHeadName(QWidget* parent, QString question)
{
    ConfirmOptions o;
    o.title = QStringLiteral("Head Name Already Used");
    o.message = question;
    o.confirmText = QStringLiteral("Yes");
    o.confirmColor = theme::deepPurple;
    o.cancelText = QStringLiteral("No");
    // "No" answers Enter: two heads of one name are usually a slip.
    o.destructive = true;
    co_return co_await confirmDialog(parent, o);
}
