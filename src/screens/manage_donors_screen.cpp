/*
 * Builds the donor register screen: a search box, a count line with an add button, and a table
 * whose rows offer edit and delete. The constructor wires the widgets, filters once with no data,
 * then defers loadDonors to the event loop. loadDonors swaps in a new shared, read-only register,
 * and applyFilter turns it and the search text into the row indices the model shows. The form and
 * delete paths read their donor from a model row, run a database job, and reload the whole
 * register once it succeeds. Each coroutine keeps a QPointer to the screen and checks it after an
 * await, because the screen can be destroyed while a job runs.
 */
#include "screens/manage_donors_screen.h"

#include "books/donors.h"
#include "books/ids.h"
#include "books/reads.h"
#include "providers/app_scope.h"
#include "screens/donor_form_dialog.h"
#include "screens/masters_await.h"
#include "screens/registers_table.h"
#include "widgets/glyph_icons.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Colour of the confirm button in the delete dialog.
const QColor kConfirmRed{0xF4, 0x43, 0x36};
// Row height handed to makeTable for every donor row.
constexpr int kRowHeight = 40;

// Used for both the snack and the field mark when the form lacks a code or name, so the two texts
// always match.
QString requiredText()
{
    return QStringLiteral("Donor Code (number) and Name are required.");
}
// This overload takes a caught std::exception; the one in masters_await.h takes an exception_ptr,
// so the two do not clash.
QString failureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

ManageDonorsScreen::ManageDonorsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Edit Donor Records"), parent)
    , m_scope(ctx.scope)
{
    setObjectName(QStringLiteral("manageDonorsScreen"));
    QPushButton* addDonor = appBar()->addTextAction(QStringLiteral("Add Donor"), QStringLiteral("addDonorButton"));
    addDonor->setIcon(register_table::personAddIcon(Qt::white));

    auto* col = bodyColumn({}, 0);

    m_search = new QLineEdit(body());
    m_search->setAccessibleName(QStringLiteral("Search donors"));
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
    QPushButton* addNew = register_table::addNewButton(body());
    countRow->addWidget(m_count);
    countRow->addStretch(1);
    countRow->addWidget(addNew);
    col->addLayout(countRow);

    col->addWidget(register_table::divider(body()));

    m_model = new DonorsTableModel(this);
    // The row callbacks start openDonorForm and deleteDonor and drop the returned tasks. QCoro
    // tasks start eagerly, so the work runs on its own without anyone awaiting it.
    const auto table = register_table::makeTable(
        body(), m_model, QStringLiteral("donorsTable"), DonorsTableModel::flexShares(), kRowHeight, this,
        [this](int row) { openDonorForm(row); }, [this](int row) { deleteDonor(row); });
    m_view = table.view;
    m_emptyText = table.emptyText;
    // Stretch factor 1 gives the table all the height left under the search and count rows.
    col->addWidget(m_view, 1);

    connect(addDonor, &QPushButton::clicked, this, [this] { openDonorForm(); });
    connect(addNew, &QPushButton::clicked, this, [this] { openDonorForm(); });
    // Each edit of the search text refilters the data already loaded; nothing is read again.
    connect(m_search, &QLineEdit::textChanged, this, &ManageDonorsScreen::applyFilter);

    // m_data is still null here, so this shows no rows, a count of 0 and the "No donors yet" text
    // until the read finishes.
    applyFilter();
    // A zero-delay timer starts the first read from the event loop, after the constructor has
    // returned.
    QTimer::singleShot(0, this, [this] { loadDonors(); });
}

QCoro::Task<> ManageDonorsScreen::loadDonors()
{
    // Checked after the await: if the screen was destroyed during the read, no member may be
    // touched.
    QPointer<ManageDonorsScreen> self(this);
    std::shared_ptr<const DonorsRegisterData> data;
    try {
        // The future is a named value: GCC 12 mishandles lambda temporaries inside co_await.
        // The search data is built on the worker, as the rows arrive there.
        auto pending = books::reads::donorRegister(m_scope.books())
                           .then(QtFuture::Launch::Sync, [](books::queries::DonorRegister r) {
                               return makeDonorsRegisterData(std::move(r.donors), r.members);
                           });
        data = co_await pending;
    } catch (const std::exception&) {
        if (self)
            emit loaded();
        co_return;
    }
    if (!self)
        co_return;
    // The model gets this same pointer in applyFilter, so the screen and the model share one
    // register.
    m_data = std::move(data);
    applyFilter();
    emit loaded();
}

// filterDonors returns indices into m_data, and the model shows only those rows. With no data the
// list is empty and the count is 0. Any non-empty text counts as searching for the count line,
// even a lone space.
void ManageDonorsScreen::applyFilter()
{
    const QString text = m_search->text();
    std::vector<int> shown;
    if (m_data)
        shown = filterDonors(*m_data, text);
    const int count = int(shown.size());
    m_model->show(m_data, std::move(shown));
    m_count->setText(donorCountText(count, !text.isEmpty()));
    // The empty text separates "no donors at all", which covers a register that is not yet loaded,
    // from "none match the search".
    const bool registerEmpty = !m_data || m_data->donors.empty();
    m_emptyText->setText(registerEmpty ? QStringLiteral("No donors yet. Tap \"Add Donor\" to create one.")
                                       : QStringLiteral("No donors match your search."));
}

// Rows come from the model, so an index outside its current rows ends here without opening
// anything. A new donor is read with an empty id.
QCoro::Task<> ManageDonorsScreen::openDonorForm(std::optional<int> row)
{
    std::optional<Donor> existing;
    if (row) {
        if (*row < 0 || *row >= m_model->rowCount())
            co_return;
        existing = m_model->donorAt(*row);
    }
    QPointer<ManageDonorsScreen> self(this);
    // On failure resultOrSay has already shown "Could not read the regions: why" and hands back
    // nothing, so the code below only returns.
    auto reading = resultOrSay(
        this, books::reads::donorForm(m_scope.books(), existing ? existing->id : QString()),
        QStringLiteral("Could not read the regions"));
    std::optional<books::queries::DonorForm> got = co_await reading;
    if (!got)
        co_return;
    books::queries::DonorForm& data = *got;
    // The members, relationships and other codes are moved out of the read result. data.regions is
    // still intact and is passed to the dialog next.
    FamilyMembersSection::Data family{std::move(data.members), std::move(data.relationships),
                                      std::move(data.codesOfOthers), m_scope.settings()};
    // The dialog is parented to the screen, so it dies with it. The QPointer lets saveDonor see
    // that the dialog has already closed.
    QPointer<DonorFormDialog> dialog =
        new DonorFormDialog(existing, data.regions, std::move(family), this);
    // existing is captured by value, so a save still knows which donor it edits after reloads
    // change the model's rows.
    connect(dialog, &DonorFormDialog::saveRequested, this, [this, dialog, existing] { saveDonor(dialog, existing); });
    // History is only offered when editing, and it captures its own copy of the donor.
    if (existing)
        connect(dialog, &DonorFormDialog::historyRequested, this, [this, donor = *existing] {
            navigator().push(createHistoryScreen(
                ScreenContext{m_scope, navigator()}, donor.id,
                QStringLiteral("donor %1 %2").arg(donor.donorCode).arg(donor.donorName)));
        });
    // open() returns at once, so this coroutine ends here. Saving and history then run through the
    // dialog's signals.
    dialog->open();
}

// The checks run in order: the dialog's own problem (message and field), then missing required
// fields, and only then the save. The first failing check ends the save and leaves the form open.
QCoro::Task<> ManageDonorsScreen::saveDonor(QPointer<DonorFormDialog> dialog, std::optional<Donor> existing)
{
    if (!dialog)
        co_return;
    if (const auto problem = dialog->problem()) {
        showSnack(this, problem->message);
        field_marks::mark(problem->field, problem->message);
        co_return;
    }
    const std::optional<DonorFormDialog::Input> in = dialog->input();
    if (!in) {
        showSnack(this, requiredText());
        field_marks::mark(dialog->missingField(), requiredText());
        co_return;
    }
    QPointer<ManageDonorsScreen> self(this);
    dialog->setBusy(true);
    // A new donor's id is made before saving, so the family member changes can be keyed to the
    // same id.
    const QString donorId = existing ? existing->id : books::newId();
    books::Outcome outcome;
    try {
        // The donor and its members are one operation: all of it is saved, or none.
        auto pending = books::donors::save(m_scope.books(), existing, donorId, *in,
                                           dialog->familyMembers()->changes(donorId),
                                           books::Source::donorRegister());
        outcome = co_await pending;
    } catch (const std::exception& e) {
        if (dialog)
            dialog->setBusy(false);
        if (self)
            showSnack(this, QStringLiteral("Could not save the donor: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    // Gone means the donor vanished meanwhile. It is handled like a success: the form closes, the
    // list reloads without it, and the message shows afterwards.
    const bool gone = outcome.status == books::Outcome::Status::Gone;
    if (!outcome.ok() && !gone) {
        // Refused: the form keeps what was typed.
        if (dialog) {
            dialog->setBusy(false);
            // Only a refusal whose message equals the duplicate-code text for the typed code marks
            // the code field. Any other refusal shows just the snack.
            if (outcome.message == books::donors::duplicateCodeText(in->code))
                field_marks::mark(dialog->codeField(), outcome.message);
        }
        showSnack(this, outcome.message);
        co_return;
    }
    // The dialog finishes before the reload, so the form is gone while the list refreshes.
    if (dialog)
        dialog->finish();
    co_await loadDonors();
    if (self && gone)
        showSnack(this, outcome.message);
}

// The donor is copied before the confirm dialog, because the model may reload while the user
// decides.
QCoro::Task<> ManageDonorsScreen::deleteDonor(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    const Donor donor = m_model->donorAt(row);
    QPointer<ManageDonorsScreen> self(this);
    ConfirmOptions confirm;
    confirm.title = QStringLiteral("Delete Donor");
    // For a donor named Asha with family name Rao, the question reads: Delete "Asha (Rao)"?
    confirm.message = QStringLiteral("Delete \"") + donor.donorName + QStringLiteral(" (") +
                      donor.donorFamilyName.value_or(QString()) + QStringLiteral(")\"?\n\nThis cannot be undone.");
    confirm.confirmText = QStringLiteral("Delete");
    confirm.destructive = true;
    confirm.confirmColor = kConfirmRed;
    auto asking = confirmDialog(this, confirm);
    const bool yes = co_await asking;
    // Stops on Cancel, or when the screen was destroyed while the dialog was up.
    if (!self || !yes)
        co_return;
    auto removing = resultOrSay(
        this, books::donors::remove(m_scope.books(), donor.id, books::Source::donorRegister()),
        QStringLiteral("Could not delete the donor"));
    const std::optional<books::Outcome> outcome = co_await removing;
    // Nothing is handed back: the failure was already shown, or the screen is gone.
    if (!outcome)
        co_return;
    if (!outcome->ok()) {
        // The donor stays listed as it was; say why.
        showSnack(this, outcome->message);
        co_return;
    }
    // After a successful delete the list is read again, and the snack shows only if the screen
    // survived the reload.
    co_await loadDonors();
    if (self)
        showSnack(this, QStringLiteral("Donor deleted."));
}
