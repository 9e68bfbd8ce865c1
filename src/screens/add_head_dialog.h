#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Add Account Head": a name and a category ("Income" first). "Add" with a blank name does
// nothing; otherwise it asks for the head to be written and the dialog waits for the answer.
class AddAccountHeadDialog : public QDialog {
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
