#pragma once

#include "widgets/guarded_dialog.h"

#include <QCoroTask>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Add Account Head": a name and a category ("Income" first). "Add" with a blank name does
// nothing; otherwise it asks for the head to be written and the dialog waits for the answer.
class AddAccountHeadDialog : public GuardedDialog {
    Q_OBJECT
public:
    explicit AddAccountHeadDialog(QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QComboBox* categoryField() const { return m_category; }
    // While a write runs, "Add" is disabled so one press writes one head.
    void setBusy(bool busy);

signals:
    // The trimmed, non-empty name and the chosen category.
    void addRequested(const QString& name, const QString& category);

private:
    QLineEdit* m_name;
    QComboBox* m_category;
    QPushButton* m_add;
};

// Asks the books' question about a head name another head has already ("A head named "…" already
// exists. Add another?"); "No" is the default answer. True when the user chose to keep both.
QCoro::Task<bool> askToKeepSameHeadName(QWidget* parent, QString question);
