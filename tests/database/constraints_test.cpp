// What SQLite and the change-record checks refuse, and that a refusal leaves every table as it was.
#include "ledger_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace ledger_fixture;

namespace {

using Counts = std::map<std::string, qint64>;

// The map compares equal to an earlier one only if no row was added to or removed from any of the
// six tables. An update that keeps the count is invisible here, so the tests check changed values
// separately.
Counts allCounts(Sql& sql) {
    Counts c;
    for (const char* t :
         {"account_heads", "regions", "relationships", "donors", "donor_families", "transactions"})
        c[t] = count(sql, t);
    return c;
}

// A small ledger: region N, relationship HD, head h1, donor d1 (region N, members m1 and m2)
// with voucher v1, and donor d2 (member m3) with no voucher.
class Constraints : public ::testing::Test {
protected:
    // Rows go in referenced-first: region N before d1 names it, and h1 and d1 before v1 points at
    // them. v1 takes d1 as its member id, which keeps d1 referred to in the delete tests.
    void SetUp() override {
        db->runSync([](Sql& sql) {
            addRegion(sql, "r1", "N");
            addRelationship(sql, "rel1", "HD");
            addHead(sql, "h1");
            addDonor(sql, "d1", 1, QString("N"));
            addDonor(sql, "d2", 2);
            addMember(sql, "m1", "d1", 101);
            addMember(sql, "m2", "d1", 102);
            addMember(sql, "m3", "d2", 201);
            addVoucher(sql, "v1", "h1", "2026-04-10", QString("d1"));
        });
        // Every test compares later counts with this snapshot of the finished setup.
        before = counts();
    }

    Counts counts() {
        return db->runSync([](Sql& sql) { return allCounts(sql); });
    }

    // Runs a write that must be refused by SQLite; returns the error.
    DatabaseError refused(const std::function<void(Sql&)>& write) {
        // A DatabaseError from the write is returned for inspection; any other exception type
        // passes through and fails the test.
        try {
            db->runSync([&](Sql& sql) { write(sql); });
        } catch (const DatabaseError& e) {
            return e;
        }
        // Reached only when the write succeeded. The failure is recorded and an error with an
        // empty message is returned, so the caller's loop goes on to the next case.
        ADD_FAILURE() << "the write was accepted";
        return DatabaseError(QString());
    }

    // Each test starts from a fresh empty database, which SetUp fills.
    std::shared_ptr<AppDatabase> db = testing_support::emptyDatabase();
    Counts before;
};

struct RefusedWrite {
    const char* name;
    std::function<void(Sql&)> write;
};

TEST_F(Constraints, ReferenceToAMissingRowIsRefusedAndNothingIsWritten) {
    const RefusedWrite cases[] = {
        {"voucher with unknown head",
         [](Sql& sql) { addVoucher(sql, "v9", "no-such-head", "2026-04-10"); }},
        {"voucher with unknown donor",
         [](Sql& sql) { addVoucher(sql, "v9", "h1", "2026-04-10", QString("nobody")); }},
        {"donor with unknown region code", [](Sql& sql) { addDonor(sql, "d9", 9, QString("X")); }},
        {"member of unknown donor", [](Sql& sql) { addMember(sql, "m9", "nobody", 901); }},
        {"member with unknown relation code",
         [](Sql& sql) {
             // Relationship HD is the only one present, so code ZZ refers to nothing.
             DonorFamiliesCompanion c = DonorFamiliesCompanion::insert("m9", "d1", 901, "Ann");
             c.relationCode = std::optional<QString>("ZZ");
             sql.insert(c);
         }},
        {"voucher moved to unknown head",
         [](Sql& sql) {
             // Only headId is set, so the update changes that single column of v1.
             TransactionsCompanion c;
             c.headId = "gone";
             sql.update(c, "id = ?", {QString("v1")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DatabaseError e = refused(c.write);
        EXPECT_TRUE(e.isConstraint()) << e.what();
        EXPECT_TRUE(e.isForeignKey()) << e.what();
        // Each case is compared with the same snapshot, so a row left behind by any refused write
        // shows up here.
        EXPECT_EQ(counts(), before);
    }
    // Row counts cannot show an update, so v1 is read back to confirm that the refused head move
    // kept h1.
    EXPECT_EQ(
        db->runSync([](Sql& sql) { return sql.selectOne<Transaction>("WHERE id = 'v1'"); })->headId,
        "h1");
}

TEST_F(Constraints, DeletingARowStillReferredToIsRefusedAndRemovesNothing) {
    const RefusedWrite cases[] = {
        {"donor with a voucher",
         [](Sql& sql) { sql.deleteWhere<Donor>("id = ?", {QString("d1")}); }},
        {"head with a voucher",
         [](Sql& sql) { sql.deleteWhere<AccountHead>("id = ?", {QString("h1")}); }},
        {"region with a donor",
         [](Sql& sql) { sql.deleteWhere<Region>("id = ?", {QString("r1")}); }},
        {"every donor at once", [](Sql& sql) { sql.deleteWhere<Donor>("1", {}); }},
    };
    // The last case removes both donors in one statement. d2 alone has nothing referring to it, so
    // equal counts afterwards show that the whole delete was undone, not just the d1 part.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DatabaseError e = refused(c.write);
        EXPECT_TRUE(e.isForeignKey()) << e.what();
        EXPECT_EQ(counts(), before);
    }
}

TEST_F(Constraints, DeletingADonorRemovesItsFamilyMembersOnly) {
    EXPECT_EQ(
        db->runSync([](Sql& sql) { return sql.deleteWhere<Donor>("id = ?", {QString("d2")}); }), 1);
    // Member m3 of d2 is gone with it, while m1 and m2 of d1 stay, in code order 101 then 102.
    const auto members = db->runSync(
        [](Sql& sql) { return sql.select<DonorFamily>("ORDER BY family_member_code"); });
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].id, "m1");
    EXPECT_EQ(members[1].id, "m2");
}

TEST_F(Constraints, SecondRowWithAUniqueCodeOrIdIsRefused) {
    // The family_member_code case reuses 101 under d2 while m1 holds it under d1, so the code is
    // unique over the whole table, not per donor.
    const RefusedWrite cases[] = {
        {"region_code", [](Sql& sql) { addRegion(sql, "r2", "N"); }},
        {"relation_code", [](Sql& sql) { addRelationship(sql, "rel2", "HD"); }},
        {"donor_code", [](Sql& sql) { addDonor(sql, "d3", 1); }},
        {"family_member_code", [](Sql& sql) { addMember(sql, "m4", "d2", 101); }},
        {"id on a plain insert", [](Sql& sql) { addHead(sql, "h1", "Other", "Expense"); }},
        {"donor_code by update",
         [](Sql& sql) {
             // Gives d2 the donor code 1 that d1 already holds.
             DonorsCompanion c;
             c.donorCode = 1;
             sql.update(c, "id = ?", {QString("d2")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DatabaseError e = refused(c.write);
        EXPECT_TRUE(e.isConstraint()) << e.what();
        EXPECT_TRUE(e.isUnique()) << e.what();
        EXPECT_EQ(counts(), before);
    }
    // h1 still has the name from setup, so the refused second insert of h1 did not replace the
    // existing row.
    EXPECT_EQ(db->runSync([](Sql& sql) {
                    return sql.selectOne<AccountHead>("WHERE id = 'h1'");
                })->headName,
              "Donation");
}

// --- Change records refused before any SQL runs

struct InvalidCase {
    const char* name;
    std::function<void(Sql&)> write;
    // The exact text the thrown error must carry.
    QString expected;
};

TEST_F(Constraints, InvalidChangeRecordIsRefusedWithTheFullText) {
    const QString required = "This value was required, but isn't present";
    const QString notNull = "This column is not nullable and doesn't have a default value. Null "
                            "fields thus can't be inserted.";
    // Each expected message lists the record's slots as present or absent, then one bullet per
    // failing slot.
    const InvalidCase cases[] = {
        {"insert with nothing present", [](Sql& sql) { sql.insert(AccountHeadsCompanion{}); },
         "Sorry, AccountHeadsCompanion(id: Value.absent(), headName: Value.absent(), category: "
         "Value.absent(), "
         "sequence: Value.absent(), rowid: Value.absent()) cannot be used for that because: \n"
         "• id: " +
             required + "\n• headName: " + required + "\n• category: " + required + "\n"},
        {"insert missing the voucher number",
         [](Sql& sql) {
             TransactionsCompanion c =
                 TransactionsCompanion::insert("t9", "h1", 100, "2026-04-01", "1");
             // Only voucherNo is made absent. The present null memberId and the set
             // preDigitizationRef are not among the expected reasons, so nullable slots may hold
             // null on insert.
             c.voucherNo.reset();
             c.memberId = null<QString>();
             c.preDigitizationRef = std::optional<qint64>(12);
             sql.insert(c);
         },
         "Sorry, TransactionsCompanion(id: Value(t9), headId: Value(h1), amount: Value(100), "
         "transactionDate: Value(2026-04-01), voucherNo: Value.absent(), memberId: Value(null), "
         "description: Value.absent(), remarks: Value.absent(), preDigitizationRef: Value(12), "
         "paymentMode: Value.absent(), referenceNo: Value.absent(), rowid: Value.absent()) "
         "cannot be used for that because: \n• voucherNo: " +
             required + "\n"},
        {"insert-or-update checks like an insert",
         [](Sql& sql) {
             RegionsCompanion c;
             c.id = "r1";
             c.regionName = "Northern";
             // Row r1 exists, yet regionCode is still reported missing: the insert-or-update mode
             // is checked as a full insert.
             sql.insert(c, Sql::OnConflict::UpdateById);
         },
         "Sorry, RegionsCompanion(id: Value(r1), regionName: Value(Northern), regionCode: "
         "Value.absent(), "
         "rowid: Value.absent()) cannot be used for that because: \n• regionCode: " +
             required + "\n"},
        {"present null in a NOT NULL column on update",
         [](Sql&) {
             // Called directly with slot descriptions. On update the absent id is not reported;
             // only the explicit null in headName is.
             validateChange("AccountHeadsCompanion",
                            {{"id", "id", false, true, false, nullptr},
                             {"headName", "head_name", false, true, true, nullptr}},
                            false);
         },
         "Sorry, AccountHeadsCompanion(id: Value.absent(), headName: Value(null)) cannot be used "
         "for that "
         "because: \n• headName: " +
             notNull + "\n"},
        {"missing and null together on insert",
         [](Sql&) {
             // On insert both failures are reported together in slot order. The null in email,
             // described with different flags, passes.
             validateChange("DonorsCompanion",
                            {{"id", "id", false, true, false, nullptr},
                             {"donorCode", "donor_code", false, true, true, nullptr},
                             {"donorName", "donor_name", false, true, true, QString("Ann")},
                             {"email", "email", true, false, true, nullptr}},
                            true);
         },
         "Sorry, DonorsCompanion(id: Value.absent(), donorCode: Value(null), donorName: "
         "Value(Ann), "
         "email: Value(null)) cannot be used for that because: \n• id: " +
             required + "\n• donorCode: " + notNull + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only InvalidDataError is caught; a DatabaseError from SQLite would escape and fail the
        // test. This keeps checks made before any SQL apart from the database's own refusals.
        try {
            db->runSync([&](Sql& sql) { c.write(sql); });
            ADD_FAILURE() << "the change record was accepted";
        } catch (const InvalidDataError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.expected);
        }
        // Applies also to the cases that call validateChange without touching the database.
        EXPECT_EQ(counts(), before);
    }
}

TEST_F(Constraints, PartialUpdateNeedsNoRequiredSlotAndNullableSlotsTakeNull) {
    db->runSync([](Sql& sql) {
        // Slots left unset keep their stored values; setting regionCode to null clears the column.
        DonorsCompanion c;
        c.donorName = "Renamed";
        c.regionCode = null<QString>();
        EXPECT_EQ(sql.update(c, "id = ?", {QString("d1")}), 1);
        const Donor d = *sql.selectOne<Donor>("WHERE id = 'd1'");
        EXPECT_EQ(d.donorName, "Renamed");
        EXPECT_FALSE(d.regionCode.has_value());
        // donorCode was not in the record, so d1 keeps code 1 from setup.
        EXPECT_EQ(d.donorCode, 1);
    });
}

} // namespace
