#include "books/reads.h"

#include "books/books.h"
#include "books/closing.h"

namespace books::reads {

QFuture<std::vector<AccountHead>> headsForRegister(Books& books)
{
    return books.read(queries::headsForRegister);
}

QFuture<std::vector<queries::CodeEntry>> codeList(Books& books, CodeList list)
{
    return books.read([list](Sql& sql) { return queries::codeList(sql, list); });
}

QFuture<std::vector<Donor>> donors(Books& books)
{
    return books.read(queries::donors);
}

QFuture<std::optional<Donor>> donorByCode(Books& books, qint64 code)
{
    return books.read([code](Sql& sql) { return queries::donorByCode(sql, code); });
}

QFuture<queries::DonorRegister> donorRegister(Books& books)
{
    return books.read(queries::donorRegister);
}

QFuture<queries::DonorForm> donorForm(Books& books, const QString& donorId)
{
    return books.read([donorId](Sql& sql) { return queries::donorForm(sql, donorId); });
}

QFuture<std::optional<QString>> lastVoucherNo(Books& books, const QString& category)
{
    return books.read([category](Sql& sql) { return queries::lastVoucherNo(sql, category); });
}

QFuture<std::optional<QString>> voucherNoTaken(Books& books, const QString& voucherNo,
                                               const QString& category, const QString& exceptId)
{
    return books.read([voucherNo, category, exceptId](Sql& sql) {
        return queries::voucherNoTaken(sql, voucherNo, category, exceptId);
    });
}

QFuture<queries::RegionHeadChoices> regionHeadChoices(Books& books)
{
    return books.read(queries::regionHeadChoices);
}

QFuture<std::optional<queries::VoucherWithDonor>> voucherWithDonor(Books& books, const QString& id)
{
    return books.read([id](Sql& sql) { return queries::voucherWithDonor(sql, id); });
}

QFuture<std::optional<QDate>> closedUntil(Books& books)
{
    return books.read([](Sql& sql) { return closing::closedUntil(sql); });
}

QFuture<std::vector<edit_log::Entry>> logEntries(Books& books, const edit_log::Filter& filter,
                                                 qint64 limit, qint64 offset)
{
    return books.read(
        [filter, limit, offset](Sql& sql) { return edit_log::read(sql, filter, limit, offset); });
}

} // namespace books::reads
