/*
 * Saves and deletes a donor together with its family members, each as one apply operation. save
 * builds the donor's change on the caller's side. On the worker it first checks text limits, the
 * donor code and the member codes, then writes the donor and then its members. A Refused raised by
 * any write is turned into an outcome and rethrown as RefusedOutcome, so apply rolls back the
 * whole save and not only the refused write. remove deletes the members one by one before the
 * donor, so each of them is recorded.
 */
#include "books/donors.h"

#include "database/field_limits.h"

#include <QSet>

namespace books::donors {

namespace {

Outcome invalid(const QString& message)
{
    return Outcome::refused(Outcome::Status::Invalid, message);
}

// A member code of the form that a member of another donor holds (written since the form opened),
// or nothing. Checked before anything of the save is written.
std::optional<qint64> memberCodeTaken(Sql& sql, const MemberChanges& members)
{
    // Members this save deletes, updates or adds are its own: a stored holder among them does not
    // count, since its code is freed or rewritten by this save.
    QSet<QString> ours(members.deletedIds.begin(), members.deletedIds.end());
    for (const auto* list : {&members.updated, &members.added})
        for (const DonorFamily& m : *list)
            ours.insert(m.id);
    for (const auto* list : {&members.updated, &members.added}) {
        for (const DonorFamily& m : *list) {
            const auto holder = sql.selectOne<DonorFamily>(
                QStringLiteral("WHERE family_member_code = ?"), {m.familyMemberCode});
            // For example, if code 7 is held by a member of another donor that is not in this
            // form, 7 is returned; a holder belonging to the same donor is not reported.
            if (holder && !ours.contains(holder->id) && holder->donorId != m.donorId)
                return m.familyMemberCode;
        }
    }
    return std::nullopt;
}

DonorFamiliesCompanion memberChange(const DonorFamily& m)
{
    DonorFamiliesCompanion c =
        DonorFamiliesCompanion::insert(m.id, m.donorId, m.familyMemberCode, m.familyMemberName);
    c.dateOfBirth = slotOf(m.dateOfBirth);
    c.phoneNumber = slotOf(m.phoneNumber);
    c.relationCode = slotOf(m.relationCode);
    return c;
}

// Deletes, then updates, then inserts, so a code freed in the form can be taken by another member.
void saveMembers(BookWriter& w, const MemberChanges& members)
{
    for (const QString& id : members.deletedIds)
        w.remove(tables::donorFamilies, id);
    // updated and updatedFrom are read by the same index, so they must be parallel lists of the
    // same length.
    for (size_t i = 0; i < members.updated.size(); ++i) {
        const DonorFamily& m = members.updated[i];
        DonorFamiliesCompanion c = memberChange(m);
        // Slots left empty are not written, so the update keeps the row's id and donor_id.
        c.id = std::nullopt; // the row keeps its id and donor
        c.donorId = std::nullopt;
        // An unchanged relation is not written: a code whose relationship row has gone would
        // make the database refuse an edit that does not touch it.
        if (m.relationCode == members.updatedFrom[i].relationCode)
            c.relationCode = std::nullopt;
        w.update(m.id, c);
    }
    for (const DonorFamily& m : members.added)
        w.insert(memberChange(m));
}

std::optional<Outcome> check(const tables::Table& table, const std::vector<SlotInfo>& changeSlots)
{
    // The first text that breaks a field limit becomes an Invalid outcome carrying the limit's
    // message.
    if (const auto problem = textLimitProblem(table, changeSlots, true))
        return invalid(*problem);
    return std::nullopt;
}

std::optional<Outcome> checkAll(qint64 code, const DonorsCompanion& donor,
                                const MemberChanges& members)
{
    // The code must lie in 1..kMaxCode. A zero, a negative or a too-large code gets the same
    // message as a missing name.
    if (code <= 0 || code > FieldLimits::kMaxCode)
        return invalid(QStringLiteral("Donor Code (number) and Name are required."));
    // The name is checked only when the change carries it. A name of only spaces counts as
    // missing.
    if (donor.donorName && donor.donorName->trimmed().isEmpty())
        return invalid(QStringLiteral("Donor Code (number) and Name are required."));
    if (auto refused = check(tables::donors, donor.slotList()))
        return refused;
    for (const auto* list : {&members.updated, &members.added}) {
        for (const DonorFamily& m : *list) {
            if (auto refused = check(tables::donorFamilies, memberChange(m).slotList()))
                return refused;
        }
    }
    return std::nullopt;
}

// Maps a Refused to the message the form shows. A taken member code names the value the database
// refused, other taken codes name the donor code, and a missing parent names the region (and the
// relation when members were given).
Outcome refusedSave(const Refused& r, qint64 code, const MemberChanges& members)
{
    const Problem& p = r.problem();
    if (p.kind == Problem::Kind::Taken && p.column &&
        qstrcmp(p.column->name, "family_member_code") == 0)
        return Outcome::refused(Outcome::Status::Duplicate,
                                duplicateMemberCodeText(std::get<qint64>(p.value)));
    if (p.kind == Problem::Kind::Taken)
        return Outcome::refused(Outcome::Status::Duplicate, duplicateCodeText(code));
    if (p.kind == Problem::Kind::MissingParent)
        return Outcome::refused(
            Outcome::Status::Missing,
            members.isEmpty()
                ? QStringLiteral("Cannot save — the chosen region no longer exists.")
                : QStringLiteral(
                      "Cannot save — the chosen region or a member's relation no longer exists."));
    return invalid(QStringLiteral("Could not save the donor: ") + p.text);
}

} // namespace

QString duplicateCodeText(qint64 code)
{
    return QStringLiteral("Donor Code %1 already exists.").arg(code);
}

QString duplicateMemberCodeText(qint64 code)
{
    return QStringLiteral("Member code %1 already exists.").arg(code);
}

QFuture<Outcome> save(Books& books, std::optional<Donor> existing, QString newDonorId,
                      DonorInput in, MemberChanges members, Source source)
{
    // Only the slots set here are written. A new donor gets its id, code, region and a null photo
    // path. An edit leaves the id and code out, so they stay as stored.
    DonorsCompanion c;
    c.donorName = in.name;
    c.donorFamilyName = slotOf(in.familyName);
    c.phoneNumber = slotOf(in.phone);
    c.email = slotOf(in.email);
    c.address = slotOf(in.address);
    c.taxId = slotOf(in.taxId);
    if (!existing) {
        c.id = newDonorId;
        c.donorCode = in.code;
        c.regionCode = slotOf(in.regionCode);
        c.familyPhotoPath = null<QString>();
    } else if (in.regionCode != existing->regionCode) {
        // An unchanged region is not written: a code whose region row has gone would make the
        // database refuse an edit that does not touch it.
        c.regionCode = slotOf(in.regionCode);
    }
    // An edit keeps the stored donor code; in.code is used only for a new donor.
    const qint64 code = existing ? existing->donorCode : in.code;
    const QString operation =
        existing ? QStringLiteral("Donor changed") : QStringLiteral("Donor added");
    return books.apply(operation, std::move(source), [existing, c, code, members](BookWriter& w) {
        if (auto refused = checkAll(code, c, members))
            return *refused;
        // The duplicate check runs only for a new donor, since an edit never writes the code.
        if (!existing &&
            w.sql().scalarInt(QStringLiteral("SELECT 1 FROM donors WHERE donor_code = ?"), {code}))
            return Outcome::refused(Outcome::Status::Duplicate, duplicateCodeText(code));
        if (const auto taken = memberCodeTaken(w.sql(), members))
            return Outcome::refused(Outcome::Status::Duplicate, duplicateMemberCodeText(*taken));
        // A refusal part-way rolls the whole save back: the donor is never stored without the
        // members given with it.
        try {
            if (existing) {
                // False means the donor row is gone, for example deleted elsewhere after the form
                // opened.
                if (!w.update(existing->id, c))
                    return Outcome::refused(
                        Outcome::Status::Gone,
                        QStringLiteral("Nothing was updated: this donor no longer exists."));
            } else {
                w.insert(c);
            }
            saveMembers(w, members);
        } catch (const Refused& r) {
            // Rethrowing as RefusedOutcome discards the donor and members already written, not
            // just the refused write.
            throw RefusedOutcome(refusedSave(r, code, members));
        }
        // For a new donor, c.id was set from newDonorId above.
        return Outcome::done(existing ? existing->id : *c.id);
    });
}

QFuture<Outcome> remove(Books& books, QString id, Source source)
{
    return books.apply(QStringLiteral("Donor deleted"), std::move(source), [id](BookWriter& w) {
        try {
            // Members first, each on the record; the cascade would take them unseen.
            for (const DonorFamily& m : w.sql().select<DonorFamily>(
                     QStringLiteral("WHERE donor_id = ? ORDER BY rowid"), {id}))
                w.remove(tables::donorFamilies, m.id);
            // The donor is removed only after its members, so an InUse refusal here comes from
            // vouchers that still refer to it.
            w.remove(tables::donors, id);
        } catch (const Refused& r) {
            // Any refusal other than InUse gets the generic explanation with this context.
            if (r.problem().kind != Problem::Kind::InUse)
                throw RefusedOutcome(
                    refusedOutcome(r, QStringLiteral("Could not delete the donor: ")));
            throw RefusedOutcome(Outcome::refused(
                Outcome::Status::InUse,
                QStringLiteral("Cannot delete — vouchers still refer to this donor.")));
        }
        return Outcome::done(id);
    });
}

} // namespace books::donors
