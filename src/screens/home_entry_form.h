#pragma once

#include "database/rows.h"

#include <QCoroTask>
#include <QDate>
#include <QFrame>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class DateField;
class ElidingLabel;
class AppScope;
class PageNavigator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class AddAccountHeadDialog;

// How the entry form reads what was typed into the amount and the date.
namespace entry_parsing {
// Digits with an optional leading minus and one decimal point, plain or grouped by commas in
// either style ("1,500", "1,50,000", "1,500.50"), after trimming; nullopt when it is anything
// else ("1e5" included). Too large to hold gives an infinity.
std::optional<double> amount(const QString& text);
// A typed date in any of the accepted forms (typed_dates::parse); nullopt when it is none.
std::optional<QDate> typedDate(const QString& text, const QString& dateFormat);
} // namespace entry_parsing

// The voucher entry form: date, voucher number, account head, description, amount, how it was paid
// and its reference, donor code with the donor look-up and search, remarks and manual reference;
// "Save" writes one voucher.
// Lays itself out in four rows when the window is 700 wide or more and in six rows otherwise,
// re-using the same fields, so switching never loses what was typed.
class HomeEntryForm : public QFrame {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;
    HomeEntryForm(AppScope& scope, PageNavigator& navigator, Reload reload,
                  QWidget* parent = nullptr);

    // The heads of the last reload, in load order. The chosen head stays chosen while it exists.
    void setHeads(const std::vector<AccountHead>& heads);
    // The books are closed up to `until`: the date picker offers only later dates.
    void setClosedUntil(const std::optional<QDate>& until);
    // Reads the date the books are closed up to and keeps the date picker after it.
    QCoro::Task<> readClosedDate();

    QCoro::Task<> selectDate();
    QCoro::Task<std::optional<Donor>> performDonorLookup();
    QCoro::Task<> openDonorSearchDialog();
    QCoro::Task<> showAddAccountHeadDialog();
    QCoro::Task<> saveTransactionRecord();
    // Saves as "Save" does, then asks for the saved voucher's receipt (savedForReceipt).
    QCoro::Task<> saveAndReceipt();
    void resetForm();
    void openDonorRegister();
    // Reads a date typed into the date field. A date is shown again in the organisation's format;
    // any other text stays as typed, marked, and a snack names the forms accepted.
    bool commitTypedDate();
    // Dates are shown and read in the organisation's format.
    void setDateFormat(const QString& dateFormat);

    // Fills the form with `voucher` (and its donor) and marks it "Correcting voucher NO of DATE":
    // saving then replaces that voucher (it keeps its id) instead of adding one.
    void startCorrecting(const Transaction& voucher, const std::optional<Donor>& donor);
    // Leaves the correction: the form is emptied and saves new vouchers again.
    void cancelCorrecting();
    bool isCorrecting() const { return m_correcting.has_value(); }

    const std::optional<QString>& selectedHeadId() const { return m_selectedHeadId; }
    const std::optional<Donor>& foundDonor() const { return m_foundDonor; }
    bool isWide() const { return m_wide; }
    bool isSaving() const { return m_saving; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The voucher saved by saveAndReceipt(), whose receipt is wanted.
    void savedForReceipt(const QString& voucherId);

private:
    QCoro::Task<> runSave();
    QCoro::Task<> addHead(AddAccountHeadDialog* dialog, QString name, QString category);
    void showSnack(const QString& message, bool isSuccess = false);
    // The message as a snack, and the field it is about marked and focused.
    void refuse(const QString& message, QWidget* field);
    void setFoundDonor(std::optional<Donor> donor);
    // The first problem of the typed texts and numbers (lengths, control characters, the manual
    // reference) with its field, or nullopt.
    std::optional<std::pair<QString, QWidget*>> typedInputProblem() const;
    void onDonorCodeEdited(const QString& text);
    QCoro::Task<> checkDonorCodeOnLeaving();
    QCoro::Task<> matchTypedDonorCode(quint64 ticket, qint64 code);
    void setTabOrder();
    // The number that follows the last voucher of `category` ("R011" after "R010"), put into the
    // voucher field and selected, unless the field holds a number typed by hand.
    QCoro::Task<> suggestVoucherNo(QString category);
    // Asks "Voucher no N already exists (DATE). Save anyway?" when a voucher of the same kind has
    // the number; true when the save goes on.
    QCoro::Task<bool> confirmNumberTaken(QString voucherNo, QString category);
    QString categoryOf(const QString& headId) const;
    void clearAfterSave();
    void applyLayout(bool wide);
    void layoutForWidth();

    AppScope& m_scope;
    PageNavigator& m_navigator;
    Reload m_reload;

    DateField* m_date;
    QLineEdit* m_voucher;
    QLineEdit* m_desc;
    QLineEdit* m_amount;
    QLineEdit* m_donorCode;
    QLineEdit* m_remarks;
    QLineEdit* m_manualRef;
    QComboBox* m_head;
    QComboBox* m_mode;
    QLineEdit* m_reference;

    // Each field with its label above it.
    QWidget* m_dateField;
    QWidget* m_voucherField;
    QWidget* m_headField;
    QWidget* m_descField;
    QWidget* m_amountField;
    QWidget* m_donorCodeField;
    QWidget* m_remarksField;
    QWidget* m_manualRefField;
    QWidget* m_modeField;
    QWidget* m_referenceField;

    QPushButton* m_addHead;
    QPushButton* m_search;
    QPushButton* m_addDonor;
    QPushButton* m_save;
    QPushButton* m_reset;
    QPushButton* m_saveReceipt;
    bool m_receiptAfterSave = false;
    QFrame* m_badge;
    ElidingLabel* m_badgeText;
    QToolButton* m_badgeClear;

    QWidget* m_rows; // holds the rows of the current layout
    QFrame* m_correctingBar;
    QLabel* m_correctingText;
    std::optional<Transaction> m_correcting; // the voucher a save replaces
    bool m_wide = true;
    bool m_laidOut = false;
    bool m_saving = false;
    bool m_fillingHeads = false;
    quint64 m_donorMatchTicket = 0; // the newest typed code's look-up; older answers are dropped
    QString m_suggestedNo;          // the number the form put into the voucher field, if any
    quint64 m_suggestTicket = 0;    // the newest suggestion's look-up
    bool m_headsSeen = false;

    std::optional<QString> m_selectedHeadId;
    std::optional<Donor> m_foundDonor;
    std::vector<AccountHead> m_heads;
};
