#include "screens/transaction_edit_dialog.h"

#include "platform/clock.h"
#include "providers/global_settings.h"
#include "database/field_limits.h"
#include "screens/registers_table.h"
#include "widgets/date_picker.h"
#include "widgets/form_checks.h"
#include "widgets/theme.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kAmberFill{0xFF, 0xF8, 0xE1};
const QColor kAmberBorder{0xFF, 0xE0, 0x82};
const QColor kOrange{0xEF, 0x6C, 0x00};

} // namespace

TransactionEditDialog::TransactionEditDialog(const Transaction& tx, const AccountHead& head, QWidget* parent)
    : ScrollingFormDialog(QStringLiteral("editTransactionDialog"), QStringLiteral("Edit Transaction"), parent)
{
    QWidget* content = this->content();
    QVBoxLayout* col = column();

    auto* summaryBox = new QWidget(content);
    summaryBox->setObjectName(QStringLiteral("lockedSummaryBox"));
    summaryBox->setAttribute(Qt::WA_StyledBackground, true);
    summaryBox->setStyleSheet(QStringLiteral("#lockedSummaryBox { background: %1; border: 1px solid %2; "
                                             "border-radius: 6px; }")
                                  .arg(kAmberFill.name(), kAmberBorder.name()));
    auto* summaryRow = new QHBoxLayout(summaryBox);
    summaryRow->setContentsMargins(10, 8, 10, 8);
    auto* lock = new QLabel(summaryBox);
    lock->setPixmap(register_table::lockIcon(kOrange).pixmap(16, 16));
    auto* summary = new QLabel(summaryText(tx, head), summaryBox);
    summary->setObjectName(QStringLiteral("lockedSummary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kOrange.name()));
    summaryRow->addWidget(lock);
    summaryRow->addWidget(summary, 1);
    col->addWidget(summaryBox);

    m_date = lineField(content, QStringLiteral("editDate"), QStringLiteral("Date *"), tx.transactionDate);
    m_date->setReadOnly(true);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->installEventFilter(this);
    m_voucher = lineField(content, QStringLiteral("editVoucher"), QStringLiteral("Voucher / Receipt No *"), tx.voucherNo);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelled(content, QStringLiteral("Date *"), m_date), 1);
    row1->addWidget(labelled(content, QStringLiteral("Voucher / Receipt No *"), m_voucher), 1);
    col->addLayout(row1);

    m_description = lineField(content, QStringLiteral("editDescription"), QStringLiteral("Description"),
                          tx.description.value_or(QString()));
    col->addWidget(labelled(content, QStringLiteral("Description"), m_description));

    m_remarks = lineField(content, QStringLiteral("editRemarks"), QStringLiteral("Remarks"), tx.remarks.value_or(QString()));
    m_ledgerRef = lineField(content, QStringLiteral("editLedgerRef"), QStringLiteral("Manual Ledger Ref"),
                        tx.preDigitizationRef ? QString::number(*tx.preDigitizationRef) : QString());
    m_ledgerRef->setInputMethodHints(Qt::ImhDigitsOnly);
    form_checks::limitLength(m_voucher, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_description, FieldLimits::kMaxText);
    form_checks::limitLength(m_remarks, FieldLimits::kMaxText);
    form_checks::limitLength(m_ledgerRef, FieldLimits::kMaxShortText);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelled(content, QStringLiteral("Remarks"), m_remarks), 3);
    row2->addWidget(labelled(content, QStringLiteral("Manual Ledger Ref"), m_ledgerRef), 2);
    col->addLayout(row2);
    connect(addButtons(QStringLiteral("Update"), QStringLiteral("updateButton")), &QPushButton::clicked, this, [this] {
        if (change())
            emit updateRequested();
    });
}

QString TransactionEditDialog::summaryText(const Transaction& tx, const AccountHead& head)
{
    return QStringLiteral("Type: ") + head.category + QStringLiteral("  |  Account Head: ") + head.headName +
           QStringLiteral("  |  Amount: ") + QString::number(tx.amount, 'f', 2);
}

std::optional<qint64> TransactionEditDialog::parseLedgerRef(const QString& text)
{
    const form_checks::WholeNumber n = form_checks::parseWholeNumber(text);
    if (!n.ok())
        return std::nullopt;
    return n.value;
}

std::optional<QString> TransactionEditDialog::problem() const
{
    const std::pair<QString, QLineEdit*> texts[] = {
        {QStringLiteral("Voucher / Receipt No"), m_voucher},
        {QStringLiteral("Description"), m_description},
        {QStringLiteral("Remarks"), m_remarks},
    };
    for (const auto& [label, field] : texts)
        if (auto problem = form_checks::textProblem(label, field))
            return problem;
    if (m_ledgerRef->text().trimmed().isEmpty())
        return std::nullopt;
    return form_checks::wholeNumberProblem(QStringLiteral("Pre-Digitization Ref"),
                                           form_checks::parseWholeNumber(m_ledgerRef->text()));
}

std::optional<TransactionsCompanion> TransactionEditDialog::change() const
{
    const QString date = m_date->text().trimmed();
    const QString voucher = m_voucher->text().trimmed();
    if (date.isEmpty() || voucher.isEmpty())
        return std::nullopt;
    TransactionsCompanion c;
    c.transactionDate = date;
    c.voucherNo = voucher;
    c.description = trimmedOrNone(m_description->text());
    c.remarks = trimmedOrNone(m_remarks->text());
    c.preDigitizationRef = parseLedgerRef(m_ledgerRef->text());
    return c;
}

bool TransactionEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pickDate();
        return true;
    }
    return ScrollingFormDialog::eventFilter(watched, event);
}

QCoro::Task<> TransactionEditDialog::pickDate()
{
    if (m_picking)
        co_return;
    m_picking = true;
    QPointer<TransactionEditDialog> self(this);
    const QDate first = DatePicker::firstDate();
    const QDate last = DatePicker::lastDate();
    QDate initial = parseIsoDateTime(m_date->text()).date();
    if (!initial.isValid())
        initial = Clock::current().today();
    // A stored date outside the picker's range would leave nothing selectable; start at the edge.
    initial = std::clamp(initial, first, last);
    auto picking = DatePicker::current().pick(this, initial, first, last);
    const std::optional<QDate> picked = co_await picking;
    if (!self)
        co_return;
    m_picking = false;
    if (picked)
        m_date->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
}
