#pragma once

#include "books/masters.h"
#include "database/rows.h"

#include <QSet>
#include <optional>
#include <vector>

class Sql;

// What the screens read from the books, each a small query run on the worker through
// Books::read(): `books.read(queries::donors)` or `books.read([code](Sql& sql) { ... })`.
// The order of what each returns is part of its contract.
namespace books::queries {

// Every account head by category, display sequence and name: the order of the heads register.
std::vector<AccountHead> headsForRegister(Sql& sql);

// One line of a register kept by code: a region (code, name) or a relationship (code, label).
struct CodeEntry {
    QString id;
    QString code;
    QString name;
    bool operator==(const CodeEntry&) const = default;
};
// Every line of `list` by code, in byte order.
std::vector<CodeEntry> codeList(Sql& sql, CodeList list);

// Every donor, in stored order.
std::vector<Donor> donors(Sql& sql);
// The donor with `code`, if there is one.
std::optional<Donor> donorByCode(Sql& sql, qint64 code);

// A family member as the donor register searches it: whose it is and its name.
struct MemberName {
    QString donorId;
    QString name;
};
struct DonorRegister {
    std::vector<Donor> donors;       // by donor code
    std::vector<MemberName> members; // every family member, in stored order
};
DonorRegister donorRegister(Sql& sql);

// What the donor form needs when it opens for the donor `donorId` (empty for a new donor).
struct DonorForm {
    std::vector<Region> regions;             // in stored order
    std::vector<Relationship> relationships; // in stored order
    std::vector<DonorFamily> members;        // the donor's own, in stored order
    QSet<qint64> codesOfOthers;              // member codes held by every other donor's members
};
DonorForm donorForm(Sql& sql, const QString& donorId);

// The choices of the region and account head ledger: regions by name, and what picks the heads
// a region's donors have vouchers for.
struct RegionHeadChoices {
    std::vector<Region> regions;       // by region name
    std::vector<AccountHead> heads;    // in stored order
    std::vector<Donor> donors;         // in stored order
    std::vector<Transaction> vouchers; // those linked to a donor, in stored order
};
RegionHeadChoices regionHeadChoices(Sql& sql);

// A voucher with the donor it refers to (if any and still there), for a correction.
struct VoucherWithDonor {
    Transaction voucher;
    std::optional<Donor> donor;
};
std::optional<VoucherWithDonor> voucherWithDonor(Sql& sql, const QString& id);

// The number of the voucher entered last whose head is of `category` ("Income"); of any kind when
// `category` is empty.
std::optional<QString> lastVoucherNo(Sql& sql, const QString& category);
// The date of the first voucher of `category` numbered `voucherNo`, other than the voucher
// `exceptId`, if there is one.
std::optional<QString> voucherNoTaken(Sql& sql, const QString& voucherNo, const QString& category,
                                      const QString& exceptId);
// The query voucherNoTaken runs (arguments: the number, the category, the voucher left out).
QString voucherNoTakenQuery();

} // namespace books::queries
