/*
 * Seeds a small ledger into an open Sql handle, reads every backed-up table back as a Snapshot in
 * a fixed order so whole databases can be compared with ==, prints a Snapshot for gtest failure
 * messages, and builds paths under the fixtures directory. The voucher order in snapshot matches
 * the order the seeded rows are meant to exercise: inserted out of date order, with a tie on one
 * date.
 */
#include "backup_fixture.h"

#include <QProcess>

namespace backup_testing {

void seedFixture(Sql& sql)
{
    sql.insert(AccountHeadsCompanion::insert("h-don", "Donations", "Income", 1));
    sql.insert(AccountHeadsCompanion::insert("h-rent", "Rent", "Expense", 2));
    // The padded name keeps its leading and trailing spaces, so a round trip that trims texts
    // would make the snapshots differ.
    sql.insert(AccountHeadsCompanion::insert("h-misc", "  Misc  ", "Expense", 0));
    sql.insert(RegionsCompanion::insert("r-n", "North", "N"));
    sql.insert(RegionsCompanion::insert("r-s", "South", "S"));
    sql.insert(RelationshipsCompanion::insert("rel-w", "W", "Wife"));
    DonorsCompanion full = DonorsCompanion::insert("d-1", 101, "Asha");
    full.donorFamilyName = std::optional<QString>("Rao");
    full.phoneNumber = std::optional<QString>("5550100");
    full.email = std::optional<QString>("asha@example.org");
    full.address = std::optional<QString>("1 Main Road");
    full.regionCode = std::optional<QString>("N");
    full.familyPhotoPath = std::optional<QString>("/photos/asha.jpg");
    full.taxId = std::optional<QString>("ABCPR1234K");
    sql.insert(full);
    sql.insert(DonorsCompanion::insert("d-2", 102, "Bala")); // every optional column NULL
    sql.insert(DonorFamiliesCompanion::insert("f-1", "d-1", 1, "Ravi"));

    auto voucher = [&](const char* id, const char* head, double amount, const char* date, const char* no,
                       std::optional<QString> member, std::optional<qint64> ref) {
        TransactionsCompanion c = TransactionsCompanion::insert(id, head, amount, date, no);
        // Each optional argument becomes either a filled slot or an explicit null<...>(), so
        // vouchers without a member or an earlier reference store NULL in those columns.
        c.memberId = member ? NullableSlot<QString>(member) : null<QString>();
        c.description = std::optional<QString>(QStringLiteral("for %1").arg(QLatin1String(id)));
        c.remarks = null<QString>();
        c.preDigitizationRef = ref ? NullableSlot<qint64>(ref) : null<qint64>();
        sql.insert(c);
    };
    // Inserted first although its date is the latest, so rowid order and date order differ.
    voucher("t-late", "h-don", 1500, "2026-05-02", "V3", QStringLiteral("d-1"), 42);
    TransactionsCompanion paid;
    paid.paymentMode = std::optional<QString>("Cheque");
    paid.referenceNo = std::optional<QString>("004512");
    // Only the two payment fields are set on the companion, so only they change, and only on the
    // voucher the literal WHERE clause names.
    sql.update(paid, QStringLiteral("id = 't-late'"), {});
    voucher("t-early", "h-rent", 250.75, "2026-04-01", "V1", std::nullopt, std::nullopt);
    // t-tie-b is inserted before t-tie-a on the same date, so ordering by date then rowid puts b
    // before a, the reverse of id order.
    voucher("t-tie-b", "h-don", 10, "2026-04-15", "V2b", std::nullopt, std::nullopt);
    voucher("t-tie-a", "h-don", 0.1, "2026-04-15", "V2a", QStringLiteral("d-2"), 7);
}

Snapshot snapshot(AppDatabase& db)
{
    return db.runSync([](Sql& sql) {
        // Vouchers come out by date, then rowid: t-early (04-01), t-tie-b and t-tie-a (04-15),
        // then t-late (05-02). Other tables follow rowid alone.
        return Snapshot{sql.select<AccountHead>("ORDER BY rowid"),
                        sql.select<Region>("ORDER BY rowid"),
                        sql.select<Relationship>("ORDER BY rowid"),
                        sql.select<Donor>("ORDER BY rowid"),
                        sql.select<DonorFamily>("ORDER BY rowid"),
                        sql.select<Transaction>("ORDER BY transaction_date, rowid")};
    });
}

// gtest finds this overload through the Snapshot's namespace and uses it to print each table's
// rows when a comparison fails.
void PrintTo(const Snapshot& s, std::ostream* os)
{
    auto list = [os](const char* name, const auto& rows) {
        *os << "\n" << name << ":";
        for (const auto& r : rows)
            *os << "\n  " << r.toString().toStdString();
    };
    list("heads", s.heads);
    list("regions", s.regions);
    list("relationships", s.relationships);
    list("donors", s.donors);
    list("families", s.families);
    list("transactions", s.transactions);
}

// QUENVALE_FIXTURES_DIR must be a string literal, since it is joined to "/" at compile time.
QString fixture(const char* name) { return QStringLiteral(QUENVALE_FIXTURES_DIR "/") + QLatin1String(name); }

} // namespace backup_testing
