#include "screens/transaction_edit_dialog.h"

#include "platform/clock.h"
#include "providers/global_settings.h"
#include "screens/registers_table.h"
#include "widgets/date_picker.h"
#include "widgets/theme.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kAmberFill{0xFF, 0xF8, 0xE1};
const QColor kAmberBorder{0xFF, 0xE0, 0x82};
const QColor kOrange{0xEF, 0x6C, 0x00};

QLineEdit* field(QWidget* parent, const QString& objectName, const QString& label, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    e->setPlaceholderText(label);
    e->setToolTip(label);
    return e;
}

// A field with its label above it, as one column.
QWidget* labelled(QWidget* parent, const QString& label, QWidget* input)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* l = new QLabel(label, box);
    l->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    col->addWidget(l);
    col->addWidget(input);
    return box;
}

std::optional<QString> textOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

TransactionEditDialog::TransactionEditDialog(const Transaction& tx, const AccountHead& head, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("editTransactionDialog"));
    setWindowTitle(QStringLiteral("Edit Transaction"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Edit Transaction"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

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

    m_date = field(content, QStringLiteral("editDate"), QStringLiteral("Date *"), tx.transactionDate);
    m_date->setReadOnly(true);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->installEventFilter(this);
    m_voucher = field(content, QStringLiteral("editVoucher"), QStringLiteral("Voucher / Receipt No *"), tx.voucherNo);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelled(content, QStringLiteral("Date *"), m_date), 1);
    row1->addWidget(labelled(content, QStringLiteral("Voucher / Receipt No *"), m_voucher), 1);
    col->addLayout(row1);

    m_description = field(content, QStringLiteral("editDescription"), QStringLiteral("Description"),
                          tx.description.value_or(QString()));
    col->addWidget(labelled(content, QStringLiteral("Description"), m_description));

    m_remarks = field(content, QStringLiteral("editRemarks"), QStringLiteral("Remarks"), tx.remarks.value_or(QString()));
    m_ledgerRef = field(content, QStringLiteral("editLedgerRef"), QStringLiteral("Manual Ledger Ref"),
                        tx.preDigitizationRef ? QString::number(*tx.preDigitizationRef) : QString());
    m_ledgerRef->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelled(content, QStringLiteral("Remarks"), m_remarks), 3);
    row2->addWidget(labelled(content, QStringLiteral("Manual Ledger Ref"), m_ledgerRef), 2);
    col->addLayout(row2);
    col->addStretch(1);
    scroll->setWidget(content);
    scroll->setMinimumWidth(content->width() + 24);
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 8, 560));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    m_update = new QPushButton(QStringLiteral("Update"), this);
    m_update->setObjectName(QStringLiteral("updateButton"));
    m_update->setStyleSheet(theme::filledButtonStyle(theme::deepPurple));
    // Enter in a field saves; it must never pick "Cancel" and throw the input away.
    cancel->setAutoDefault(false);
    m_update->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_update);
    outer->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] {
        m_closing = true;
        QDialog::reject();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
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
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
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
    c.description = textOrNull(m_description->text());
    c.remarks = textOrNull(m_remarks->text());
    c.preDigitizationRef = parseLedgerRef(m_ledgerRef->text());
    return c;
}

void TransactionEditDialog::setBusy(bool busy) { m_update->setEnabled(!busy); }

void TransactionEditDialog::finish()
{
    m_closing = true;
    accept();
}

void TransactionEditDialog::reject()
{
    // Escape and the window's close button do nothing: typed corrections are not thrown away by
    // accident. "Cancel" closes.
    if (m_closing)
        QDialog::reject();
}

bool TransactionEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pickDate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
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
