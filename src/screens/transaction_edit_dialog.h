#pragma once

#include "database/companions.h"
#include "database/rows.h"
#include "widgets/scrolling_form_dialog.h"

#include <QCoroTask>
#include <optional>

class QLineEdit;

// The browser's "Edit Transaction" dialog: a locked summary of what cannot change (type, head,
// amount) and the five fields that can. Closed only by its own buttons: "Cancel", or the screen
// once an update has been written.
class TransactionEditDialog : public ScrollingFormDialog {
    Q_OBJECT
public:
    TransactionEditDialog(const Transaction& tx, const AccountHead& head, QWidget* parent);

    // The change to write, from the trimmed fields; nullopt while the date or the voucher number
    // is empty. Empty optional texts and an empty reference become NULL.
    std::optional<TransactionsCompanion> change() const;
    // What stops the change from being written, named by its field: a text too long or holding a
    // control character, a reference that is no whole number of at most 15 digits.
    std::optional<QString> problem() const;

    // "Type: Income  |  Account Head: Rent  |  Amount: 150.50".
    static QString summaryText(const Transaction& tx, const AccountHead& head);
    // A manual ledger reference as typed: a decimal whole number with an optional sign and at most
    // 15 digits, else none.
    static std::optional<qint64> parseLedgerRef(const QString& text);

signals:
    void updateRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> pickDate();

    QLineEdit* m_date;
    QLineEdit* m_voucher;
    QLineEdit* m_description;
    QLineEdit* m_remarks;
    QLineEdit* m_ledgerRef;
    bool m_picking = false;
};
