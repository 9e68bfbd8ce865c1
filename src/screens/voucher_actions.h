#pragma once

#include "books/change_set.h"
#include "services/period_ledger.h"

#include <QCoroTask>
#include <functional>

class AppScope;
class QWidget;

// What can be done with one voucher wherever it is listed (the home list, the browser): correct
// the fields that may be corrected, or delete it after a question that names it. Messages show on
// `host`; once the books changed, `reload` runs (the list shows the change) before the message.
namespace voucher_actions {

using Reload = std::function<QCoro::Task<>()>;

// Opens "Edit Transaction" for the voucher as stored; the dialog stays open while what was typed
// cannot be written, and closes once the update went through.
void edit(QWidget* host, AppScope& scope, const VoucherView& voucher, books::Source source,
          Reload reload);

// "Delete voucher "V1" dated 05/04/2026 for ₹1,500?": on yes the voucher is deleted.
QCoro::Task<> remove(QWidget* host, AppScope& scope, Transaction voucher, books::Source source,
                     Reload reload);

// Why the voucher gets no receipt (not income, an amount of zero or less); empty when it does.
QString whyNoReceipt(const VoucherView& voucher);

// Makes the voucher's receipt and shows it in the preview, where it is printed or saved; shown,
// it counts as issued (a receipt made again is marked "DUPLICATE").
QCoro::Task<> receipt(QWidget* host, AppScope& scope, QString voucherId);

} // namespace voucher_actions
