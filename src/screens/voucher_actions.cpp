/*
 * Carries out the edit, delete and receipt actions on one voucher for any list that shows it, each
 * as a coroutine that holds the host widget only through a QPointer and checks it again after each
 * co_await, because the screen may close while the books work. An edit first reads the stored
 * voucher with its donor and opens a TransactionEditDialog on it. Each update request from that
 * dialog runs saveEdit, which writes the correction and closes the dialog only when the books
 * accept it. Delete asks first, then removes. After a change reaches the books, the caller's
 * Reload runs before the message, so the list already shows the change when the message appears.
 */
#include "screens/voucher_actions.h"

#include "books/reads.h"
#include "books/vouchers.h"
#include "providers/app_scope.h"
#include "screens/close_books.h"
#include "screens/masters_await.h"
#include "screens/transaction_edit_dialog.h"
#include "services/receipt_report.h"
#include "services/report_service.h"
#include "widgets/dialogs.h"
#include "widgets/field_marks.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QPointer>

namespace voucher_actions {

namespace {

// Colour of the confirm button in the delete question that remove() builds.
const QColor kConfirmRed{0xF4, 0x43, 0x36};

// Turns a caught exception into snack-bar text, reading what() as UTF-8.
QString failureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs on each update request of an open dialog. A field problem stops it with the dialog open,
// and so does an absent change. Otherwise the dialog goes busy while books::vouchers::correct
// runs. A throw or a refusal clears busy and leaves the dialog open. Success or a Gone outcome
// finishes the dialog, reloads the list and then shows either the Gone message or the success
// note.
QCoro::Task<> saveEdit(QPointer<QWidget> host, AppScope& scope,
                       QPointer<TransactionEditDialog> dialog, QString id, books::Source source,
                       Reload reload)
{
    // Either object may have been destroyed between the request and this run; a QPointer then
    // reads null.
    if (!dialog || !host)
        co_return;
    // Nothing is written while a field holds what the books cannot keep; the dialog stays open
    // with that field marked.
    if (const auto problem = dialog->problem()) {
        showSnack(host, problem->message);
        field_marks::mark(problem->field, problem->message);
        co_return;
    }
    // With no change to write, the coroutine ends quietly and the dialog stays as it is.
    const std::optional<TransactionsCompanion> change = dialog->change();
    if (!change)
        co_return;
    // Busy while the write is pending; every failure path below clears it again, so the user can
    // correct and retry.
    dialog->setBusy(true);
    books::Outcome outcome;
    try {
        auto pending = books::vouchers::correct(scope.books(), id, *change, std::move(source));
        // The dialog or the host may be gone after this wait, which is why each later use checks
        // its pointer first.
        outcome = co_await pending;
    } catch (const std::exception& e) {
        // The dialog stays open with what was typed; say why nothing was saved.
        if (dialog)
            dialog->setBusy(false);
        if (host)
            showSnack(host, QStringLiteral("Could not update the transaction: ") + failureText(e));
        co_return;
    }
    // A Gone outcome is not kept open like a refusal: the dialog closes, the list reloads, and its
    // message is shown in place of the success note.
    const bool gone = outcome.status == books::Outcome::Status::Gone;
    if (!outcome.ok() && !gone) {
        // Refused: the dialog stays open with what was typed.
        if (dialog)
            dialog->setBusy(false);
        if (host)
            showSnack(host, outcome.message);
        co_return;
    }
    if (dialog)
        dialog->finish();
    if (!host)
        co_return;
    // The reload runs before any message so the list already reflects the change; the host is
    // checked again afterwards because the reload can outlast the screen.
    auto reloading = reload();
    co_await reloading;
    if (!host)
        co_return;
    if (gone)
        showSnack(host, outcome.message);
    else
        showSnack(host, QStringLiteral("Transaction updated."), theme::successGreen);
}

// The picker of a dialog already open keeps to the dates the books are open for.
QCoro::Task<> pickOpenDatesOnly(QPointer<TransactionEditDialog> dialog, AppScope& scope)
{
    // Stays empty when closedUntil yields nothing, and setClosedUntil then receives that empty
    // value.
    std::optional<QDate> until;
    try {
        auto reading = close_books::closedUntil(scope);
        until = co_await reading;
    } catch (...) {
        co_return; // the books refuse a closed date when it is saved, picked or typed
    }
    // The dialog may have been closed while the closing date was being read.
    if (dialog)
        dialog->setClosedUntil(until);
}

// Opens the dialog on the voucher as stored: a list's rows leave out how it was paid, and the
// dialog writes those fields back.
QCoro::Task<> openEdit(QPointer<QWidget> host, AppScope& scope, QString id, AccountHead head,
                       books::Source source, Reload reload)
{
    // An empty result ends the edit without opening a dialog; a present result may still hold no
    // voucher, which is handled below.
    auto reading = resultOrSay(host, books::reads::voucherWithDonor(scope.books(), id),
                               QStringLiteral("Could not read the transaction"));
    const auto got = co_await reading;
    if (!got)
        co_return;
    const std::optional<books::queries::VoucherWithDonor>& found = *got;
    // The read worked but found no voucher: the list is reloaded so the stale row drops out, and
    // no dialog opens.
    if (!found) {
        showSnack(host, QStringLiteral("This voucher no longer exists."));
        auto reloading = reload();
        co_await reloading;
        co_return;
    }
    // Parented to host; the QPointer lets the later slot and coroutines see whether the dialog
    // still exists.
    QPointer<TransactionEditDialog> dialog =
        new TransactionEditDialog(found->voucher, head, scope.settings(), host);
    // The connection's context is host, so it ends with the host. Each update request starts its
    // own saveEdit. The lambda captures scope by reference, so the AppScope must outlive the host.
    QObject::connect(dialog, &TransactionEditDialog::updateRequested, host,
                     [host, &scope, dialog, id, source, reload] {
                         saveEdit(host, scope, dialog, id, source, reload);
                     });
    dialog->open();
    // Started after open() and not awaited, so the dialog can be used at once and its date picker
    // narrows when the closing date arrives.
    pickOpenDatesOnly(dialog, scope);
}

} // namespace

// Starts openEdit without awaiting it, so edit returns while the voucher is still being read.
void edit(QWidget* host, AppScope& scope, const VoucherView& voucher, books::Source source,
          Reload reload)
{
    openEdit(host, scope, voucher.tx.id, voucher.head, std::move(source), std::move(reload));
}

QCoro::Task<> remove(QWidget* hostWidget, AppScope& scope, Transaction tx, books::Source source,
                     Reload reload)
{
    // hostWidget is still used as the question's parent, but after the wait only host is checked.
    QPointer<QWidget> host(hostWidget);
    const GlobalSettings settings = scope.settings();
    ConfirmOptions confirm;
    confirm.title = QStringLiteral("Delete Transaction");
    // Names the voucher number, and the date and amount as formatted by the current settings, so
    // the user can see which row is meant.
    confirm.message = QStringLiteral("Delete voucher \"") + tx.voucherNo +
                      QStringLiteral("\" dated ") + settings.formatDate(tx.transactionDate) +
                      QStringLiteral(" for ") + settings.formatCurrency(tx.amount) +
                      QStringLiteral("?\n\nThis cannot be undone.");
    confirm.confirmText = QStringLiteral("Delete");
    confirm.confirmColor = kConfirmRed;
    confirm.destructive = true;
    auto asking = confirmDialog(hostWidget, confirm);
    const bool yes = co_await asking;
    // Nothing is deleted when the user declines or when the host closed while the question was
    // open.
    if (!host || !yes)
        co_return;
    auto removing =
        resultOrSay(host, books::vouchers::remove(scope.books(), tx.id, std::move(source)),
                    QStringLiteral("Could not delete the transaction"));
    const std::optional<books::Outcome> outcome = co_await removing;
    // An empty outcome ends the coroutine here with no further message.
    if (!outcome)
        co_return;
    // A refusal shows its reason and skips the reload, because the books did not change.
    if (!outcome->ok()) {
        showSnack(host, outcome->message);
        co_return;
    }
    auto reloading = reload();
    co_await reloading;
    if (!host)
        co_return;
    showSnack(host, QStringLiteral("Transaction deleted."));
}

// Passes the voucher's head category and amount to the global whyNoReceipt and turns an absent
// reason into an empty string.
QString whyNoReceipt(const VoucherView& voucher)
{
    return ::whyNoReceipt(voucher.head.category, voucher.tx.amount).value_or(QString());
}

// Builds the receipt report for one voucher. A built PDF is handed off together with its request
// and the books; otherwise the report's whyNone is kept. Exceptions are caught and turned into
// text, so a single message afterwards can show the failure first, or else the reason no receipt
// was made. A successful handoff shows nothing here.
QCoro::Task<> receipt(QWidget* hostWidget, AppScope& scope, QString voucherId)
{
    QPointer<QWidget> host(hostWidget);
    QString failure;
    QString whyNone;
    try {
        ReportRequest request{ReportKind::Receipt};
        request.voucherId = std::move(voucherId);
        auto making = ReportService::build(request, scope.database(), scope.settings());
        BuiltReport built = co_await std::move(making);
        // No receipt (an expense, or a voucher gone meanwhile) is said, never passed over.
        if (!built.pdf)
            whyNone = built.whyNone;
        else {
            auto handing = ReportService::handOff(std::move(built), std::move(request),
                                                  &scope.books());
            co_await std::move(handing);
        }
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A failure takes precedence over whyNone; when both are empty, or the host is gone, nothing
    // is shown.
    if (host && !failure.isEmpty())
        showSnack(host, QStringLiteral("Could not make the receipt: ") + failure);
    else if (host && !whyNone.isEmpty())
        showSnack(host, QStringLiteral("No receipt: ") + whyNone);
}

} // namespace voucher_actions
