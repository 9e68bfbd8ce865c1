#pragma once

#include "books/books.h"
#include "database/companions.h"

#include <QFuture>
#include <optional>

namespace books::vouchers {

// A voucher as the entry form (or a command) gives it; texts trimmed by the caller.
struct VoucherInput {
    QString date; // yyyy-MM-dd
    QString voucherNo;
    QString headId;
    double amount = 0;
    std::optional<QString> memberId;
    // The donor code as typed, when no donor was picked: the voucher goes to the donor with that
    // code, and a code that names no donor is refused ("Donor code not found.").
    std::optional<qint64> donorCode;
    std::optional<QString> description;
    std::optional<QString> remarks;
    std::optional<qint64> preDigitizationRef;
    std::optional<QString> paymentMode; // one of organisation::modes(), or another a workbook brought
    std::optional<QString> referenceNo;
};

// "Voucher added": checks the voucher (a real date, a voucher number, an amount that is a number
// the books keep, texts within their limits, a head and donor that exist, a donor code that names
// a donor) and stores it under a new id, which the outcome carries.
QFuture<Outcome> add(Books& books, VoucherInput voucher, Source source);

// "Voucher corrected": writes the present slots of `change` over the voucher `id` (the record
// keeps its id). Gone when the voucher is gone.
QFuture<Outcome> correct(Books& books, QString id, TransactionsCompanion change, Source source);
// A voucher as a whole correction: every field written, empty optional ones as NULL, so that a
// cleared remark is cleared.
TransactionsCompanion wholeCorrection(const VoucherInput& voucher);

// "Voucher deleted". A voucher that is gone already counts as deleted; a delete the database
// refuses (a trigger) changes nothing and says why.
QFuture<Outcome> remove(Books& books, QString id, Source source);

// The number that follows `last` in its series: its last run of digits counted up, keeping its
// zero padding ("R010" → "R011", "1001" → "1002", "R099" → "R100"); empty when `last` does not
// end in digits.
QString nextNumber(const QString& last);

// "Donor code not found."
QString donorCodeNotFoundText();

// The checks add and correct share; nothing when the change may be written.
std::optional<Outcome> check(const TransactionsCompanion& change);

} // namespace books::vouchers
