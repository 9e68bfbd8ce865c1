#include "screens/manage_donors_screen.h"

#include "database/app_database.h"
#include "providers/app_scope.h"
#include "screens/donor_form_dialog.h"
#include "screens/registers_table.h"
#include "widgets/glyph_icons.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QSet>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QColor kConfirmRed{0xF4, 0x43, 0x36};
constexpr int kRowHeight = 40;

QString requiredText() { return QStringLiteral("Donor Code (number) and Name are required."); }
QString duplicateText(qint64 code) { return QStringLiteral("Donor Code %1 already exists.").arg(code); }
QString failureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

NullableSlot<QString> slotOf(const std::optional<QString>& v) { return NullableSlot<QString>(std::in_place, v); }

enum class SaveOutcome { Saved, Duplicate, Missing, MemberCodeTaken };

// A member code of the donor form that a member of another donor holds (written since the form
// opened), or nothing. Checked before anything of the save is written.
std::optional<qint64> memberCodeTaken(Sql& sql, const FamilyMembersSection::Changes& members)
{
    QSet<QString> ours(members.deletedIds.begin(), members.deletedIds.end());
    for (const auto* list : {&members.updated, &members.added})
        for (const DonorFamily& m : *list)
            ours.insert(m.id);
    for (const auto* list : {&members.updated, &members.added}) {
        for (const DonorFamily& m : *list) {
            const auto holder = sql.selectOne<DonorFamily>(QStringLiteral("WHERE family_member_code = ?"),
                                                           {m.familyMemberCode});
            if (holder && !ours.contains(holder->id) && holder->donorId != m.donorId)
                return m.familyMemberCode;
        }
    }
    return std::nullopt;
}

// Writes the member changes of the donor form: deletes, then updates, then inserts, so a code
// freed in the form can be taken by another member.
void saveMembers(Sql& sql, const FamilyMembersSection::Changes& members)
{
    for (const QString& id : members.deletedIds)
        sql.deleteWhere<DonorFamily>(QStringLiteral("id = ?"), {id});
    auto change = [](const DonorFamily& m) {
        DonorFamiliesCompanion c = DonorFamiliesCompanion::insert(m.id, m.donorId, m.familyMemberCode, m.familyMemberName);
        c.dateOfBirth = slotOf(m.dateOfBirth);
        c.phoneNumber = slotOf(m.phoneNumber);
        c.relationCode = slotOf(m.relationCode);
        return c;
    };
    for (size_t i = 0; i < members.updated.size(); ++i) {
        const DonorFamily& m = members.updated[i];
        DonorFamiliesCompanion c = change(m);
        c.id = std::nullopt; // the row keeps its id and donor
        c.donorId = std::nullopt;
        // An unchanged relation is not written: a code whose relationship row has gone would
        // make the database refuse an edit that does not touch it.
        if (m.relationCode == members.updatedFrom[i].relationCode)
            c.relationCode = std::nullopt;
        sql.update(c, QStringLiteral("id = ?"), {m.id});
    }
    for (const DonorFamily& m : members.added)
        sql.insert(change(m));
}

} // namespace

ManageDonorsScreen::ManageDonorsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Edit Donor Records"), parent)
    , m_scope(ctx.scope)
{
    setObjectName(QStringLiteral("manageDonorsScreen"));
    QPushButton* addDonor = appBar()->addTextAction(QStringLiteral("Add Donor"), QStringLiteral("addDonorButton"));
    addDonor->setIcon(register_table::personAddIcon(Qt::white));

    auto* col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("donorSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name, family name or code…"));
    m_search->addAction(glyph::searchIcon(register_table::iconGrey), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 4);
    searchRow->addWidget(m_search);
    col->addLayout(searchRow);

    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(16, 4, 16, 4);
    m_count = new QLabel(donorCountText(0, false), body());
    m_count->setObjectName(QStringLiteral("donorCount"));
    m_count->setStyleSheet(QStringLiteral("color: grey; font-size: 13px;"));
    auto* addNew = new QPushButton(QStringLiteral("Add New"), body());
    addNew->setObjectName(QStringLiteral("addNewButton"));
    addNew->setIcon(glyph::plusIcon(theme::primary));
    addNew->setFlat(true);
    addNew->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::primary.name()));
    countRow->addWidget(m_count);
    countRow->addStretch(1);
    countRow->addWidget(addNew);
    col->addLayout(countRow);

    auto* divider = new QFrame(body());
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    col->addWidget(divider);

    m_model = new DonorsTableModel(this);
    const auto table = register_table::makeTable(
        body(), m_model, QStringLiteral("donorsTable"), DonorsTableModel::flexShares(), kRowHeight, this,
        [this](int row) { openDonorForm(row); }, [this](int row) { deleteDonor(row); });
    m_view = table.view;
    m_emptyText = table.emptyText;
    col->addWidget(m_view, 1);

    connect(addDonor, &QPushButton::clicked, this, [this] { openDonorForm(); });
    connect(addNew, &QPushButton::clicked, this, [this] { openDonorForm(); });
    connect(m_search, &QLineEdit::textChanged, this, &ManageDonorsScreen::applyFilter);

    applyFilter();
    QTimer::singleShot(0, this, [this] { loadDonors(); });
}

QCoro::Task<> ManageDonorsScreen::loadDonors()
{
    QPointer<ManageDonorsScreen> self(this);
    std::shared_ptr<const DonorsRegisterData> data;
    try {
        // The future is a named value: GCC 12 mishandles lambda temporaries inside co_await.
        auto pending = m_scope.database()->run([](Sql& sql) {
            std::vector<MemberName> members;
            SQLite::Statement& st =
                sql.prepare(QStringLiteral("SELECT donor_id, family_member_name FROM donor_families ORDER BY rowid"));
            while (st.executeStep())
                members.push_back({QString::fromUtf8(st.getColumn(0).getText()), QString::fromUtf8(st.getColumn(1).getText())});
            return makeDonorsRegisterData(sql.select<Donor>(QStringLiteral("ORDER BY donor_code ASC")), members);
        });
        data = co_await pending;
    } catch (const std::exception&) {
        if (self)
            emit loaded();
        co_return;
    }
    if (!self)
        co_return;
    m_data = std::move(data);
    applyFilter();
    emit loaded();
}

void ManageDonorsScreen::applyFilter()
{
    const QString text = m_search->text();
    std::vector<int> shown;
    if (m_data)
        shown = filterDonors(*m_data, text);
    const int count = int(shown.size());
    m_model->show(m_data, std::move(shown));
    m_count->setText(donorCountText(count, !text.isEmpty()));
    const bool registerEmpty = !m_data || m_data->donors.empty();
    m_emptyText->setText(registerEmpty ? QStringLiteral("No donors yet. Tap \"Add Donor\" to create one.")
                                       : QStringLiteral("No donors match your search."));
}

QCoro::Task<> ManageDonorsScreen::openDonorForm(std::optional<int> row)
{
    std::optional<Donor> existing;
    if (row) {
        if (*row < 0 || *row >= m_model->rowCount())
            co_return;
        existing = m_model->donorAt(*row);
    }
    QPointer<ManageDonorsScreen> self(this);
    struct FormData {
        std::vector<Region> regions;
        FamilyMembersSection::Data family;
    };
    FormData data;
    try {
        auto pending = m_scope.database()->run([donorId = existing ? existing->id : QString()](Sql& sql) {
            FormData d;
            d.regions = sql.select<Region>();
            d.family.relationships = sql.select<Relationship>();
            for (DonorFamily& m : sql.select<DonorFamily>(QStringLiteral("ORDER BY rowid"))) {
                if (m.donorId == donorId)
                    d.family.members.push_back(std::move(m));
                else
                    d.family.codesOfOthers.insert(m.familyMemberCode);
            }
            return d;
        });
        data = co_await pending;
    } catch (const std::exception& e) {
        if (self)
            showSnack(this, QStringLiteral("Could not read the regions: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    data.family.settings = m_scope.settings();
    QPointer<DonorFormDialog> dialog = new DonorFormDialog(existing, data.regions, std::move(data.family), this);
    connect(dialog, &DonorFormDialog::saveRequested, this, [this, dialog, existing] { saveDonor(dialog, existing); });
    dialog->open();
}

QCoro::Task<> ManageDonorsScreen::saveDonor(QPointer<DonorFormDialog> dialog, std::optional<Donor> existing)
{
    if (!dialog)
        co_return;
    if (const std::optional<QString> problem = dialog->problem()) {
        showSnack(this, *problem);
        co_return;
    }
    const std::optional<DonorFormDialog::Input> in = dialog->input();
    if (!in) {
        showSnack(this, requiredText());
        co_return;
    }
    QPointer<ManageDonorsScreen> self(this);
    dialog->setBusy(true);
    SaveOutcome outcome = SaveOutcome::Saved;
    const QString donorId = existing ? existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const FamilyMembersSection::Changes members = dialog->familyMembers()->changes(donorId);
    qint64 takenCode = 0;
    try {
        if (existing) {
            DonorsCompanion c;
            c.donorName = in->name;
            c.donorFamilyName = slotOf(in->familyName);
            c.phoneNumber = slotOf(in->phone);
            c.email = slotOf(in->email);
            c.address = slotOf(in->address);
            // An unchanged region is not written: a code whose region row has gone would make the
            // database refuse an edit that does not touch it.
            if (in->regionCode != existing->regionCode)
                c.regionCode = slotOf(in->regionCode);
            // The donor and its members are one transaction: all of it is saved, or none.
            auto pending = m_scope.database()->transaction([c, id = existing->id, members, &takenCode](Sql& sql) {
                if (const auto taken = memberCodeTaken(sql, members)) {
                    takenCode = *taken;
                    return SaveOutcome::MemberCodeTaken;
                }
                if (sql.update(c, QStringLiteral("id = ?"), {id}) == 0)
                    return SaveOutcome::Missing;
                saveMembers(sql, members);
                return SaveOutcome::Saved;
            });
            outcome = co_await pending;
        } else {
            DonorsCompanion c = DonorsCompanion::insert(donorId, in->code, in->name);
            c.donorFamilyName = slotOf(in->familyName);
            c.phoneNumber = slotOf(in->phone);
            c.email = slotOf(in->email);
            c.address = slotOf(in->address);
            c.regionCode = slotOf(in->regionCode);
            c.familyPhotoPath = null<QString>();
            // The look-up and the writes are one transaction on the worker, so nothing slips in
            // between and the donor is never stored without the members given with it.
            auto pending = m_scope.database()->transaction([c, code = in->code, members, &takenCode](Sql& sql) {
                if (sql.scalarInt(QStringLiteral("SELECT 1 FROM donors WHERE donor_code = ?"), {code}))
                    return SaveOutcome::Duplicate;
                if (const auto taken = memberCodeTaken(sql, members)) {
                    takenCode = *taken;
                    return SaveOutcome::MemberCodeTaken;
                }
                sql.insert(c);
                saveMembers(sql, members);
                return SaveOutcome::Saved;
            });
            outcome = co_await pending;
        }
    } catch (const DatabaseError& e) {
        if (dialog)
            dialog->setBusy(false);
        if (!self)
            co_return;
        if (e.isUnique() && !QString::fromUtf8(e.what()).contains(QLatin1String("donor_families")))
            showSnack(this, duplicateText(in->code));
        else if (e.isForeignKey())
            showSnack(this, members.isEmpty()
                                ? QStringLiteral("Cannot save — the chosen region no longer exists.")
                                : QStringLiteral("Cannot save — the chosen region or a member's relation no longer exists."));
        else
            showSnack(this, QStringLiteral("Could not save the donor: ") + failureText(e));
        co_return;
    } catch (const std::exception& e) {
        if (dialog)
            dialog->setBusy(false);
        if (self)
            showSnack(this, QStringLiteral("Could not save the donor: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    if (outcome == SaveOutcome::Duplicate || outcome == SaveOutcome::MemberCodeTaken) {
        if (dialog)
            dialog->setBusy(false);
        showSnack(this, outcome == SaveOutcome::Duplicate ? duplicateText(in->code)
                                                          : FamilyMembersSection::duplicateText(takenCode));
        co_return;
    }
    if (dialog)
        dialog->finish();
    co_await loadDonors();
    if (self && outcome == SaveOutcome::Missing)
        showSnack(this, QStringLiteral("Nothing was updated: this donor no longer exists."));
}

QCoro::Task<> ManageDonorsScreen::deleteDonor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    const Donor donor = m_model->donorAt(row);
    QPointer<ManageDonorsScreen> self(this);
    ConfirmOptions confirm;
    confirm.title = QStringLiteral("Delete Donor");
    confirm.message = QStringLiteral("Delete \"") + donor.donorName + QStringLiteral(" (") +
                      donor.donorFamilyName.value_or(QString()) + QStringLiteral(")\"?\n\nThis cannot be undone.");
    confirm.confirmText = QStringLiteral("Delete");
    confirm.confirmColor = kConfirmRed;
    auto asking = confirmDialog(this, confirm);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto pending = m_scope.database()->run(
            [id = donor.id](Sql& sql) { return sql.deleteWhere<Donor>(QStringLiteral("id = ?"), {id}); });
        co_await pending;
    } catch (const DatabaseError& e) {
        // The donor stays listed as it was; say why.
        if (self)
            showSnack(this, e.isForeignKey() ? QStringLiteral("Cannot delete — vouchers still refer to this donor.")
                                             : QStringLiteral("Could not delete the donor: ") + failureText(e));
        co_return;
    } catch (const std::exception& e) {
        if (self)
            showSnack(this, QStringLiteral("Could not delete the donor: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    co_await loadDonors();
    if (self)
        showSnack(this, QStringLiteral("Donor deleted."));
}
