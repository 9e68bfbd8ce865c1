#include "books/vouchers.h"

#include "books/ids.h"
#include "database/field_limits.h"
#include "database/rows.h"

#include <QDate>
#include <cmath>

namespace books::vouchers {

namespace {

Outcome invalid(const QString& message)
{
    return Outcome::refused(Outcome::Status::Invalid, message);
}

// What a refused write of a voucher means to the person who typed it; `context` begins the
// message of a refusal no rule explains (a trigger of the database, say).
Outcome refusedVoucher(const Refused& refused, const QString& context)
{
    const Problem& p = refused.problem();
    if (p.kind == Problem::Kind::MissingParent && p.column &&
        qstrcmp(p.column->name, "head_id") == 0)
        return Outcome::refused(
            Outcome::Status::Missing,
            QStringLiteral("The account head no longer exists. Choose another."));
    if (p.kind == Problem::Kind::MissingParent && p.column &&
        qstrcmp(p.column->name, "member_id") == 0)
        return Outcome::refused(
            Outcome::Status::Missing,
            QStringLiteral("The donor no longer exists. Clear the donor code or enter another."));
    return refusedOutcome(refused, context);
}

} // namespace

std::optional<Outcome> check(const TransactionsCompanion& change)
{
    if (change.transactionDate &&
        !QDate::fromString(*change.transactionDate, QStringLiteral("yyyy-MM-dd")).isValid())
        return invalid(QStringLiteral("The date \"%1\" is not a date written yyyy-MM-dd.")
                           .arg(change.transactionDate->left(40)));
    if (change.voucherNo && change.voucherNo->trimmed().isEmpty())
        return invalid(QStringLiteral("Please enter a Voucher / Receipt No."));
    if (change.amount && std::isnan(*change.amount))
        return invalid(QStringLiteral("Please enter the amount as a number."));
    if (change.amount && !FieldLimits::isAmountInRange(*change.amount))
        return invalid(QStringLiteral("The amount is larger than the books keep."));
    if (change.preDigitizationRef && *change.preDigitizationRef &&
        (**change.preDigitizationRef > FieldLimits::kMaxCode ||
         **change.preDigitizationRef < -FieldLimits::kMaxCode))
        return invalid(QStringLiteral("The Pre-Digitization Ref has more than %1 digits.")
                           .arg(FieldLimits::kMaxCodeDigits));
    if (const auto problem = textLimitProblem(tables::transactions, change.slotList(), true))
        return invalid(*problem);
    return std::nullopt;
}

QString nextNumber(const QString& last)
{
    qsizetype start = last.size();
    while (start > 0 && last[start - 1].unicode() >= u'0' && last[start - 1].unicode() <= u'9')
        --start;
    if (start == last.size())
        return {};
    QString digits = last.mid(start);
    // Counted up as text, so a number of any length carries without overflow.
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == u'9')
        digits[i--] = u'0';
    if (i < 0)
        digits.prepend(u'1');
    else
        digits[i] = QChar(digits[i].unicode() + 1);
    return last.left(start) + digits;
}

TransactionsCompanion wholeCorrection(const VoucherInput& v)
{
    TransactionsCompanion c;
    c.headId = v.headId;
    c.amount = v.amount;
    c.transactionDate = v.date;
    c.voucherNo = v.voucherNo;
    c.memberId = slotOf(v.memberId);
    c.description = slotOf(v.description);
    c.remarks = slotOf(v.remarks);
    c.preDigitizationRef = slotOf(v.preDigitizationRef);
    c.paymentMode = slotOf(v.paymentMode);
    c.referenceNo = slotOf(v.referenceNo);
    return c;
}

QString donorCodeNotFoundText()
{
    return QStringLiteral("Donor code not found.");
}

QFuture<Outcome> add(Books& books, VoucherInput v, Source source)
{
    TransactionsCompanion change = wholeCorrection(v);
    change.id = newId();
    const std::optional<qint64> donorCode = v.donorCode;
    return books.apply(QStringLiteral("Voucher added"), std::move(source),
                       [change, donorCode](BookWriter& w) mutable {
        if (auto refused = check(change))
            return *refused;
        if (donorCode) {
            // Looked up in the same transaction as the write, so the donor cannot go between.
            const auto donor = w.sql().selectOne<Donor>(QStringLiteral("WHERE donor_code = ?"),
                                                        {*donorCode});
            if (!donor)
                return Outcome::refused(Outcome::Status::Missing, donorCodeNotFoundText());
            if (change.memberId && *change.memberId && **change.memberId != donor->id)
                return invalid(QStringLiteral(
                    "The donor code names another donor than the one chosen. Clear the code or "
                    "choose the donor again."));
            change.memberId = slotOf(std::optional<QString>(donor->id));
        }
        try {
            w.insert(change);
        } catch (const Refused& r) {
            return refusedVoucher(r, QStringLiteral("Could not save the transaction: "));
        }
        return Outcome::done(*change.id);
    });
}

QFuture<Outcome> correct(Books& books, QString id, TransactionsCompanion change, Source source)
{
    change.id = std::nullopt; // the record keeps its id
    return books.apply(
        QStringLiteral("Voucher corrected"), std::move(source), [id, change](BookWriter& w) {
            // The date the voucher has already is not checked again: an import may have stored
            // it in another form, and that must not stop a correction of the other fields.
            TransactionsCompanion checked = change;
            const auto stored = w.values(tables::transactions, id);
            if (stored && checked.transactionDate &&
                (*stored)[size_t(tables::transactions.indexOf(u"transaction_date"))] ==
                    SqlValue(*checked.transactionDate))
                checked.transactionDate = std::nullopt;
            if (auto refused = check(checked))
                return *refused;
            try {
                if (!w.update(id, change))
                    return Outcome::refused(
                        Outcome::Status::Gone,
                        QStringLiteral("Nothing was updated: this transaction no longer exists."));
            } catch (const Refused& r) {
                return refusedVoucher(r, QStringLiteral("Could not update the transaction: "));
            }
            return Outcome::done(id);
        });
}

QFuture<Outcome> remove(Books& books, QString id, Source source)
{
    return books.apply(QStringLiteral("Voucher deleted"), std::move(source), [id](BookWriter& w) {
        // A voucher deleted meanwhile is gone as asked; nothing is recorded for it.
        try {
            w.remove(tables::transactions, id);
        } catch (const Refused& r) {
            return refusedOutcome(r, QStringLiteral("Could not delete the transaction: "));
        }
        return Outcome::done(id);
    });
}

} // namespace books::vouchers
