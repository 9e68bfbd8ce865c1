#include "screens/home_entry_form.h"

#include "books/masters.h"
#include "books/organisation.h"
#include "books/reads.h"
#include "books/vouchers.h"
#include "database/field_limits.h"
#include "platform/clock.h"
#include "providers/app_scope.h"
#include "screens/add_head_dialog.h"
#include "screens/donor_search_dialog.h"
#include "screens/home_style.h"
#include "screens/payment_mode_box.h"
#include "screens/screen_factory.h"
#include "widgets/date_field.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/eliding_label.h"
#include "widgets/field_marks.h"
#include "widgets/form_checks.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace entry_parsing {

std::optional<double> amount(const QString& text)
{
    return form_checks::parseNumber(text);
}

std::optional<QDate> typedDate(const QString& text, const QString& dateFormat)
{
    return typed_dates::parse(text, dateFormat);
}

} // namespace entry_parsing

namespace {

// A warning the treasurer may save past: "Save Anyway" in orange, or back to the field named by
// the cancel text.
QCoro::Task<bool> askSaveAnyway(QWidget* parent, const QString& title, const QString& message,
                                const QString& cancelText)
{
    ConfirmOptions o;
    o.title = title;
    o.message = message;
    o.confirmText = QStringLiteral("Save Anyway");
    o.confirmColor = home_style::orange;
    o.cancelText = cancelText;
    o.icon = QStringLiteral("⚠");
    o.iconColor = home_style::orange;
    return confirmDialog(parent, o);
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    return e;
}

// The label in small semi-bold type, then the field.
QWidget* formField(QWidget* parent, const QString& label, QWidget* field, const QString& name)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* l = new QLabel(label, box);
    l->setObjectName(name + QStringLiteral("Label"));
    l->setStyleSheet(QStringLiteral("font-size: 9pt; font-weight: 600; color: #424242;"));
    col->addWidget(l);
    field->setParent(box);
    // The label names its field for a screen reader.
    l->setBuddy(field);
    col->addWidget(field);
    return box;
}

QPushButton* filledButton(QWidget* parent, const QString& text, const QString& name,
                          home_style::Icon icon, const QColor& background)
{
    auto* b = new QPushButton(home_style::icon(icon, Qt::white), text, parent);
    b->setObjectName(name);
    b->setStyleSheet(theme::filledButtonStyle(background));
    b->setAutoDefault(false);
    return b;
}

void setFixedWidthOrFree(QWidget* w, std::optional<int> width)
{
    if (width) {
        w->setFixedWidth(*width);
    } else {
        w->setMinimumWidth(0);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace

HomeEntryForm::HomeEntryForm(AppScope& scope, PageNavigator& navigator, Reload reload,
                             QWidget* parent)
    : QFrame(parent)
    , m_scope(scope)
    , m_navigator(navigator)
    , m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("entryForm"));
    setStyleSheet(QStringLiteral(
        "#entryForm { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));

    // A date may be typed in any of the accepted forms as well as picked; it is shown in the
    // organisation's format.
    m_date = new DateField(m_scope.settings().dateFormat, this);
    m_date->setObjectName(QStringLiteral("dateInput"));
    m_date->setPlaceholderText(QStringLiteral("Date"));
    m_date->setRange(DatePicker::firstDate(), DatePicker::lastDate());
    // The picker opens at today, whatever the field holds.
    m_date->setPickerAlwaysAtStart(true);
    m_date->setDate(Clock::current().today());

    m_voucher = lineEdit(this, QStringLiteral("voucherInput"), QStringLiteral("Voucher No"));
    m_head = new QComboBox(this);
    m_head->setObjectName(QStringLiteral("headInput"));
    m_head->setPlaceholderText(QStringLiteral("-- Select --"));
    m_head->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_head->setMinimumContentsLength(12);
    m_desc = lineEdit(this, QStringLiteral("descriptionInput"), QStringLiteral("Description"));
    m_amount = lineEdit(this, QStringLiteral("amountInput"), QStringLiteral("0.00"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_donorCode = lineEdit(this, QStringLiteral("donorCodeInput"),
                           QStringLiteral("Code, digits only (if applicable)"));
    m_donorCode->setInputMethodHints(Qt::ImhDigitsOnly);
    form_checks::digitsOnly(m_donorCode);
    m_remarks =
        lineEdit(this, QStringLiteral("remarksInput"), QStringLiteral("Remarks (optional)"));
    m_manualRef =
        lineEdit(this, QStringLiteral("manualRefInput"), QStringLiteral("Manual Ledger Reference"));
    m_manualRef->setInputMethodHints(Qt::ImhDigitsOnly);
    // How the voucher was paid: a choice of the usual modes, or none.
    m_mode = paymentModeBox(this, QStringLiteral("modeInput"));
    m_reference = lineEdit(this, QStringLiteral("referenceInput"),
                           QStringLiteral("Cheque, UTR or card slip (optional)"));
    form_checks::limitLength(m_reference, FieldLimits::kMaxReference);
    form_checks::limitLength(m_date, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_voucher, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_desc, FieldLimits::kMaxText);
    form_checks::limitLength(m_amount, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_donorCode, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_remarks, FieldLimits::kMaxText);
    form_checks::limitLength(m_manualRef, FieldLimits::kMaxShortText);

    m_dateField = formField(this, QStringLiteral("Date"), m_date, QStringLiteral("dateField"));
    m_voucherField = formField(this, QStringLiteral("Receipt / Voucher No"), m_voucher,
                               QStringLiteral("voucherField"));
    m_headField =
        formField(this, QStringLiteral("Account Head"), m_head, QStringLiteral("headField"));
    m_descField =
        formField(this, QStringLiteral("Description"), m_desc, QStringLiteral("descriptionField"));
    m_amountField =
        formField(this, QStringLiteral("Amount"), m_amount, QStringLiteral("amountField"));
    m_donorCodeField = formField(this, QStringLiteral("Donor Code"), m_donorCode,
                                 QStringLiteral("donorCodeField"));
    m_remarksField =
        formField(this, QStringLiteral("Remarks"), m_remarks, QStringLiteral("remarksField"));
    m_manualRefField = formField(this, QStringLiteral("Pre-Digitization Ref"), m_manualRef,
                                 QStringLiteral("manualRefField"));
    m_modeField = formField(this, QStringLiteral("Mode"), m_mode, QStringLiteral("modeField"));
    m_referenceField = formField(this, QStringLiteral("Cheque / Reference No"), m_reference,
                                 QStringLiteral("referenceField"));

    // Tab runs through the fields and "Save" only; the other buttons answer to their mnemonics,
    // which their tooltips name.
    m_addHead = filledButton(this, QStringLiteral("Add &Head"), QStringLiteral("addHeadButton"),
                             home_style::Icon::Add, theme::deepPurple);
    m_addHead->setToolTip(QStringLiteral("Add an account head (Alt+H)"));
    m_search = filledButton(this, QStringLiteral("&Search"), QStringLiteral("searchDonorButton"),
                            home_style::Icon::People, home_style::teal);
    m_search->setToolTip(QStringLiteral("Search the donors by name or code (Alt+S)"));
    m_addDonor = filledButton(this, QStringLiteral("&Add"), QStringLiteral("addDonorButton"),
                              home_style::Icon::PersonAdd, theme::incomeGreen);
    m_addDonor->setToolTip(QStringLiteral("Open the donor register to add a donor (Alt+A)"));
    m_save = filledButton(this, QStringLiteral("Save"), QStringLiteral("saveButton"),
                          home_style::Icon::Save, theme::deepPurple);
    m_save->setToolTip(QStringLiteral("Save the voucher (Enter in any field, or Ctrl+S)"));
    m_saveReceipt = new QPushButton(home_style::icon(home_style::Icon::Save, theme::primary),
                                    QStringLiteral("Save && Receipt"), this);
    m_saveReceipt->setObjectName(QStringLiteral("saveReceiptButton"));
    m_saveReceipt->setToolTip(
        QStringLiteral("Save the voucher and show its receipt to print (Ctrl+Shift+S)"));
    m_saveReceipt->setFocusPolicy(Qt::ClickFocus);
    m_saveReceipt->setAutoDefault(false);
    m_reset = new QPushButton(home_style::icon(home_style::Icon::Refresh, theme::primary),
                              QStringLiteral("&Reset"), this);
    m_reset->setToolTip(QStringLiteral("Empty the form but the date (Alt+R)"));
    for (QPushButton* b : {m_addHead, m_search, m_addDonor, m_reset})
        b->setFocusPolicy(Qt::ClickFocus);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setAutoDefault(false);
    // The second choices next to "Save": outlined, so they read as buttons beside the filled one.
    const QString outlined =
        QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: white; "
                       "border-radius: 6px; padding: 6px 14px; font-weight: 600; } "
                       "QPushButton:focus { border: 2px solid %2; padding: 5px 13px; }")
            .arg(theme::primary.name(), theme::focusRing.name());
    m_reset->setStyleSheet(outlined);
    m_saveReceipt->setStyleSheet(outlined);

    m_badge = new QFrame(this);
    m_badge->setObjectName(QStringLiteral("foundDonorBadge"));
    m_badge->setStyleSheet(QStringLiteral("#foundDonorBadge { background: #E8F5E9; border: 1px "
                                          "solid #43A047; border-radius: 6px; }"));
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(8, 4, 4, 4);
    auto* check = new QLabel(QStringLiteral("✔"), m_badge);
    check->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: bold;"));
    badgeRow->addWidget(check);
    m_badgeText = new ElidingLabel(QString(), m_badge);
    m_badgeText->setObjectName(QStringLiteral("foundDonorName"));
    m_badgeText->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 600;"));
    m_badgeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    badgeRow->addWidget(m_badgeText, 1);
    m_badgeClear = new QToolButton(m_badge);
    m_badgeClear->setObjectName(QStringLiteral("clearDonorButton"));
    m_badgeClear->setText(QStringLiteral("✖"));
    m_badgeClear->setToolTip(QStringLiteral("Unlink the donor"));
    m_badgeClear->setAccessibleName(QStringLiteral("Unlink the donor"));
    m_badgeClear->setAutoRaise(true);
    m_badgeClear->setStyleSheet(QStringLiteral("color: #D32F2F; border: none;"));
    // Emptying the code unlinks the donor too, so the keyboard needs no stop here.
    m_badgeClear->setFocusPolicy(Qt::NoFocus);
    badgeRow->addWidget(m_badgeClear);
    m_badge->hide();

    m_rows = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    m_correctingBar = new QFrame(this);
    m_correctingBar->setObjectName(QStringLiteral("correctingBar"));
    m_correctingBar->setStyleSheet(QStringLiteral(
        "#correctingBar { background: #FFF3E0; border: 1px solid #F57C00; border-radius: 4px; }"));
    auto* correctingRow = new QHBoxLayout(m_correctingBar);
    correctingRow->setContentsMargins(10, 4, 4, 4);
    m_correctingText = new QLabel(m_correctingBar);
    m_correctingText->setObjectName(QStringLiteral("correctingText"));
    QFont correctingFont = m_correctingText->font();
    correctingFont.setBold(true);
    m_correctingText->setFont(correctingFont);
    correctingRow->addWidget(m_correctingText, 1);
    auto* cancelCorrection = new QPushButton(QStringLiteral("Cancel"), m_correctingBar);
    cancelCorrection->setObjectName(QStringLiteral("cancelCorrectingButton"));
    cancelCorrection->setAutoDefault(false);
    correctingRow->addWidget(cancelCorrection);
    m_correctingBar->hide();
    connect(cancelCorrection, &QPushButton::clicked, this, &HomeEntryForm::cancelCorrecting);
    outer->addWidget(m_correctingBar);
    outer->addWidget(m_rows);
    applyLayout(true);

    connect(m_head, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_fillingHeads)
            return;
        if (index < 0)
            m_selectedHeadId.reset();
        else
            m_selectedHeadId = m_head->itemData(index).toString();
        // A number the form suggested follows the kind of the head; one typed by hand stays.
        if (m_selectedHeadId && !m_correcting &&
            (m_voucher->text().trimmed().isEmpty() || m_voucher->text() == m_suggestedNo))
            suggestVoucherNo(categoryOf(*m_selectedHeadId));
    });
    connect(m_addHead, &QPushButton::clicked, this, [this] { showAddAccountHeadDialog(); });
    connect(m_search, &QPushButton::clicked, this, [this] { openDonorSearchDialog(); });
    connect(m_addDonor, &QPushButton::clicked, this, &HomeEntryForm::openDonorRegister);
    connect(m_save, &QPushButton::clicked, this, [this] { saveTransactionRecord(); });
    connect(m_saveReceipt, &QPushButton::clicked, this, [this] { saveAndReceipt(); });
    connect(m_reset, &QPushButton::clicked, this, &HomeEntryForm::resetForm);
    connect(m_badgeClear, &QToolButton::clicked, this, [this] {
        setFoundDonor(std::nullopt);
        m_donorCode->clear();
    });

    // Enter in any field saves, as "Save" does; the date is read first (saveTransactionRecord).
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_date), m_voucher, m_desc, m_amount, m_reference,
                         m_donorCode, m_remarks, m_manualRef})
        connect(e, &QLineEdit::returnPressed, this, [this] { saveTransactionRecord(); });
    m_head->installEventFilter(this);
    m_mode->installEventFilter(this);
    connect(m_donorCode, &QLineEdit::textEdited, this, &HomeEntryForm::onDonorCodeEdited);
    // A number typed by hand is the user's, even when it equals the one suggested.
    connect(m_voucher, &QLineEdit::textEdited, this, [this] { m_suggestedNo.clear(); });
    connect(m_donorCode, &QLineEdit::editingFinished, this, [this] { checkDonorCodeOnLeaving(); });
    setTabOrder();
}

// Reading order, whatever the layout; the buttons but "Save" are reached by their mnemonics.
void HomeEntryForm::setTabOrder()
{
    const std::vector<QWidget*> order = {m_date,    m_voucher,   m_head,      m_desc,
                                         m_amount,  m_mode,      m_reference, m_donorCode,
                                         m_remarks, m_manualRef, m_save};
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void HomeEntryForm::setDateFormat(const QString& dateFormat)
{
    m_date->setDateFormat(dateFormat);
}

void HomeEntryForm::setHeads(const std::vector<AccountHead>& heads)
{
    m_heads = heads;
    m_fillingHeads = true;
    m_head->clear();
    int chosen = -1;
    for (const AccountHead& h : m_heads) {
        if (m_selectedHeadId && chosen < 0 && h.id == *m_selectedHeadId)
            chosen = m_head->count();
        m_head->addItem(h.headName, h.id);
    }
    // A chosen head that is gone would only fail at save; drop it.
    if (chosen < 0)
        m_selectedHeadId.reset();
    m_head->setCurrentIndex(chosen);
    m_fillingHeads = false;
    // The first list of heads: the number after the newest voucher, whatever its kind.
    if (!m_headsSeen) {
        m_headsSeen = true;
        if (!m_correcting && m_voucher->text().isEmpty())
            suggestVoucherNo(QString());
    }
}

QString HomeEntryForm::categoryOf(const QString& headId) const
{
    for (const AccountHead& h : m_heads) {
        if (h.id == headId)
            return h.category;
    }
    return {};
}

QCoro::Task<> HomeEntryForm::suggestVoucherNo(QString category)
{
    QPointer<HomeEntryForm> self(this);
    const quint64 ticket = ++m_suggestTicket;
    std::optional<QString> last;
    try {
        auto reading = books::reads::lastVoucherNo(m_scope.books(), category);
        last = co_await reading;
    } catch (...) {
        co_return; // no suggestion; the field stays as it is
    }
    if (!self || ticket != m_suggestTicket || m_correcting)
        co_return;
    const QString current = m_voucher->text();
    if (!current.trimmed().isEmpty() && current != m_suggestedNo)
        co_return; // typed by hand meanwhile
    m_suggestedNo = last ? books::vouchers::nextNumber(*last) : QString();
    m_voucher->setText(m_suggestedNo);
    // Selected, so that typing another number replaces it.
    m_voucher->selectAll();
}

QCoro::Task<bool> HomeEntryForm::confirmNumberTaken(QString voucherNo, QString category)
{
    QPointer<HomeEntryForm> self(this);
    std::optional<QString> takenOn;
    try {
        auto reading = books::reads::voucherNoTaken(m_scope.books(), voucherNo, category,
                                                    m_correcting ? m_correcting->id : QString());
        takenOn = co_await reading;
    } catch (...) {
        co_return true; // the save itself says what is wrong with the books
    }
    if (!self)
        co_return false;
    if (!takenOn)
        co_return true;
    auto asking = askSaveAnyway(this, QStringLiteral("Voucher No Already Used"),
                                QStringLiteral("Voucher no %1 already exists (%2). Save anyway?")
                                    .arg(voucherNo, m_scope.settings().formatDate(*takenOn)),
                                QStringLiteral("Change Number"));
    const bool yes = co_await asking;
    if (!self)
        co_return false;
    if (!yes) {
        m_voucher->setFocus(Qt::OtherFocusReason);
        m_voucher->selectAll();
    }
    co_return yes;
}

// ---- layout ---------------------------------------------------------------------------------

void HomeEntryForm::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutForWidth();
}

void HomeEntryForm::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    layoutForWidth();
}

void HomeEntryForm::layoutForWidth()
{
    const bool wide = window()->width() >= 700;
    if (wide != m_wide || !m_laidOut)
        applyLayout(wide);
}

// Lays the same field widgets out again in new rows; the old rows' layouts go, the widgets stay.
void HomeEntryForm::applyLayout(bool wide)
{
    m_wide = wide;
    m_laidOut = true;
    delete m_rows->layout();
    auto* col = new QVBoxLayout(m_rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto newRow = [col] {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        col->addLayout(row);
        return row;
    };
    const Qt::Alignment bottom = Qt::AlignBottom;

    if (wide) {
        setFixedWidthOrFree(m_dateField, 160);
        setFixedWidthOrFree(m_voucherField, 180);
        setFixedWidthOrFree(m_donorCodeField, 230);
        QHBoxLayout* r1 = newRow();
        r1->addWidget(m_dateField, 0, bottom);
        r1->addWidget(m_voucherField, 0, bottom);
        r1->addWidget(m_headField, 1, bottom);
        r1->addWidget(m_addHead, 0, bottom);
        setFixedWidthOrFree(m_modeField, 150);
        QHBoxLayout* r2 = newRow();
        r2->addWidget(m_descField, 4, bottom);
        r2->addWidget(m_amountField, 2, bottom);
        r2->addWidget(m_modeField, 0, bottom);
        r2->addWidget(m_referenceField, 2, bottom);
        QHBoxLayout* r3 = newRow();
        r3->addWidget(m_donorCodeField, 0, bottom);
        r3->addWidget(m_search, 0, bottom);
        r3->addWidget(m_addDonor, 0, bottom);
        r3->addWidget(m_badge, 1, bottom);
        r3->addStretch(0);
        QHBoxLayout* r4 = newRow();
        r4->addWidget(m_remarksField, 3, bottom);
        r4->addWidget(m_manualRefField, 2, bottom);
        r4->addWidget(m_save, 0, bottom);
        r4->addWidget(m_saveReceipt, 0, bottom);
        r4->addWidget(m_reset, 0, bottom);
    } else {
        setFixedWidthOrFree(m_dateField, std::nullopt);
        setFixedWidthOrFree(m_voucherField, std::nullopt);
        setFixedWidthOrFree(m_donorCodeField, std::nullopt);
        QHBoxLayout* r1 = newRow();
        r1->addWidget(m_dateField, 1, bottom);
        r1->addWidget(m_voucherField, 1, bottom);
        QHBoxLayout* r2 = newRow();
        r2->addWidget(m_headField, 1, bottom);
        r2->addWidget(m_addHead, 0, bottom);
        setFixedWidthOrFree(m_modeField, std::nullopt);
        QHBoxLayout* r3 = newRow();
        r3->addWidget(m_descField, 3, bottom);
        r3->addWidget(m_amountField, 2, bottom);
        QHBoxLayout* paid = newRow();
        paid->addWidget(m_modeField, 2, bottom);
        paid->addWidget(m_referenceField, 3, bottom);
        QHBoxLayout* r4 = newRow();
        r4->addWidget(m_donorCodeField, 1, bottom);
        r4->addWidget(m_search, 0, bottom);
        r4->addWidget(m_addDonor, 0, bottom);
        col->addWidget(m_badge);
        QHBoxLayout* r5 = newRow();
        r5->addWidget(m_remarksField, 3, bottom);
        r5->addWidget(m_manualRefField, 2, bottom);
        QHBoxLayout* r6 = newRow();
        r6->addStretch(1);
        r6->addWidget(m_save);
        r6->addWidget(m_saveReceipt);
        r6->addWidget(m_reset);
        r6->addStretch(1);
    }
}

// ---- actions --------------------------------------------------------------------------------

bool HomeEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A closed head list lets Enter through to save, as in every other field.
        if ((watched == m_head || watched == m_mode) && enter) {
            saveTransactionRecord();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool HomeEntryForm::commitTypedDate()
{
    if (m_date->commit())
        return true;
    refuse(*m_date->problem(), m_date);
    return false;
}

void HomeEntryForm::showSnack(const QString& message, bool isSuccess)
{
    ::showSnack(this, message, isSuccess ? theme::incomeGreen : theme::snackStandard);
}

void HomeEntryForm::refuse(const QString& message, QWidget* field)
{
    showSnack(message);
    field_marks::mark(field, message);
}

void HomeEntryForm::setFoundDonor(std::optional<Donor> donor)
{
    // A link set or cleared here outranks a look-up of a typed code still under way.
    ++m_donorMatchTicket;
    m_foundDonor = std::move(donor);
    if (m_foundDonor) {
        QString text = m_foundDonor->donorName;
        if (m_foundDonor->donorFamilyName && !m_foundDonor->donorFamilyName->isEmpty())
            text += QStringLiteral(" (%1)").arg(*m_foundDonor->donorFamilyName);
        m_badgeText->setText(text);
        m_badgeText->updateToolTip();
    }
    m_badge->setVisible(m_foundDonor.has_value());
}

void HomeEntryForm::setClosedUntil(const std::optional<QDate>& until)
{
    m_date->setPickerFirst(until ? until->addDays(1) : QDate());
}

QCoro::Task<> HomeEntryForm::readClosedDate()
{
    // Nothing but this form is touched after the read: the books may be switched or closed
    // while it waits, and whoever asked for it does not wait for it.
    QPointer<HomeEntryForm> self(this);
    std::optional<QDate> until;
    try {
        auto reading = books::reads::closedUntil(m_scope.books());
        until = co_await reading;
    } catch (...) {
        co_return; // the picker keeps what it offered
    }
    if (self)
        setClosedUntil(until);
}

QCoro::Task<> HomeEntryForm::selectDate()
{
    // Every awaited call in this file is bound to a local first: GCC 12 destroys a temporary
    // (such as a lambda with captures) inside a co_await expression twice.
    auto picking = m_date->pick();
    co_await picking;
}

QCoro::Task<std::optional<Donor>> HomeEntryForm::performDonorLookup()
{
    QPointer<HomeEntryForm> self(this);
    const QString text = m_donorCode->text().trimmed();
    if (text.isEmpty())
        co_return std::nullopt;
    const form_checks::WholeNumber code = form_checks::parseWholeNumber(text);
    if (!code.ok()) {
        refuse(code.status == form_checks::WholeNumber::Status::TooManyDigits
                   ? *form_checks::wholeNumberProblem(QStringLiteral("Donor Code"), code)
                   : QStringLiteral("Donor code must be a number."),
               m_donorCode);
        co_return std::nullopt;
    }
    std::optional<Donor> found;
    try {
        auto lookingUp = books::reads::donorByCode(m_scope.books(), code.value);
        found = co_await lookingUp;
    } catch (...) {
        // The look-up could not run: leave the link as it was.
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    setFoundDonor(found);
    if (!found)
        refuse(books::vouchers::donorCodeNotFoundText(), m_donorCode);
    co_return found;
}

// Leaving the code field says at once whether the code names a donor: the badge shows it, or the
// message does (the field marked, the focus left where the user took it).
QCoro::Task<> HomeEntryForm::checkDonorCodeOnLeaving()
{
    if (m_saving || m_foundDonor)
        co_return;
    QPointer<HomeEntryForm> self(this);
    const QString text = m_donorCode->text().trimmed();
    if (text.isEmpty())
        co_return;
    const form_checks::WholeNumber code = form_checks::parseWholeNumber(text);
    if (!code.ok())
        co_return; // said at save
    const quint64 ticket = m_donorMatchTicket;
    std::optional<Donor> found;
    try {
        auto lookingUp = books::reads::donorByCode(m_scope.books(), code.value);
        found = co_await lookingUp;
    } catch (...) {
        co_return;
    }
    // Only the answer for the code still in the field counts, and a save says it itself.
    if (!self || ticket != m_donorMatchTicket || m_foundDonor || m_saving)
        co_return;
    if (found) {
        setFoundDonor(found);
        co_return;
    }
    const QString message = books::vouchers::donorCodeNotFoundText();
    showSnack(message);
    field_marks::mark(m_donorCode, message, false);
}

QCoro::Task<> HomeEntryForm::openDonorSearchDialog()
{
    QPointer<HomeEntryForm> self(this);
    std::vector<Donor> donors;
    try {
        auto loading = books::reads::donors(m_scope.books());
        donors = co_await loading;
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    auto picking = DonorSearchDialog::pick(this, std::move(donors));
    const std::optional<Donor> picked = co_await picking;
    if (!self || !picked)
        co_return;
    setFoundDonor(picked);
    m_donorCode->setText(QString::number(picked->donorCode));
}

QCoro::Task<> HomeEntryForm::showAddAccountHeadDialog()
{
    auto* dlg = new AddAccountHeadDialog(this);
    connect(dlg, &AddAccountHeadDialog::addRequested, this,
            [this, dlg](const QString& name, const QString& category) {
                addHead(dlg, name, category);
            });
    auto running = runDialog(dlg);
    co_await running;
}

QCoro::Task<> HomeEntryForm::addHead(AddAccountHeadDialog* dialog, QString name, QString category)
{
    QPointer<HomeEntryForm> self(this);
    QPointer<AddAccountHeadDialog> dlg(dialog);
    dlg->setBusy(true);
    books::Outcome added;
    auto sameName = books::heads::SameName::Refuse;
    for (;;) {
        try {
            auto writing = books::heads::add(m_scope.books(), name, category, 0,
                                             books::Source::entryForm(), sameName);
            added = co_await writing;
        } catch (...) {
            // Nothing was written; the dialog keeps what was typed.
            if (dlg)
                dlg->setBusy(false);
            co_return;
        }
        // A name another head has: the user says whether both are meant.
        if (added.status != books::Outcome::Status::Duplicate || !dlg ||
            sameName == books::heads::SameName::Allow)
            break;
        auto asking = askToKeepSameHeadName(dlg, added.message);
        const bool keepBoth = co_await asking;
        if (!dlg)
            co_return;
        if (!keepBoth) {
            dlg->setBusy(false);
            field_marks::mark(dlg->nameField(), added.message);
            co_return;
        }
        sameName = books::heads::SameName::Allow;
    }
    if (!added.ok()) {
        if (dlg)
            dlg->setBusy(false);
        if (self)
            showSnack(added.message);
        co_return;
    }
    if (dlg)
        dlg->accept();
    if (!self)
        co_return;
    auto reloading = m_reload();
    co_await reloading;
}

QCoro::Task<> HomeEntryForm::saveTransactionRecord()
{
    // One press, one voucher: "Save" stays disabled until this save has finished.
    if (m_saving)
        co_return;
    // A date still being typed is read first; a refused one stops the save (its snack says why).
    if (!commitTypedDate())
        co_return;
    QPointer<HomeEntryForm> self(this);
    m_saving = true;
    m_save->setEnabled(false);
    m_saveReceipt->setEnabled(false);
    auto saving = runSave();
    co_await saving;
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    m_saveReceipt->setEnabled(true);
}

QCoro::Task<> HomeEntryForm::saveAndReceipt()
{
    if (m_saving)
        co_return;
    m_receiptAfterSave = true;
    QPointer<HomeEntryForm> self(this);
    auto saving = saveTransactionRecord();
    co_await saving;
    if (self)
        m_receiptAfterSave = false;
}

QCoro::Task<> HomeEntryForm::runSave()
{
    QPointer<HomeEntryForm> self(this);
    if (!m_selectedHeadId) {
        refuse(QStringLiteral("Please select an Account Head."), m_head);
        co_return;
    }
    if (m_amount->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please enter an amount."), m_amount);
        co_return;
    }
    const std::optional<double> amount = entry_parsing::amount(m_amount->text());
    if (const auto problem = form_checks::amountProblem(amount)) {
        refuse(*problem, m_amount);
        co_return;
    }
    if (m_voucher->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("Please enter a Voucher / Receipt No."), m_voucher);
        co_return;
    }
    if (const auto problem = typedInputProblem()) {
        refuse(problem->first, problem->second);
        co_return;
    }
    // A typed code must name a donor: the voucher is not saved without the donor meant. To save
    // it without one, the code is cleared.
    std::optional<qint64> donorCode;
    if (!m_foundDonor && !m_donorCode->text().trimmed().isEmpty()) {
        auto lookingUp = performDonorLookup();
        co_await lookingUp;
        if (!self)
            co_return;
        if (!m_foundDonor) {
            if (field_marks::isMarked(m_donorCode))
                co_return;
            // The look-up could not run; the books look the code up themselves.
            donorCode = form_checks::parseWholeNumber(m_donorCode->text()).value;
        }
    }

    const GlobalSettings settings = m_scope.settings();
    const QString date = m_date->isoText();
    if (!settings.isWithinPeriod(date)) {
        auto asking =
            askSaveAnyway(this, QStringLiteral("Date Outside Accounting Period"),
                          QStringLiteral("The transaction date ") + settings.formatDate(date) +
                              QStringLiteral(" is outside the current accounting period\n(") +
                              settings.formatDateTime(settings.periodStart) +
                              QStringLiteral(" — ") + settings.formatDateTime(settings.periodEnd) +
                              QStringLiteral(").\n\nDo you want to save it anyway?"),
                          QStringLiteral("Change Date"));
        const bool yes = co_await asking;
        if (!self)
            co_return;
        if (!yes) {
            m_date->setFocus(Qt::OtherFocusReason);
            co_return;
        }
    }
    const QString category = categoryOf(*m_selectedHeadId);
    auto checkingNumber = confirmNumberTaken(m_voucher->text().trimmed(), category);
    const bool numberAccepted = co_await checkingNumber;
    if (!self || !numberAccepted)
        co_return;

    // Description and remarks are stored as typed, empty ones as empty texts.
    const form_checks::WholeNumber ref = form_checks::parseWholeNumber(m_manualRef->text());
    books::vouchers::VoucherInput voucher{
        .date = date,
        .voucherNo = m_voucher->text().trimmed(),
        .headId = *m_selectedHeadId,
        .amount = *amount,
        .memberId = m_foundDonor ? std::optional<QString>(m_foundDonor->id) : std::nullopt,
        .donorCode = donorCode,
        .description = m_desc->text().trimmed(),
        .remarks = m_remarks->text().trimmed(),
        .preDigitizationRef = ref.ok() ? std::optional<qint64>(ref.value) : std::nullopt,
        .paymentMode = chosenPaymentMode(m_mode),
        .referenceNo = m_reference->text().trimmed().isEmpty()
                           ? std::nullopt
                           : std::optional<QString>(m_reference->text().trimmed())};
    books::Outcome saved;
    const bool correcting = m_correcting.has_value();
    const QString correctedId = correcting ? m_correcting->id : QString();
    if (correcting && donorCode) {
        refuse(books::vouchers::donorCodeNotFoundText(), m_donorCode);
        co_return;
    }
    try {
        auto writing = correcting
                           ? books::vouchers::correct(m_scope.books(), m_correcting->id,
                                                      books::vouchers::wholeCorrection(voucher),
                                                      books::Source::entryForm())
                           : books::vouchers::add(m_scope.books(), std::move(voucher),
                                                  books::Source::entryForm());
        saved = co_await writing;
    } catch (...) {
        // Nothing was written; the form keeps everything for another try.
        co_return;
    }
    if (!self)
        co_return;
    if (!saved.ok()) {
        // Refused (a head or donor gone meanwhile): the form keeps everything; say why, at the
        // field it is about.
        if (saved.message.contains(QLatin1String("donor"), Qt::CaseInsensitive))
            refuse(saved.message, m_donorCode);
        else if (saved.message.contains(QLatin1String("account head")))
            refuse(saved.message, m_head);
        else
            showSnack(saved.message);
        co_return;
    }
    clearAfterSave();
    // The next voucher of the same day starts at its number, the next of the series suggested.
    m_voucher->setFocus(Qt::OtherFocusReason);
    if (!correcting)
        suggestVoucherNo(category);
    auto reloading = m_reload();
    co_await reloading;
    if (!self)
        co_return;
    showSnack(correcting ? QStringLiteral("Voucher corrected.")
                         : QStringLiteral("Transaction saved successfully."),
              true);
    if (m_receiptAfterSave)
        emit savedForReceipt(correcting ? correctedId : saved.id);
}

std::optional<std::pair<QString, QWidget*>> HomeEntryForm::typedInputProblem() const
{
    // Against the form's limits, not the fields' own: a correction shows a longer stored text
    // whole (see startCorrecting).
    const std::tuple<QString, QLineEdit*, int> texts[] = {
        {QStringLiteral("Receipt / Voucher No"), m_voucher, FieldLimits::kMaxShortText},
        {QStringLiteral("Description"), m_desc, FieldLimits::kMaxText},
        {QStringLiteral("Remarks"), m_remarks, FieldLimits::kMaxText},
        {QStringLiteral("Cheque / Reference No"), m_reference, FieldLimits::kMaxReference},
    };
    for (const auto& [label, field, limit] : texts)
        if (auto problem = form_checks::textProblem(label, field->text(), limit))
            return std::pair<QString, QWidget*>(*problem, field);
    // An empty reference stays NULL; anything else must be a whole number that fits.
    if (!m_manualRef->text().trimmed().isEmpty())
        if (auto problem =
                form_checks::wholeNumberProblem(QStringLiteral("Pre-Digitization Ref"),
                                                form_checks::parseWholeNumber(m_manualRef->text())))
            return std::pair<QString, QWidget*>(*problem, m_manualRef);
    return std::nullopt;
}

// The badge follows the typed code: a code that names a donor links it at once, and a code that
// no longer names the linked donor unlinks it. Saving still looks an unlinked code up as before.
void HomeEntryForm::onDonorCodeEdited(const QString& text)
{
    const form_checks::WholeNumber code = form_checks::parseWholeNumber(text);
    if (m_foundDonor && !(code.ok() && code.value == m_foundDonor->donorCode))
        setFoundDonor(std::nullopt);
    const quint64 ticket = ++m_donorMatchTicket;
    if (code.ok() && !m_foundDonor)
        matchTypedDonorCode(ticket, code.value);
}

QCoro::Task<> HomeEntryForm::matchTypedDonorCode(quint64 ticket, qint64 code)
{
    QPointer<HomeEntryForm> self(this);
    std::optional<Donor> found;
    try {
        auto lookingUp = books::reads::donorByCode(m_scope.books(), code);
        found = co_await lookingUp;
    } catch (...) {
        // No match shown; saving looks the code up again.
        co_return;
    }
    // Only the answer for the code in the field now counts.
    if (!self || ticket != m_donorMatchTicket || m_foundDonor || !found)
        co_return;
    setFoundDonor(found);
}

void HomeEntryForm::clearAfterSave()
{
    m_correcting.reset();
    m_correctingBar->hide();
    setFoundDonor(std::nullopt);
    m_voucher->clear();
    m_desc->clear();
    m_amount->clear();
    m_donorCode->clear();
    m_remarks->clear();
    m_manualRef->clear();
    m_mode->setCurrentIndex(0);
    m_reference->clear();
    // Back to what a person may type, after a correction that showed a longer stored text.
    form_checks::limitLength(m_voucher, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_reference, FieldLimits::kMaxReference);
    m_suggestedNo.clear();
    m_selectedHeadId.reset();
    m_fillingHeads = true;
    m_head->setCurrentIndex(-1);
    m_fillingHeads = false;
}

void HomeEntryForm::resetForm()
{
    clearAfterSave();
}

void HomeEntryForm::openDonorRegister()
{
    // The register is on its own; the home screen is not reloaded when it closes.
    m_navigator.push(createManageDonorsScreen({m_scope, m_navigator}));
}

void HomeEntryForm::startCorrecting(const Transaction& voucher, const std::optional<Donor>& donor)
{
    clearAfterSave();
    m_correcting = voucher;
    m_date->setDate(QDate::fromString(voucher.transactionDate, Qt::ISODate));
    // A text an import brought may be longer than the form lets a person type: it is shown whole,
    // and saving says it is too long rather than cutting it short unseen.
    const auto showWhole = [](QLineEdit* field, const QString& text) {
        field->setMaxLength(std::max(field->maxLength(), int(text.size())));
        field->setText(text);
    };
    showWhole(m_voucher, voucher.voucherNo);
    m_selectedHeadId = voucher.headId;
    m_fillingHeads = true;
    m_head->setCurrentIndex(m_head->findData(voucher.headId));
    m_fillingHeads = false;
    m_desc->setText(voucher.description.value_or(QString()));
    m_amount->setText(QString::number(voucher.amount, 'f', 2));
    if (donor) {
        m_donorCode->setText(QString::number(donor->donorCode));
        setFoundDonor(donor);
    }
    m_remarks->setText(voucher.remarks.value_or(QString()));
    if (voucher.preDigitizationRef)
        m_manualRef->setText(QString::number(*voucher.preDigitizationRef));
    showPaymentMode(m_mode, voucher.paymentMode);
    showWhole(m_reference, voucher.referenceNo.value_or(QString()));
    m_correctingText->setText(
        QStringLiteral("Correcting voucher %1 of %2")
            .arg(voucher.voucherNo, m_scope.settings().formatDate(voucher.transactionDate)));
    m_correctingBar->show();
    m_amount->setFocus(Qt::OtherFocusReason);
}

void HomeEntryForm::cancelCorrecting()
{
    clearAfterSave();
}
