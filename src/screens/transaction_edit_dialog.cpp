/*
 * Builds and checks the Edit Transaction form. The constructor lays out a locked summary of type,
 * head and amount above editable fields filled from the transaction, and keeps two texts: the
 * stored date and what the date field first showed. problem() checks the fields in screen order
 * and reports the first one at fault. change() uses problem() as its gate and turns the trimmed
 * fields into a TransactionsCompanion. The date is read back from the field only when its text
 * differs from what was first shown, so a stored date the field cannot parse survives an edit of
 * the other fields.
 */
#include "screens/transaction_edit_dialog.h"

#include "providers/global_settings.h"
#include "database/field_limits.h"
#include "screens/payment_mode_box.h"
#include "screens/registers_table.h"
#include "widgets/date_field.h"
#include "widgets/date_picker.h"
#include "widgets/form_checks.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kAmberFill{0xFF, 0xF8, 0xE1};
const QColor kAmberBorder{0xFF, 0xE0, 0x82};
const QColor kOrange{0xEF, 0x6C, 0x00};

} // namespace

TransactionEditDialog::TransactionEditDialog(const Transaction& tx, const AccountHead& head,
                                             const GlobalSettings& settings, QWidget* parent)
    : ScrollingFormDialog(QStringLiteral("editTransactionDialog"), QStringLiteral("Edit Transaction"), parent)
    , m_storedDate(tx.transactionDate)
{
    QWidget* content = this->content();
    QVBoxLayout* col = column();

    auto* summaryBox = new QWidget(content);
    summaryBox->setObjectName(QStringLiteral("lockedSummaryBox"));
    summaryBox->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector limits the amber fill, border and rounding to the box itself, so
    // the lock icon and summary label inside do not draw their own frames.
    summaryBox->setStyleSheet(QStringLiteral("#lockedSummaryBox { background: %1; border: 1px solid %2; "
                                             "border-radius: 6px; }")
                                  .arg(kAmberFill.name(), kAmberBorder.name()));
    auto* summaryRow = new QHBoxLayout(summaryBox);
    summaryRow->setContentsMargins(10, 8, 10, 8);
    auto* lock = new QLabel(summaryBox);
    lock->setPixmap(register_table::lockIcon(kOrange).pixmap(16, 16));
    auto* summary = new QLabel(summaryText(tx, head, settings), summaryBox);
    summary->setObjectName(QStringLiteral("lockedSummary"));
    // Plain text, so a category or head name holding markup characters is shown as typed.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kOrange.name()));
    summaryRow->addWidget(lock);
    summaryRow->addWidget(summary, 1);
    col->addWidget(summaryBox);

    m_date = new DateField(settings.dateFormat, content);
    m_date->setObjectName(QStringLiteral("editDate"));
    m_date->setPlaceholderText(QStringLiteral("Date *"));
    // Bounds both typing and picking to DatePicker's first and last dates; setClosedUntil() later
    // narrows only the picker's start.
    m_date->setRange(DatePicker::firstDate(), DatePicker::lastDate());
    // A date stored as yyyy-MM-dd is shown in the organisation's format; one an import kept in
    // another form is shown as it is.
    const QDate stored = QDate::fromString(tx.transactionDate, QStringLiteral("yyyy-MM-dd"));
    if (stored.isValid())
        m_date->setDate(stored);
    else
        m_date->setText(tx.transactionDate);
    // Taken after the field has been filled, so this is the field's own rendering of the stored
    // date. problem() and change() compare against this text, not against m_storedDate.
    m_shownDate = m_date->text();
    m_voucher = lineField(content, QStringLiteral("editVoucher"), QStringLiteral("Voucher / Receipt No *"), tx.voucherNo);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelled(content, QStringLiteral("Date *"), m_date), 1);
    row1->addWidget(labelled(content, QStringLiteral("Voucher / Receipt No *"), m_voucher), 1);
    col->addLayout(row1);

    m_description = lineField(content, QStringLiteral("editDescription"), QStringLiteral("Description"),
                          tx.description.value_or(QString()));
    col->addWidget(labelled(content, QStringLiteral("Description"), m_description));

    // How it was paid, as the entry form has it, after the description in the Tab order.
    m_mode = paymentModeBox(content, QStringLiteral("editMode"));
    showPaymentMode(m_mode, tx.paymentMode);
    m_reference = lineField(content, QStringLiteral("editReference"),
                            QStringLiteral("Cheque, UTR or card slip (optional)"),
                            tx.referenceNo.value_or(QString()));
    form_checks::limitLength(m_reference, FieldLimits::kMaxReference);
    auto* paid = new QHBoxLayout;
    paid->addWidget(labelled(content, QStringLiteral("Mode"), m_mode), 2);
    paid->addWidget(labelled(content, QStringLiteral("Cheque / Reference No"), m_reference), 3);
    col->addLayout(paid);

    m_remarks = lineField(content, QStringLiteral("editRemarks"), QStringLiteral("Remarks"), tx.remarks.value_or(QString()));
    m_ledgerRef = lineField(content, QStringLiteral("editLedgerRef"), QStringLiteral("Manual Ledger Ref"),
                        tx.preDigitizationRef ? QString::number(*tx.preDigitizationRef) : QString());
    // Only a hint to input methods; a sign, spaces or letters can still be typed, and problem()
    // and parseLedgerRef() decide what is accepted.
    m_ledgerRef->setInputMethodHints(Qt::ImhDigitsOnly);
    form_checks::limitLength(m_voucher, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_description, FieldLimits::kMaxText);
    form_checks::limitLength(m_remarks, FieldLimits::kMaxText);
    form_checks::limitLength(m_ledgerRef, FieldLimits::kMaxShortText);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelled(content, QStringLiteral("Remarks"), m_remarks), 3);
    row2->addWidget(labelled(content, QStringLiteral("Manual Ledger Ref"), m_ledgerRef), 2);
    col->addLayout(row2);
    // Update only emits updateRequested. The owner of the dialog asks problem() or change() and
    // closes the dialog once the write has succeeded.
    connect(addButtons(QStringLiteral("Update"), QStringLiteral("updateButton")), &QPushButton::clicked, this,
            &TransactionEditDialog::updateRequested);
}

QString TransactionEditDialog::summaryText(const Transaction& tx, const AccountHead& head,
                                           const GlobalSettings& settings)
{
    // A copy with paise forced on, so an amount of 150.5 shows as 150.50 even where the
    // organisation hides paise. The settings passed in are left as they were.
    const GlobalSettings exact = settings.copyWith({.showPaise = true});
    return QStringLiteral("Type: ") + head.category + QStringLiteral("  |  Account Head: ") + head.headName +
           QStringLiteral("  |  Amount: ") + exact.formatCurrency(tx.amount);
}

std::optional<qint64> TransactionEditDialog::parseLedgerRef(const QString& text)
{
    // Whatever parseWholeNumber does not accept, such as "12.5" or "12a", gives nullopt, which
    // change() writes as no reference.
    const form_checks::WholeNumber n = form_checks::parseWholeNumber(text);
    if (!n.ok())
        return std::nullopt;
    return n.value;
}

std::optional<TransactionEditDialog::Problem> TransactionEditDialog::problem() const
{
    // The date as stored is taken back unread; anything typed must be a date.
    if (m_date->text() != m_shownDate)
        if (const auto why = m_date->problem())
            return Problem{*why, m_date};
    // Trimmed first, so a voucher number of spaces alone counts as empty. This check runs before
    // the text checks, so an empty voucher gets this message rather than a generic one.
    if (m_voucher->text().trimmed().isEmpty())
        return Problem{QStringLiteral("Please enter a Voucher / Receipt No."), m_voucher};
    // These three texts are checked in this order for length and control characters; the first one
    // at fault is the one reported and focused.
    const std::pair<QString, QLineEdit*> texts[] = {
        {QStringLiteral("Voucher / Receipt No"), m_voucher},
        {QStringLiteral("Description"), m_description},
        {QStringLiteral("Remarks"), m_remarks},
    };
    for (const auto& [label, field] : texts)
        if (auto why = form_checks::textProblem(label, field))
            return Problem{*why, field};
    // Checked against the limit itself: the field is widened to show a longer reference a
    // workbook brought, which the books would refuse.
    if (auto why = form_checks::textProblem(QStringLiteral("Cheque / Reference No"),
                                            m_reference->text().trimmed(),
                                            FieldLimits::kMaxReference))
        return Problem{*why, m_reference};
    // A blank ledger reference is allowed and ends the checks, since every earlier field has
    // passed by this point.
    if (m_ledgerRef->text().trimmed().isEmpty())
        return std::nullopt;
    // A reference that is not blank must parse as a whole number; text such as "12.5" or one with
    // too many digits is reported against the ledger field.
    if (auto why = form_checks::wholeNumberProblem(QStringLiteral("Pre-Digitization Ref"),
                                                   form_checks::parseWholeNumber(m_ledgerRef->text())))
        return Problem{*why, m_ledgerRef};
    return std::nullopt;
}

std::optional<TransactionsCompanion> TransactionEditDialog::change() const
{
    // Runs every check again, so no caller can obtain a change that problem() would refuse.
    if (problem())
        return std::nullopt;
    TransactionsCompanion c;
    // When the date text is still what was first shown, for example an imported date kept in a
    // form other than yyyy-MM-dd, the stored text is written back. An edited date is written as
    // isoText().
    c.transactionDate = m_date->text() == m_shownDate ? m_storedDate : m_date->isoText();
    c.voucherNo = m_voucher->text().trimmed();
    c.description = trimmedOrNone(m_description->text());
    c.remarks = trimmedOrNone(m_remarks->text());
    c.paymentMode = slotOf(chosenPaymentMode(m_mode));
    c.referenceNo = trimmedOrNone(m_reference->text());
    c.preDigitizationRef = parseLedgerRef(m_ledgerRef->text());
    return c;
}

void TransactionEditDialog::setClosedUntil(const std::optional<QDate>& until)
{
    // The first day the picker offers is the day after the closing date. With the books open, a
    // null QDate is passed.
    m_date->setPickerFirst(until ? until->addDays(1) : QDate());
}
