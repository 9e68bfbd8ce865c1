#pragma once

#include "books/books.h"
#include "database/rows.h"

#include <QFuture>
#include <optional>
#include <vector>

namespace books::donors {

// A donor as the donor form gives it; texts trimmed by the form, empty ones null.
struct DonorInput {
    qint64 code = 0;
    QString name;
    std::optional<QString> familyName;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> regionCode;
    std::optional<QString> taxId; // upper-cased by the form
};

// The family members the donor form changed, to be written with the donor.
struct MemberChanges {
    std::vector<QString> deletedIds;
    std::vector<DonorFamily> updated;
    std::vector<DonorFamily> updatedFrom; // each updated member as stored, in the same order
    std::vector<DonorFamily> added;
    bool isEmpty() const { return deletedIds.empty() && updated.empty() && added.empty(); }
};

// "Donor added" (existing empty; `newDonorId` is the id the members were made for) or "Donor
// changed": the donor and its members in one transaction, all of it or none. Duplicate for a
// donor code or member code taken by another; Missing when the chosen region or a member's
// relation is gone; Gone when the edited donor is.
QFuture<Outcome> save(Books& books, std::optional<Donor> existing, QString newDonorId,
                      DonorInput donor, MemberChanges members, Source source);

// "Donor deleted", with its family members. InUse while vouchers refer to the donor.
QFuture<Outcome> remove(Books& books, QString id, Source source);

// "Donor Code N already exists."
QString duplicateCodeText(qint64 code);
// "Member code N already exists."
QString duplicateMemberCodeText(qint64 code);

} // namespace books::donors
