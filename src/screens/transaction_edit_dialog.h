#pragma once

#include "database/companions.h"
#include "database/rows.h"
#include "widgets/scrolling_form_dialog.h"

#include <QCoroTask>
#include <optional>

class DateField;
class QComboBox;
class QLineEdit;
struct GlobalSettings;

// The browser's "Edit Transaction" dialog: a locked summary of what cannot change (type, head,
// amount) and the seven fields that can. The date is typed or picked, in the organisation's
// format. Closed by the screen once an update has been written; "Cancel" asks before it throws
// changes away.
class TransactionEditDialog : public ScrollingFormDialog {
    Q_OBJECT
public:
    TransactionEditDialog(const Transaction& tx, const AccountHead& head,
                          const GlobalSettings& settings, QWidget* parent);

    // The change to write, from the trimmed fields; nullopt while problem() has something to say.
    // Empty optional texts, no mode and empty references become NULL. A date left as it was
    // stored is written back as stored (an import may have kept it in another form).
    std::optional<TransactionsCompanion> change() const;
    // What stops the change from being written, with the field it is about: an empty voucher
    // number, a date that is none, a text (the cheque / reference no among them) too long or
    // holding a control character, a ledger reference that is no whole number of at most 15 digits.
    struct Problem {
        QString message;
        QWidget* field;
    };
    std::optional<Problem> problem() const;
    // The books are closed up to `until`: the date picker offers only later dates.
    void setClosedUntil(const std::optional<QDate>& until);

    // "Type: Income  |  Account Head: Rent  |  Amount: ₹150.50": the amount exact, to the paisa,
    // in the organisation's money format.
    static QString summaryText(const Transaction& tx, const AccountHead& head,
                               const GlobalSettings& settings);
    // A manual ledger reference as typed: a decimal whole number with an optional sign and at most
    // 15 digits, else none.
    static std::optional<qint64> parseLedgerRef(const QString& text);

signals:
    void updateRequested();

private:
    QString m_storedDate;
    QString m_shownDate; // what the date field showed when the dialog opened
    DateField* m_date;
    QLineEdit* m_voucher;
    QLineEdit* m_description;
    QComboBox* m_mode;
    QLineEdit* m_reference;
    QLineEdit* m_remarks;
    QLineEdit* m_ledgerRef;
};
