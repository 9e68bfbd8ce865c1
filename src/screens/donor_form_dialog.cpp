/*
 * Builds the add-or-edit donor dialog and turns its fields into checked input. The constructor
 * fills every field from the existing donor or from empty defaults, locks the code when editing,
 * and adds the region list and the family members section. The save button only emits
 * `saveRequested`, so the receiver does the saving. `problem` reports the first field that breaks
 * a text rule, and `missingField` and `codeField` name fields to focus. `input` gives the trimmed
 * values, or nothing when the name is blank or the code is not a positive number. `hasChanges`
 * also counts edits in the family section.
 */
#include "screens/donor_form_dialog.h"

#include "database/field_limits.h"
#include "widgets/form_checks.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DonorFormDialog::DonorFormDialog(const std::optional<Donor>& existing,
                                 const std::vector<Region>& regions,
                                 FamilyMembersSection::Data family, QWidget* parent)
    : ScrollingFormDialog(QStringLiteral("donorFormDialog"),
                          existing ? QStringLiteral("Edit Donor") : QStringLiteral("Add New Donor"),
                          parent)
    , m_editing(existing.has_value())
    , m_donorId(existing ? existing->id : QString())
{
    QWidget* content = this->content();
    QVBoxLayout* col = column();
    // Room for the family members' phone numbers and dates.
    setContentWidth(700);

    // A default donor serves the add case, so one set of field setups handles both adding and
    // editing.
    const Donor d = existing.value_or(Donor{});
    if (m_editing) {
        // The donor's entries of the edit log; the form closes first, as Cancel closes it.
        auto* history = new QPushButton(QStringLiteral("History"), content);
        history->setObjectName(QStringLiteral("donorHistoryButton"));
        history->setToolTip(QStringLiteral("What was changed in this donor, and when"));
        history->setAutoDefault(false);
        auto* top = new QHBoxLayout;
        top->addStretch(1);
        top->addWidget(history);
        col->addLayout(top);
        connect(history, &QPushButton::clicked, this, &DonorFormDialog::closeForHistory);
    }
    m_code = lineField(content, QStringLiteral("donorCodeField"), QStringLiteral("Donor Code *"),
                   m_editing ? QString::number(d.donorCode) : QString());
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setPlaceholderText(QStringLiteral("Digits only"));
    m_code->setToolTip(QStringLiteral("Donor Code: a number, digits only"));
    // The digits-only check is needed only for a new donor: when editing, the field is disabled
    // and holds the stored code.
    if (!m_editing)
        form_checks::digitsOnly(m_code);
    m_code->setEnabled(!m_editing);
    m_name = lineField(content, QStringLiteral("donorNameField"), QStringLiteral("Donor Full Name *"), d.donorName);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelled(content, QStringLiteral("Donor Code *"), m_code), 1);
    row1->addWidget(labelled(content, QStringLiteral("Donor Full Name *"), m_name), 3);
    col->addLayout(row1);

    m_family = lineField(content, QStringLiteral("familyNameField"), QStringLiteral("Family Name / House Name"),
                     d.donorFamilyName.value_or(QString()));
    // The PAN (or another identity number) a receipt prints; kept in capitals, as issued.
    m_taxId = lineField(content, QStringLiteral("taxIdField"), QStringLiteral("Tax ID (PAN)"),
                        d.taxId.value_or(QString()));
    m_taxId->setPlaceholderText(QStringLiteral("Optional"));
    auto* familyRow = new QHBoxLayout;
    familyRow->addWidget(labelled(content, QStringLiteral("Family Name / House Name"), m_family),
                         3);
    familyRow->addWidget(labelled(content, QStringLiteral("Tax ID (PAN)"), m_taxId), 2);
    col->addLayout(familyRow);

    m_phone = lineField(content, QStringLiteral("phoneField"), QStringLiteral("Phone Number"), d.phoneNumber.value_or(QString()));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = lineField(content, QStringLiteral("emailField"), QStringLiteral("Email"), d.email.value_or(QString()));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelled(content, QStringLiteral("Phone Number"), m_phone), 1);
    row2->addWidget(labelled(content, QStringLiteral("Email"), m_email), 1);
    col->addLayout(row2);

    m_address = new QPlainTextEdit(d.address.value_or(QString()), content);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(QStringLiteral("Address"));
    m_address->setTabChangesFocus(true);
    // Two lines of the field's font plus 18 pixels.
    m_address->setFixedHeight(QFontMetrics(m_address->font()).lineSpacing() * 2 + 18);
    col->addWidget(labelled(content, QStringLiteral("Address"), m_address));

    form_checks::limitLength(m_code, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_name, FieldLimits::kMaxName);
    form_checks::limitLength(m_family, FieldLimits::kMaxName);
    form_checks::limitLength(m_phone, FieldLimits::kMaxShortText);
    form_checks::limitLength(m_email, FieldLimits::kMaxName);
    form_checks::limitLength(m_taxId, FieldLimits::kMaxTextCode);

    m_region = new QComboBox(content);
    m_region->setObjectName(QStringLiteral("regionCombo"));
    // The invalid QVariant marks "no region", so `input` leaves the region code unset when this
    // item is chosen.
    m_region->addItem(QStringLiteral("-- None --"), QVariant());
    for (const Region& r : regions)
        m_region->addItem(r.regionName, r.regionCode);
    int current = 0;
    if (d.regionCode) {
        // Returns -1 when no item carries the donor's code.
        current = m_region->findData(*d.regionCode);
        if (current < 0) {
            // A code with no region row (the regions list changed under us): keep it selectable
            // so opening the form never changes the donor by itself.
            m_region->addItem(*d.regionCode, *d.regionCode);
            // For example, with regions A and B the items are None, A and B; a stored code X with
            // no matching region is appended as item 3 and selected.
            current = m_region->count() - 1;
        }
    }
    m_region->setCurrentIndex(current);
    col->addWidget(labelled(content, QStringLiteral("Region"), m_region));

    m_familyMembers = new FamilyMembersSection(std::move(family), content);
    col->addWidget(m_familyMembers);
    // `addButtons` returns the confirm button, whose click is passed straight on as
    // `saveRequested`.
    connect(addButtons(m_editing ? QStringLiteral("Update") : QStringLiteral("Add Donor"), QStringLiteral("saveButton")),
            &QPushButton::clicked, this, &DonorFormDialog::saveRequested);
}

QCoro::Task<> DonorFormDialog::closeForHistory()
{
    QPointer<DonorFormDialog> self(this);
    // Without unsaved changes the form closes at once, without asking.
    if (hasChanges()) {
        auto asking = confirmDiscard(this);
        const bool discard = co_await asking;
        // The dialog may have been destroyed while the question was open, or the user chose to
        // keep the edits.
        if (!self || !discard)
            co_return;
    }
    // Asked already: close without asking again.
    QDialog::reject();
    // Emitted after the dialog is closed, so whatever opens the history finds the form already
    // shut.
    emit historyRequested();
}

bool DonorFormDialog::hasChanges() const
{
    // Compared under the donor's own id: under another, every stored member would differ.
    return ScrollingFormDialog::hasChanges() || !m_familyMembers->changes(m_donorId).isEmpty();
}

std::optional<qint64> DonorFormDialog::parseCode(const QString& text)
{
    // Any status other than ok gives nothing. A zero or negative value is still returned here, and
    // `input` refuses it.
    const form_checks::WholeNumber n = form_checks::parseWholeNumber(text);
    if (!n.ok())
        return std::nullopt;
    return n.value;
}

std::optional<DonorFormDialog::Problem> DonorFormDialog::problem() const
{
    // A locked code is the stored one and is not written again.
    if (!m_editing) {
        const form_checks::WholeNumber code = form_checks::parseWholeNumber(m_code->text());
        // Only an overlong code is reported here. An empty or zero code makes `input` return
        // nothing, and `missingField` then points at the code field if the name is filled.
        if (code.status == form_checks::WholeNumber::Status::TooManyDigits)
            return Problem{*form_checks::wholeNumberProblem(QStringLiteral("Donor Code"), code),
                           m_code};
    }
    const std::pair<QString, QLineEdit*> texts[] = {
        {QStringLiteral("Donor Full Name"), m_name},
        {QStringLiteral("Family Name / House Name"), m_family},
        {QStringLiteral("Phone Number"), m_phone},
        {QStringLiteral("Email"), m_email},
        {QStringLiteral("Tax ID (PAN)"), m_taxId},
    };
    // The first failing field wins, in the order name, family name, phone, email, tax ID, then
    // address, and that field is returned so it can take the focus.
    for (const auto& [label, field] : texts)
        if (auto why = form_checks::textProblem(label, field))
            return Problem{*why, field};
    // The address is the only field given an explicit limit here; the line fields use the limits
    // set on them.
    if (auto why = form_checks::textProblem(QStringLiteral("Address"), m_address, FieldLimits::kMaxText))
        return Problem{*why, m_address};
    return std::nullopt;
}

QWidget* DonorFormDialog::missingField() const
{
    // A blank name takes priority; otherwise the code is the field at fault.
    return m_name->text().trimmed().isEmpty() ? static_cast<QWidget*>(m_name) : m_code;
}

QWidget* DonorFormDialog::codeField() const
{
    return m_code;
}

std::optional<DonorFormDialog::Input> DonorFormDialog::input() const
{
    Input in;
    in.name = m_name->text().trimmed();
    const std::optional<qint64> code = parseCode(m_code->text());
    // The code must parse and be above zero: "0" parses but is refused. When editing, the disabled
    // field still holds the stored code, so this check passes.
    if (in.name.isEmpty() || !code || *code <= 0)
        return std::nullopt;
    in.code = *code;
    in.familyName = trimmedOrNone(m_family->text());
    in.phone = trimmedOrNone(m_phone->text());
    in.email = trimmedOrNone(m_email->text());
    // The tax ID is upper-cased before trimming, so "ab12 " is stored as "AB12" whatever case was
    // typed.
    in.taxId = trimmedOrNone(m_taxId->text().toUpper());
    in.address = trimmedOrNone(m_address->toPlainText());
    const QVariant region = m_region->currentData();
    // The "-- None --" item carries an invalid QVariant, so choosing it leaves `regionCode` unset.
    if (region.isValid())
        in.regionCode = region.toString();
    return in;
}
