/*
 * Edits a donor's family members in memory inside the donor form. The section copies the stored
 * members into a working list, shows it through FamilyMembersModel and opens MemberForm to add or
 * edit one. submit checks the form and writes into the working list, and deleteMember asks first
 * and then removes a member by id. Nothing is stored here: changes() compares the working list by
 * id with the members as loaded. It returns what was added, updated (with the earlier value) and
 * deleted, for the donor save to apply.
 */
#include "screens/family_members_section.h"

#include "books/ids.h"
#include "database/field_limits.h"
#include "platform/clock.h"
#include "screens/registers_table.h"
#include "widgets/date_field.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"
#include "widgets/form_checks.h"
#include "widgets/form_dialog.h"
#include "widgets/glyph_icons.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The member table's row height, also used to size the table.
constexpr int kRowHeight = 34;
constexpr int kVisibleRows = 4;
// The form in which dates of birth are normally stored.
const QString kIsoDate = QStringLiteral("yyyy-MM-dd");

} // namespace

// ---- the list ----

FamilyMembersModel::FamilyMembersModel(const FamilyMembersSection::Data& data, QObject* parent)
    : FlatTableModel(parent)
    , m_settings(data.settings)
{
    // Maps relation codes to their labels for the Relation column.
    for (const Relationship& r : data.relationships)
        m_labels.insert(r.relationCode, r.relation);
}

// Wide enough for a phone number with its country code and a date in any offered format.
std::vector<int> FamilyMembersModel::flexShares() { return {2, 4, 4, 3, 4, 2}; }

void FamilyMembersModel::show(const std::vector<DonorFamily>& members)
{
    beginResetModel();
    m_members = members;
    endResetModel();
}

QVariant FamilyMembersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_members.size()))
        return {};
    const DonorFamily& m = m_members[size_t(index.row())];
    if (role == Qt::BackgroundRole)
        return register_table::rowBackground(index.row());
    auto optionalCell = [role](const std::optional<QString>& v) { return register_table::optionalTextCell(v, role); };
    switch (index.column()) {
    case Code:
        if (role == Qt::DisplayRole)
            return QString::number(m.familyMemberCode);
        break;
    case Name:
        if (role == Qt::DisplayRole)
            return m.familyMemberName;
        break;
    case Relation:
        // The label; a code with no relationship row shows as the code itself.
        return optionalCell(m.relationCode ? std::optional<QString>(m_labels.value(*m.relationCode, *m.relationCode))
                                           : std::nullopt);
    case DateOfBirth:
        // Stored dates are shown in the organisation's chosen format.
        return optionalCell(m.dateOfBirth ? std::optional<QString>(m_settings.formatDate(*m.dateOfBirth)) : std::nullopt);
    case Phone:
        return optionalCell(m.phoneNumber);
    case Actions:
        return register_table::actionsCell({QStringLiteral("edit"), QStringLiteral("delete")}, role);
    default:
        break;
    }
    return {};
}

QVariant FamilyMembersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const labels[ColumnCount] = {"Code", "Name", "Relation", "Date of Birth", "Phone", "Actions"};
    return register_table::headerCell(labels, ColumnCount, section, orientation, role, section == Actions);
}

// ---- the member form ----

class FamilyMembersSection::MemberForm : public FormDialog {
public:
    MemberForm(const FamilyMembersSection::Data& data, const std::optional<DonorFamily>& existing,
               qint64 suggestedCode, QWidget* parent)
        : FormDialog(existing ? QStringLiteral("Edit Family Member") : QStringLiteral("Add Family Member"),
                     existing ? QStringLiteral("Update") : QStringLiteral("Add"), parent)
    {
        setObjectName(QStringLiteral("familyMemberForm"));
        setMinimumWidth(380);
        // An empty member when adding, so the fields below start blank.
        const DonorFamily m = existing.value_or(DonorFamily{});

        // A new member starts with the next free code, ready to be typed over.
        code = new QLineEdit(QString::number(existing ? m.familyMemberCode : suggestedCode), this);
        code->setObjectName(QStringLiteral("memberCodeField"));
        code->setPlaceholderText(QStringLiteral("Digits only"));
        code->setMaxLength(FieldLimits::kMaxCodeDigits);
        code->setInputMethodHints(Qt::ImhDigitsOnly);
        form_checks::digitsOnly(code);
        // Preselected, so typing replaces the suggested code.
        code->selectAll();
        addField(QStringLiteral("Member Code (digits)"), code);

        name = new QLineEdit(m.familyMemberName, this);
        name->setObjectName(QStringLiteral("memberNameField"));
        name->setMaxLength(FieldLimits::kMaxName);
        addField(QStringLiteral("Name"), name);

        relation = new QComboBox(this);
        relation->setObjectName(QStringLiteral("memberRelationCombo"));
        // An invalid QVariant marks "none"; submit turns it into no relation code.
        relation->addItem(QStringLiteral("-- None --"), QVariant());
        for (const Relationship& r : data.relationships)
            relation->addItem(r.relation, r.relationCode);
        int current = 0;
        if (m.relationCode) {
            current = relation->findData(*m.relationCode);
            if (current < 0) {
                // A code whose relationship has gone stays selectable, so opening the form
                // changes nothing by itself.
                relation->addItem(*m.relationCode, *m.relationCode);
                current = relation->count() - 1;
            }
        }
        relation->setCurrentIndex(current);
        addField(QStringLiteral("Relation"), relation);

        // Typed in the organisation's format or picked; the picker reaches back by month and
        // year. A date of birth an import kept in another form is shown, and kept, as it is.
        dob = new DateField(data.settings.dateFormat, this);
        dob->setObjectName(QStringLiteral("memberDobField"));
        dob->setPlaceholderText(data.settings.dateFormat);
        dob->setOptional(true);
        // The max() keeps the range valid even if the clock's today were before 1900.
        dob->setRange(QDate(1900, 1, 1), std::max(QDate(1900, 1, 1), Clock::current().today()));
        storedDob = m.dateOfBirth;
        if (m.dateOfBirth) {
            const QDate d = QDate::fromString(*m.dateOfBirth, kIsoDate);
            // A valid ISO date is set as a date; any other stored text is shown unchanged.
            if (d.isValid())
                dob->setDate(d);
            else
                dob->setText(*m.dateOfBirth);
        }
        // Taken after filling, so later comparisons can tell whether the user touched the date.
        shownDob = dob->text();
        addField(QStringLiteral("Date of Birth"), dob);

        phone = new QLineEdit(m.phoneNumber.value_or(QString()), this);
        phone->setObjectName(QStringLiteral("memberPhoneField"));
        phone->setMaxLength(FieldLimits::kMaxShortText);
        phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        addField(QStringLiteral("Phone"), phone);
    }

    // The date of birth to store (yyyy-MM-dd, or the stored text when it was left as it was).
    std::optional<QString> dateOfBirth() const
    {
        // Untouched: the stored text is returned unchanged, even when it is not ISO.
        if (dob->text() == shownDob)
            return storedDob;
        const QString iso = dob->isoText();
        // A cleared field means no date of birth.
        return iso.isEmpty() ? std::nullopt : std::optional<QString>(iso);
    }

    // What is wrong with a date of birth typed here; nothing when it was left as it was.
    std::optional<QString> dobProblem() const
    {
        // An untouched date is never reported, even if the stored text would not parse.
        if (dob->text() == shownDob)
            return std::nullopt;
        return dob->problem(QStringLiteral("Date of Birth"));
    }

    QLineEdit* code;
    QLineEdit* name;
    QComboBox* relation;
    DateField* dob;
    QLineEdit* phone;

private:
    std::optional<QString> storedDob;
    // The field's text right after the form was filled.
    QString shownDob;
};

// ---- the section ----

FamilyMembersSection::FamilyMembersSection(Data data, QWidget* parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_members(m_data.members)
{
    setObjectName(QStringLiteral("familyMembersSection"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Family Members"), this);
    title->setObjectName(QStringLiteral("familyMembersTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    auto* add = new QPushButton(QStringLiteral("Add Member"), this);
    add->setObjectName(QStringLiteral("addMemberButton"));
    add->setIcon(glyph::plusIcon(theme::primary));
    add->setFlat(true);
    add->setAutoDefault(false);
    add->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::primary.name()));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(add);
    col->addLayout(titleRow);

    // The model reads the relationship labels and the date settings from m_data.
    m_model = new FamilyMembersModel(m_data, this);
    // The table's edit and delete actions pass the row clicked.
    const auto table = register_table::makeTable(
        this, m_model, QStringLiteral("membersTable"), FamilyMembersModel::flexShares(), kRowHeight, this,
        [this](int row) { openMemberForm(row); }, [this](int row) { deleteMember(row); });
    m_view = table.view;
    table.emptyText->setObjectName(QStringLiteral("membersEmptyText"));
    table.emptyText->setText(QStringLiteral("No family members."));
    // Room for a few members under the header; more scroll.
    m_view->setFixedHeight(kRowHeight * (kVisibleRows + 1) + 4);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_view);

    connect(add, &QPushButton::clicked, this, [this] { openMemberForm(); });
    // Shows the members as loaded.
    refresh();
}

QString FamilyMembersSection::requiredText() { return QStringLiteral("Member Code (number) and Name are required."); }

QString FamilyMembersSection::duplicateText(qint64 code)
{
    return books::donors::duplicateMemberCodeText(code);
}

void FamilyMembersSection::refresh() { m_model->show(m_members); }

void FamilyMembersSection::say(const QString& text)
{
    // On the page under the donor form, where the donor form's own messages appear.
    QWidget* page = window() ? window()->parentWidget() : nullptr;
    showSnack(page ? page : this, text);
}

QCoro::Task<> FamilyMembersSection::openMemberForm(std::optional<int> row)
{
    std::optional<DonorFamily> existing;
    if (row) {
        // A row that no longer exists opens nothing.
        if (*row < 0 || *row >= int(m_members.size()))
            co_return;
        existing = m_members[size_t(*row)];
    }
    // The suggested code is worked out when the form opens; the QPointer turns null if the form is
    // destroyed.
    QPointer<MemberForm> form = new MemberForm(m_data, existing, nextFreeCode(), this);
    // The form stays open while submit runs; submit accepts it only on success.
    connect(form, &FormDialog::submitRequested, this, [this, form, row] {
        if (form)
            submit(form, row);
    });
    // Returns at once; the result arrives through submitRequested, not through this coroutine.
    form->open();
}

qint64 FamilyMembersSection::nextFreeCode() const
{
    // Starting from 0, with no members anywhere, the suggestion is 1.
    qint64 highest = 0;
    for (qint64 c : m_data.codesOfOthers)
        highest = std::max(highest, c);
    for (const DonorFamily& m : m_members)
        highest = std::max(highest, m.familyMemberCode);
    // For example, other donors' codes 3 and 7 and this donor's 5 suggest 8.
    return std::min(highest + 1, FieldLimits::kMaxCode);
}

void FamilyMembersSection::submit(MemberForm* form, std::optional<int> row)
{
    const QString name = form->name->text().trimmed();
    bool ok = false;
    // ok turns false for a non-number, or one too large for qint64.
    const qint64 code = form->code->text().trimmed().toLongLong(&ok, 10);
    // Codes must lie in 1..kMaxCode; an empty name is marked first, otherwise the code.
    if (name.isEmpty() || !ok || code <= 0 || code > FieldLimits::kMaxCode) {
        say(requiredText());
        field_marks::mark(name.isEmpty() ? static_cast<QWidget*>(form->name) : form->code,
                          requiredText());
        return;
    }
    // The date is checked only after name and code pass.
    if (const auto why = form->dobProblem()) {
        say(*why);
        field_marks::mark(form->dob, *why);
        return;
    }
    // Unique across all members: those of other donors as stored, and this donor's as they
    // stand in the form (a code freed by a delete or an edit here may be reused).
    bool taken = m_data.codesOfOthers.contains(code);
    for (int i = 0; i < int(m_members.size()) && !taken; ++i)
        taken = (!row || i != *row) && m_members[size_t(i)].familyMemberCode == code;
    if (taken) {
        say(duplicateText(code));
        field_marks::mark(form->code, duplicateText(code));
        return;
    }

    // An edit starts from the existing member, keeping its id and donor; a new member gets a fresh
    // id.
    DonorFamily m = row ? m_members[size_t(*row)] : DonorFamily{};
    if (!row)
        m.id = books::newId();
    m.familyMemberCode = code;
    m.familyMemberName = name;
    m.dateOfBirth = form->dateOfBirth();
    const QString phone = form->phone->text().trimmed();
    m.phoneNumber = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    const QVariant relation = form->relation->currentData();
    m.relationCode = relation.isValid() ? std::optional<QString>(relation.toString()) : std::nullopt;
    if (row)
        m_members[size_t(*row)] = m;
    else
        m_members.push_back(m);
    refresh();
    // Only a valid submission closes the form; each failure above leaves it open with the field
    // marked.
    form->accept();
}

QCoro::Task<> FamilyMembersSection::deleteMember(int row)
{
    if (row < 0 || row >= int(m_members.size()))
        co_return;
    // Copied, since the list may change during the await below.
    const DonorFamily member = m_members[size_t(row)];
    QPointer<FamilyMembersSection> self(this);
    ConfirmOptions confirm;
    confirm.title = QStringLiteral("Delete Family Member");
    confirm.message = QStringLiteral("Delete family member \"") + member.familyMemberName + QStringLiteral("\"?");
    confirm.confirmText = QStringLiteral("Delete");
    confirm.destructive = true;
    confirm.confirmColor = theme::expenseRed;
    auto asking = confirmDialog(this, confirm);
    const bool yes = co_await asking;
    // Stops if the section was destroyed while the question was open, or the answer was no.
    if (!self || !yes)
        co_return;
    // The list may have changed while the question was open; remove this member, wherever it is.
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&](const DonorFamily& m) { return m.id == member.id; });
    // If another action already removed the member, nothing is erased.
    if (it != m_members.end())
        m_members.erase(it);
    refresh();
}

FamilyMembersSection::Changes FamilyMembersSection::changes(const QString& donorId) const
{
    Changes c;
    // Looks up the loaded members by id.
    QHash<QString, const DonorFamily*> stored;
    for (const DonorFamily& m : m_data.members)
        stored.insert(m.id, &m);
    QSet<QString> kept;
    for (DonorFamily m : m_members) {
        // Each member is given this donor's id, and the comparison below includes that id.
        m.donorId = donorId;
        kept.insert(m.id);
        const auto it = stored.constFind(m.id);
        if (it == stored.constEnd())
            c.added.push_back(m);
        else if (!(**it == m)) {
            c.updated.push_back(m);
            c.updatedFrom.push_back(**it);
        }
    }
    // Loaded members missing from the working list are deletions.
    for (const DonorFamily& m : m_data.members) {
        if (!kept.contains(m.id))
            c.deletedIds.push_back(m.id);
    }
    return c;
}
