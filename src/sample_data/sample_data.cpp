/*
 * Builds a fixed demo data set and writes it one row at a time through a BookWriter: relationship
 * codes, regions, account heads, donors, family members, then vouchers. Each row gets a fresh id
 * from newId(). write() keeps hashes from region code, head name and donor code to those ids, so
 * later rows can point at earlier ones, which is why the tables are written in this order.
 * seed(Sql&) builds a writer around a new change set. seed(BookWriter&) uses the caller's writer
 * and turns books::Refused into DatabaseError.
 */
#include "sample_data/sample_data.h"

#include "books/book_writer.h"
#include "books/ids.h"
#include "database/companions.h"
#include "database/errors.h"
#include "database/sql.h"

#include <QHash>
#include <QString>

#include <array>

namespace {

using books::newId;

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Every phone number of the set is this prefix followed by two digits.
constexpr const char* kPhonePrefix = "98470153";

QString phone(int lastTwo) {
    // The number is padded to two digits, so phone(7) gives the prefix followed by "07". The
    // largest value passed in is 40 (the son of donor 10, at 2 × 10 + 20), so no number gets three
    // digits.
    return text(kPhonePrefix) + QStringLiteral("%1").arg(lastTwo, 2, 10, QLatin1Char('0'));
}

// clang-format off
// A line of a code list: a relationship or a region.
struct CodeSpec {
    const char* code;
    const char* name;
};

// Members are written with the relation codes "HD", "WI" and "SO" as plain text, not through a
// lookup, so those three codes must stay in this list.
constexpr std::array<CodeSpec, 10> kRelationships{{
    {"HD", "Head of Family"},
    {"WI", "Wife"},
    {"SO", "Son"},
    {"DA", "Daughter"},
    {"FA", "Father"},
    {"MO", "Mother"},
    {"DIL", "Daughter in Law"},
    {"SIL", "Son in Law"},
    {"GS", "Grandson"},
    {"GD", "Granddaughter"},
}};

constexpr std::array<CodeSpec, 5> kRegions{{
    {"N", "North"},
    {"S", "South"},
    {"E", "East"},
    {"W", "West"},
    {"C", "Central"},
}};

// Vouchers find their head by exact name through headIds, so renaming a head here without renaming
// it in kVouchers makes write() throw.
constexpr std::array<SampleData::HeadSpec, 33> kHeads{{
    {"Opening Balance - Bank", "Income", 1},
    {"Opening Balance - Cash in Hand", "Income", 2},
    {"Opening Balance - Fixed Deposit", "Income", 3},
    {"Monthly Subscription", "Income", 4},
    {"Donation", "Income", 5},
    {"Charity Donation", "Income", 6},
    {"Hasha Week Sambhavana", "Income", 7},
    {"Kanikka", "Income", 8},
    {"Masavari", "Income", 9},
    {"Vivaha Sambhavana", "Income", 10},
    {"Choir", "Income", 11},
    {"Video/Photography Charges", "Income", 12},
    {"Adyaphalam", "Income", 13},
    {"Vanchi Offering", "Income", 14},
    {"Interest from Bank FD", "Income", 15},
    {"Ettunompu Sambhavana", "Income", 16},
    {"Sahada Perunal Sambhavana", "Income", 17},
    {"Salary - Nurse", "Expense", 101},
    {"Salary - Cook", "Expense", 102},
    {"Salary - Driver", "Expense", 103},
    {"Salary - Janitor", "Expense", 104},
    {"Salary - Clerk", "Expense", 105},
    {"Office Rent Expense", "Expense", 106},
    {"Electricity Charge", "Expense", 107},
    {"Water Authority Bill", "Expense", 108},
    {"Food Items - Rice", "Expense", 109},
    {"Food Items - Atta", "Expense", 110},
    {"Food Items - Sugar", "Expense", 111},
    {"Food Items - Edible Oil", "Expense", 112},
    {"Food Items - Tea Leaves", "Expense", 113},
    {"Food Items - Coffee Powder", "Expense", 114},
    {"Transportation", "Expense", 115},
    {"Other Expenses", "Expense", 116},
}};

struct DonorSpec {
    const char* name;       // two words; the first is the head of family's first name
    const char* familyName; // house name, distinct for every donor
};

// Donor n is kDonors[n - 1].
constexpr std::array<DonorSpec, 20> kDonors{{
    {"Jonas Ember", "Ashgrove"},
    {"Tomas Wrenfield", "Briarwood"},
    {"Elias Harrow", "Coldbrook"},
    {"Mathew Quill", "Dunmere"},
    {"Simon Faraday", "Elmstead"},
    {"Peter Lowell", "Fernhollow"},
    {"Andrew Tamsin", "Greywater"},
    {"Philip Corran", "Hollybank"},
    {"Stephen Yarrow", "Ivydene"},
    {"Joseph Ambry", "Juniperhurst"},
    {"Daniel Osric", "Kingsmead"},
    {"Samuel Thorne", "Larkspur"},
    {"Thomas Keld", "Millbrook"},
    {"George Vance", "Northcote"},
    {"Jacob Merrin", "Oakhaven"},
    {"Paul Denholm", "Pinecrest"},
    {"Luke Stanmore", "Quarryside"},
    {"Mark Ellory", "Rosehill"},
    {"Isaac Penrose", "Silverdale"},
    {"Aaron Whitlock", "Thornbury"},
}};

// Regions cycle by donor code: donor n takes kDonorRegionCycle[(n - 1) % 5].
constexpr std::array<const char*, 5> kDonorRegionCycle{"C", "N", "S", "E", "W"};

enum class Member { Head, Wife, Son };

struct MemberSpec {
    int donorCode;
    Member kind;
    const char* dateOfBirth;
    const char* ownFirstName; // wife and son only
    bool hasPhone;
};

// Each donor has at most one entry of each kind, so the member codes built in write() do not
// repeat. Entries whose donor code has no donor are skipped without any error.
constexpr std::array<MemberSpec, 26> kMembers{{
    {1, Member::Head, "1965-03-27", nullptr, true},   {1, Member::Wife, "1970-08-15", "Clara", true},
    {1, Member::Son, "1995-12-26", "Felix", false},   {2, Member::Head, "1960-06-10", nullptr, true},
    {2, Member::Wife, "1965-10-22", "Anna", true},    {2, Member::Son, "1990-01-14", "Caleb", true},
    {3, Member::Head, "1958-09-08", nullptr, true},   {3, Member::Wife, "1963-04-12", "Ruth", true},
    {4, Member::Head, "1962-11-03", nullptr, true},   {4, Member::Wife, "1967-07-17", "Maria", true},
    {4, Member::Son, "1992-03-21", "Owen", true},     {5, Member::Head, "1955-12-27", nullptr, true},
    {5, Member::Wife, "1960-05-15", "Leah", true},    {5, Member::Son, "1985-08-10", "Silas", true},
    {6, Member::Head, "1963-04-15", nullptr, true},   {6, Member::Wife, "1968-09-20", "Sara", true},
    {7, Member::Head, "1957-07-22", nullptr, true},   {7, Member::Wife, "1962-11-08", "Esther", true},
    {8, Member::Head, "1961-05-30", nullptr, true},   {8, Member::Wife, "1966-10-14", "Miriam", true},
    {8, Member::Son, "1991-07-19", "Rowan", true},    {9, Member::Head, "1964-08-17", nullptr, true},
    {9, Member::Wife, "1969-03-25", "Lydia", true},   {10, Member::Head, "1959-02-14", nullptr, true},
    {10, Member::Wife, "1964-06-30", "Naomi", true},  {10, Member::Son, "1989-09-08", "Adrian", true},
}};

// The amount is a whole number, converted to double when the voucher is written.
struct VoucherSpec {
    int number;
    const char* date;
    const char* head;
    int amount;
    int donorCode; // 0: no donor
    const char* description;
    bool appendDonor; // description + " " + donor name + " " + family name
};

// Blocks in writing order, each in voucher-number order, so rowid order is this order.
constexpr std::array<VoucherSpec, 80> kVouchers{{
    // Opening balances
    {101, "2026-04-01", "Opening Balance - Bank", 433592, 0, "Union Bank Marrowby Opening Balance", false},
    {102, "2026-04-01", "Opening Balance - Cash in Hand", 12750, 0, "Cash in Hand Opening Balance", false},
    {103, "2026-04-01", "Opening Balance - Fixed Deposit", 500000, 0, "CSB Marrowby Fixed Deposit Opening Balance",
     false},
    // Subscriptions
    {1001, "2026-04-05", "Monthly Subscription", 800, 1, "Apr-Jun 2026", true},
    {1002, "2026-04-05", "Monthly Subscription", 800, 2, "Apr-Jun 2026", true},
    {1003, "2026-04-05", "Monthly Subscription", 800, 3, "Apr-Jun 2026", true},
    {1004, "2026-04-05", "Monthly Subscription", 800, 4, "Apr-Jun 2026", true},
    {1005, "2026-04-05", "Monthly Subscription", 800, 5, "Apr-Jun 2026", true},
    {1006, "2026-04-05", "Monthly Subscription", 800, 6, "Apr-Jun 2026", true},
    {1007, "2026-04-05", "Monthly Subscription", 800, 7, "Apr-Jun 2026", true},
    {1008, "2026-04-05", "Monthly Subscription", 800, 8, "Apr-Jun 2026", true},
    {1009, "2026-04-05", "Monthly Subscription", 800, 9, "Apr-Jun 2026", true},
    {1010, "2026-04-05", "Monthly Subscription", 800, 10, "Apr-Jun 2026", true},
    // April receipts
    {1101, "2026-04-10", "Donation", 50000, 1, "2026", true},
    {1102, "2026-04-10", "Donation", 25000, 2, "2026", true},
    {1103, "2026-04-12", "Charity Donation", 10000, 3, "2026", true},
    {1104, "2026-04-15", "Masavari", 1950, 4, "2026", true},
    {1105, "2026-04-15", "Masavari", 1300, 5, "2026", true},
    {1106, "2026-04-20", "Adyaphalam", 600, 6, "2026", true},
    {1107, "2026-04-22", "Kanikka", 8500, 0, "Easter Sunday Kanikka Collection", false},
    {1108, "2026-04-25", "Vivaha Sambhavana", 15000, 9, "2026", true},
    {1109, "2026-04-25", "Choir", 2500, 10, "2026", true},
    {1110, "2026-04-25", "Video/Photography Charges", 2500, 11, "2026", true},
    // April expenses
    {2001, "2026-04-30", "Salary - Nurse", 22000, 0, "April 2026 Salary", false},
    {2002, "2026-04-30", "Salary - Cook", 32000, 0, "April 2026 Salary", false},
    {2003, "2026-04-30", "Salary - Driver", 13000, 0, "April 2026 Salary", false},
    {2004, "2026-04-30", "Salary - Janitor", 12000, 0, "April 2026 Salary", false},
    {2005, "2026-04-30", "Salary - Clerk", 22000, 0, "April 2026 Salary", false},
    {2006, "2026-04-30", "Office Rent Expense", 15000, 0, "Rent for April 2026", false},
    {2007, "2026-04-10", "Food Items - Rice", 4750, 0, "100 Kg Rice", false},
    {2008, "2026-04-10", "Food Items - Atta", 3200, 0, "10 Pkt Atta", false},
    {2009, "2026-04-10", "Food Items - Sugar", 1400, 0, "20 Kg Sugar", false},
    {2010, "2026-04-10", "Food Items - Edible Oil", 3765, 0, "10 L Edible Oil", false},
    {2011, "2026-04-10", "Food Items - Tea Leaves", 2300, 0, "20 Kg Tea Leaves", false},
    {2012, "2026-04-10", "Food Items - Coffee Powder", 1750, 0, "5 Kg Coffee Powder", false},
    {2013, "2026-04-15", "Electricity Charge", 7209, 0, "Electricity Bill April 2026", false},
    {2014, "2026-04-15", "Water Authority Bill", 620, 0, "Water Bill April 2026", false},
    {2015, "2026-04-20", "Transportation", 450, 0, "Transportation April 2026", false},
    // May receipts
    {3001, "2026-05-02", "Donation", 100000, 11, "2026", true},
    {3002, "2026-05-02", "Donation", 50000, 12, "2026", true},
    {3003, "2026-05-10", "Charity Donation", 15000, 13, "2026", true},
    {3004, "2026-05-12", "Hasha Week Sambhavana", 5000, 14, "Food Sponsor 2026", true},
    {3005, "2026-05-12", "Hasha Week Sambhavana", 3000, 15, "Food Sponsor 2026", true},
    {3006, "2026-05-15", "Masavari", 1950, 16, "2026", true},
    {3007, "2026-05-18", "Ettunompu Sambhavana", 600, 17, "2026", true},
    {3008, "2026-05-18", "Sahada Perunal Sambhavana", 600, 18, "2026", true},
    {3009, "2026-05-20", "Kanikka", 6500, 0, "May Feast Kanikka Collection", false},
    {3010, "2026-05-25", "Interest from Bank FD", 12500, 0, "CSB Marrowby FD Interest Q1 2026", false},
    // May expenses
    {4001, "2026-05-31", "Salary - Nurse", 22000, 0, "May 2026 Salary", false},
    {4002, "2026-05-31", "Salary - Cook", 32000, 0, "May 2026 Salary", false},
    {4003, "2026-05-31", "Salary - Driver", 13000, 0, "May 2026 Salary", false},
    {4004, "2026-05-31", "Salary - Janitor", 12000, 0, "May 2026 Salary", false},
    {4005, "2026-05-31", "Salary - Clerk", 22000, 0, "May 2026 Salary", false},
    {4006, "2026-05-31", "Office Rent Expense", 15000, 0, "Rent for May 2026", false},
    {4007, "2026-05-10", "Food Items - Rice", 4750, 0, "100 Kg Rice", false},
    {4008, "2026-05-10", "Food Items - Atta", 3200, 0, "10 Pkt Atta", false},
    {4009, "2026-05-15", "Electricity Charge", 6890, 0, "Electricity Bill May 2026", false},
    {4010, "2026-05-15", "Other Expenses", 1250, 0, "Stationery and Sundry May 2026", false},
    // June receipts
    {5001, "2026-06-01", "Donation", 75000, 19, "2026", true},
    {5002, "2026-06-01", "Donation", 30000, 20, "2026", true},
    {5003, "2026-06-05", "Monthly Subscription", 800, 11, "Jul-Sep 2026", true},
    {5004, "2026-06-05", "Monthly Subscription", 800, 12, "Jul-Sep 2026", true},
    {5005, "2026-06-10", "Vivaha Sambhavana", 17000, 13, "2026", true},
    {5006, "2026-06-10", "Choir", 3000, 14, "2026", true},
    {5007, "2026-06-15", "Kanikka", 9200, 0, "Sacred Heart Feast Kanikka", false},
    {5008, "2026-06-20", "Vanchi Offering", 14500, 0, "June Vanchi Offering Collection", false},
    {5009, "2026-06-22", "Charity Donation", 20000, 15, "2026", true},
    {5010, "2026-06-25", "Adyaphalam", 400, 16, "2026", true},
    // June expenses
    {6001, "2026-06-30", "Salary - Nurse", 22000, 0, "June 2026 Salary", false},
    {6002, "2026-06-30", "Salary - Cook", 32000, 0, "June 2026 Salary", false},
    {6003, "2026-06-30", "Salary - Driver", 13000, 0, "June 2026 Salary", false},
    {6004, "2026-06-30", "Salary - Janitor", 12000, 0, "June 2026 Salary", false},
    {6005, "2026-06-30", "Salary - Clerk", 22000, 0, "June 2026 Salary", false},
    {6006, "2026-06-30", "Office Rent Expense", 15000, 0, "Rent for June 2026", false},
    {6007, "2026-06-10", "Food Items - Rice", 5200, 0, "110 Kg Rice", false},
    {6008, "2026-06-10", "Food Items - Sugar", 1600, 0, "20 Kg Sugar", false},
    {6009, "2026-06-10", "Food Items - Edible Oil", 4100, 0, "12 L Edible Oil", false},
    {6010, "2026-06-15", "Electricity Charge", 7850, 0, "Electricity Bill June 2026", false},
    {6011, "2026-06-15", "Water Authority Bill", 620, 0, "Water Bill June 2026", false},
    {6012, "2026-06-20", "Transportation", 800, 0, "Transportation June 2026", false},
}};

// clang-format on

const DonorSpec& donorSpec(int code) {
    // at() throws std::out_of_range for any code outside 1 to 20. Code 0 wraps to a huge index, so
    // it throws as well.
    return kDonors.at(size_t(code - 1));
}

QString donorFullName(int code) {
    const DonorSpec& d = donorSpec(code);
    return text(d.name) + QLatin1Char(' ') + text(d.familyName);
}

QString firstName(const char* twoWords) {
    // Returns the text before the first space, so "Jonas Ember" gives "Jonas".
    return text(twoWords).section(QLatin1Char(' '), 0, 0);
}

// The id kept for a key while seeding; a missing key means the set itself is inconsistent.
QString lookUp(const QHash<QString, QString>& ids, const QString& key, const char* what) {
    const auto it = ids.constFind(key);
    // This is thrown as DatabaseError, so a broken table fails the same way as a refused write,
    // inside the caller's transaction.
    if (it == ids.constEnd())
        throw DatabaseError(QStringLiteral("Sample data refers to an unknown %1: %2")
                                .arg(QLatin1String(what), key));
    return *it;
}

} // namespace

std::span<const SampleData::HeadSpec> SampleData::accountHeads() {
    return kHeads;
}

void SampleData::seed(Sql& sql) {
    books::ChangeSet changes;
    // The change set exists only for this call, so nothing outside sees what the writer records in
    // it.
    books::BookWriter writer(sql, changes, false);
    seed(writer);
}

void SampleData::seed(books::BookWriter& w) {
    // Only Refused is translated. DatabaseError from lookUp and any other exception pass through
    // unchanged.
    try {
        write(w);
    } catch (const books::Refused& e) {
        // Only books that are not empty refuse the set.
        throw DatabaseError(QStringLiteral("The demo data could not be written: %1")
                                .arg(QString::fromUtf8(e.what())));
    }
}

void SampleData::write(books::BookWriter& w) {
    for (const CodeSpec& r : kRelationships)
        w.upsert(RelationshipsCompanion::insert(newId(), text(r.code), text(r.name)));

    QHash<QString, QString> regionIds; // region code -> id
    for (const CodeSpec& r : kRegions) {
        const QString id = newId();
        w.upsert(RegionsCompanion::insert(id, text(r.name), text(r.code)));
        // Region ids are kept only so the donor loop can check its cycle codes. Donors store the
        // region code, not the id.
        regionIds.insert(text(r.code), id);
    }

    QHash<QString, QString> headIds; // head name -> id
    for (const HeadSpec& h : kHeads) {
        const QString id = newId();
        w.upsert(
            AccountHeadsCompanion::insert(id, text(h.headName), text(h.category), h.sequence));
        headIds.insert(text(h.headName), id);
    }

    QHash<QString, QString> donorIds; // donor code -> id
    for (int code = 1; code <= int(kDonors.size()); ++code) {
        const DonorSpec& d = donorSpec(code);
        // Example: donor 7 gives (7 − 1) % 5 = 1, which is "N"; donor 11 gives 0, which is "C".
        const QString regionCode = text(kDonorRegionCycle[size_t((code - 1) % 5)]);
        // The returned id is discarded. The call only makes sure the cycle names a region written
        // above, and throws otherwise.
        lookUp(regionIds, regionCode, "region code");
        const QString id = newId();
        // The phone number uses the donor code as its last two digits, so donors 1 to 20 get
        // distinct numbers.
        DonorsCompanion c = DonorsCompanion::insert(id, code, text(d.name));
        c.donorFamilyName = std::optional<QString>(text(d.familyName));
        c.phoneNumber = std::optional<QString>(phone(code));
        c.email = null<QString>();
        c.address = null<QString>();
        c.regionCode = std::optional<QString>(regionCode);
        c.familyPhotoPath = null<QString>();
        w.upsert(c);
        // The key is the decimal text of the code, and every later lookup into donorIds builds its
        // key the same way.
        donorIds.insert(QString::number(code), id);
    }

    for (const MemberSpec& m : kMembers) {
        // A member whose donor was not written is skipped before donorSpec, so an unknown code
        // cannot throw here.
        const auto donorId = donorIds.constFind(QString::number(m.donorCode));
        if (donorId == donorIds.constEnd())
            continue;
        const DonorSpec& d = donorSpec(m.donorCode);
        QString name;
        QString phoneText;
        const char* relation = "HD";
        // The member code is the donor code × 100, plus 1 for the head, 2 for the wife or 3 for
        // the son. Example: the son of donor 4 gets 403.
        qint64 memberCode = qint64(m.donorCode) * 100;
        switch (m.kind) {
        case Member::Head:
            name = text(d.name);
            // The head shares the donor's own phone number.
            phoneText = phone(m.donorCode);
            memberCode += 1;
            break;
        case Member::Wife:
        case Member::Son: {
            const bool son = m.kind == Member::Son;
            // Family members take their own first name plus the head's first name. Example:
            // "Clara" with donor 1 gives "Clara Jonas".
            name = text(m.ownFirstName) + QLatin1Char(' ') + firstName(d.name);
            // A wife gets 2n + 19 and a son gets 2n + 20, so donor 1 gives 21 and 22. These never
            // clash with the donors' numbers 1 to 20, and none exceeds 40. When hasPhone is false,
            // the empty text becomes null below.
            phoneText = m.hasPhone ? phone(2 * m.donorCode + (son ? 20 : 19)) : QString();
            relation = son ? "SO" : "WI";
            memberCode += son ? 3 : 2;
            break;
        }
        }
        DonorFamiliesCompanion c =
            DonorFamiliesCompanion::insert(newId(), *donorId, memberCode, name);
        c.dateOfBirth = std::optional<QString>(text(m.dateOfBirth));
        c.phoneNumber = phoneText.isEmpty() ? null<QString>() : NullableSlot<QString>(phoneText);
        c.relationCode = std::optional<QString>(text(relation));
        w.upsert(c);
    }

    for (const VoucherSpec& v : kVouchers) {
        const QString number = QString::number(v.number);
        TransactionsCompanion c =
            TransactionsCompanion::insert(newId(), lookUp(headIds, text(v.head), "account head"),
                                          double(v.amount), text(v.date), number);
        QString description = text(v.description);
        if (v.donorCode != 0) {
            c.memberId = std::optional<QString>(
                lookUp(donorIds, QString::number(v.donorCode), "donor code"));
            if (v.appendDonor)
                description += QLatin1Char(' ') + donorFullName(v.donorCode);
        } else {
            // Vouchers without a donor get an explicit null member.
            c.memberId = null<QString>();
        }
        c.description = std::optional<QString>(description);
        c.remarks = null<QString>();
        // The voucher number is stored twice: as text in the number field and as an integer in
        // preDigitizationRef.
        c.preDigitizationRef = std::optional<qint64>(v.number);
        w.upsert(c);
    }
}
