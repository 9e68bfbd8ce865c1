/*
 * Fills a fresh SQLite file with a synthetic ledger for the benches. writeSyntheticLedger clears
 * any old file, then in one transaction writeMasters writes the regions, account heads and donors,
 * and writeYear writes each financial year's vouchers against those masters. Every id, name, date
 * and amount is drawn from a std::mt19937 seeded by the caller, so the ledger depends on the exact
 * number and order of draws: adding, removing or moving one draw changes every value after it.
 * Heads are picked from lists in Heads in which a repeated name is drawn proportionally more
 * often, and amounts come from per-head ranges in amountRange.
 */
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "database/companions.h"
#include "sample_data/sample_data.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// writeYear's donorOf range assumes donorIds holds exactly this many donors.
constexpr int kDonorCount = 2000;
// Years are counted back from here, so with three years the ledger holds 2024-25, 2025-26 and
// 2026-27.
constexpr int kLastYear = 2026; // the financial year 2026-27

// A version-4 UUID drawn from the seeded generator, so the same seed gives the same ids.
QString uuidFrom(std::mt19937& rng) {
    // Filled from four 32-bit draws, each split into four bytes lowest byte first.
    std::array<unsigned char, 16> b{};
    for (size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t w = rng();
        for (size_t j = 0; j < 4; ++j)
            b[i + j] = static_cast<unsigned char>(w >> (8 * j));
    }
    // Sets the version nibble to 4 and the top two bits of byte 8 to binary 10: a byte 0xd7
    // becomes 0x47 at index 6 and 0x97 at index 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 lowercase hex digits, then split into groups of 8, 4, 4, 4 and 12.
    QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), 16).toHex());
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

// Amounts of one head: drawn log-uniformly between low and high, rounded to `step`.
struct AmountRange {
    // Both bounds must be positive, since drawAmount takes their logarithms.
    double low;
    double high;
    double step;
};

// Exact names come from the table; any head starting with "Salary" or "Food Items" gets its own
// range, and every other head, including expense heads missing from the table, falls back to 100
// to 5000 in steps of 1.
AmountRange amountRange(const QString& head) {
    static const QHash<QString, AmountRange> ranges = {
        {QStringLiteral("Monthly Subscription"), {300, 1500, 100}},
        {QStringLiteral("Donation"), {500, 100000, 100}},
        {QStringLiteral("Charity Donation"), {500, 50000, 100}},
        {QStringLiteral("Hasha Week Sambhavana"), {500, 10000, 100}},
        {QStringLiteral("Kanikka"), {2000, 15000, 1}},
        {QStringLiteral("Masavari"), {650, 2600, 650}},
        {QStringLiteral("Vivaha Sambhavana"), {5000, 25000, 500}},
        {QStringLiteral("Choir"), {1000, 5000, 500}},
        {QStringLiteral("Video/Photography Charges"), {1500, 5000, 500}},
        {QStringLiteral("Adyaphalam"), {200, 2000, 50}},
        {QStringLiteral("Vanchi Offering"), {5000, 20000, 1}},
        {QStringLiteral("Interest from Bank FD"), {8000, 15000, 1}},
        {QStringLiteral("Ettunompu Sambhavana"), {200, 2000, 50}},
        {QStringLiteral("Sahada Perunal Sambhavana"), {200, 2000, 50}},
        {QStringLiteral("Office Rent Expense"), {15000, 15000, 1}},
        {QStringLiteral("Electricity Charge"), {5000, 9000, 1}},
        {QStringLiteral("Water Authority Bill"), {400, 900, 1}},
        {QStringLiteral("Transportation"), {200, 2500, 10}},
        {QStringLiteral("Other Expenses"), {100, 5000, 10}},
    };
    if (head.startsWith(QLatin1String("Salary")))
        return {12000, 32000, 500};
    if (head.startsWith(QLatin1String("Food Items")))
        return {500, 6000, 5};
    return ranges.value(head, {100, 5000, 1});
}

// Drawing the logarithm uniformly makes each factor of ten equally likely: for Donation (500 to
// 100000) about 43 % of amounts fall below 5000, as ln 10 / ln 200 is about 0.43.
double drawAmount(std::mt19937& rng, const AmountRange& r) {
    // A fixed amount, such as Office Rent Expense at 15000, returns without consuming a draw from
    // the generator.
    if (r.low >= r.high)
        return r.low;
    std::uniform_real_distribution<double> u(std::log(r.low), std::log(r.high));
    // Rounds to a multiple of step: Masavari (650 to 2600, step 650) only ever gives 650, 1300,
    // 1950 or 2600.
    const double v = std::round(std::exp(u(rng)) / r.step) * r.step;
    // Keeps the rounded value inside the bounds.
    return std::clamp(v, r.low, r.high);
}

// Each pool is picked uniformly with rng() modulo its size.
struct Names {
    QStringList first{"Jonas",  "Tomas",   "Elias",  "Mathew", "Simon",  "Peter",  "Andrew",
                      "Philip", "Stephen", "Joseph", "Daniel", "Samuel", "Thomas", "George",
                      "Jacob",  "Paul",    "Luke",   "Mark",   "Isaac",  "Aaron",  "Clara",
                      "Anna",   "Ruth",    "Maria",  "Leah",   "Sara",   "Esther", "Miriam",
                      "Lydia",  "Naomi",   "Felix",  "Caleb",  "Owen",   "Silas",  "Rowan",
                      "Adrian", "Martha",  "Rachel", "Hannah", "Tobias"};
    QStringList last{"Ember",    "Wrenfield", "Harrow",   "Quill",  "Faraday", "Lowell",   "Tamsin",
                     "Corran",   "Yarrow",    "Ambry",    "Osric",  "Thorne",  "Keld",     "Vance",
                     "Merrin",   "Denholm",   "Stanmore", "Ellory", "Penrose", "Whitlock", "Ashby",
                     "Brennock", "Calloway",  "Dunstan",  "Everly"};
    QStringList house{"Ashgrove",   "Briarwood",  "Coldbrook", "Dunmere",    "Elmstead",
                      "Fernhollow", "Greywater",  "Hollybank", "Ivydene",    "Juniperhurst",
                      "Kingsmead",  "Larkspur",   "Millbrook", "Northcote",  "Oakhaven",
                      "Pinecrest",  "Quarryside", "Rosehill",  "Silverdale", "Thornbury"};
};

// idByName maps every head writeMasters wrote to its id. In donorHeads Monthly Subscription fills
// 3 of 15 entries, so it is drawn for 20 % of donor vouchers; in collectionHeads Kanikka is half
// of all draws.
struct Heads {
    QHash<QString, QString> idByName;
    QStringList donorHeads{"Monthly Subscription",
                           "Monthly Subscription",
                           "Monthly Subscription",
                           "Donation",
                           "Donation",
                           "Charity Donation",
                           "Hasha Week Sambhavana",
                           "Masavari",
                           "Masavari",
                           "Vivaha Sambhavana",
                           "Choir",
                           "Video/Photography Charges",
                           "Adyaphalam",
                           "Ettunompu Sambhavana",
                           "Sahada Perunal Sambhavana"};
    QStringList collectionHeads{"Kanikka", "Kanikka", "Vanchi Offering", "Interest from Bank FD"};
    // Filled by writeMasters from the sample heads of category Expense; writeYear takes a modulo
    // of its size, so it needs at least one.
    QStringList expenseHeads;
};

// Deletes the database together with its rollback journal and WAL side files, so the new ledger
// cannot inherit stale ones; throws if any of them exists and cannot be removed.
void removeOldFile(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString p = path + suffix;
        if (QFileInfo::exists(p) && !QFile::remove(p))
            throw std::runtime_error(QStringLiteral("cannot replace %1").arg(p).toStdString());
    }
}

// The masters every year's vouchers draw on.
struct Masters {
    Heads heads;
    std::vector<QString> donorIds;
    // Parallel to donorIds: the same index is the same donor in both.
    std::vector<QString> donorLabels;
};

// Writes five regions, then every head in the order SampleData::accountHeads gives them, then
// kDonorCount donors numbered 1 to 2000. Since all ids come from rng, any change in the sample
// heads shifts every donor's id and name.
Masters writeMasters(Sql& sql, std::mt19937& rng) {
    const std::array<const char*, 5> regionCodes{"N", "S", "E", "W", "C"};
    const std::array<const char*, 5> regionNames{"North", "South", "East", "West", "Central"};
    for (size_t i = 0; i < regionCodes.size(); ++i)
        sql.insert(RegionsCompanion::insert(uuidFrom(rng), QString::fromLatin1(regionNames[i]),
                                            QString::fromLatin1(regionCodes[i])));

    Masters m;
    Heads& heads = m.heads;
    for (const SampleData::HeadSpec& h : SampleData::accountHeads()) {
        const QString id = uuidFrom(rng);
        const QString name = QString::fromUtf8(h.headName);
        sql.insert(
            AccountHeadsCompanion::insert(id, name, QString::fromLatin1(h.category), h.sequence));
        heads.idByName.insert(name, id);
        // Only Expense heads join a pick list here; income heads are drawn only where their names
        // appear in donorHeads or collectionHeads.
        if (QLatin1String(h.category) == QLatin1String("Expense"))
            heads.expenseHeads << name;
    }

    Names names;
    std::vector<QString>& donorIds = m.donorIds;
    std::vector<QString>& donorLabels = m.donorLabels;
    donorIds.reserve(kDonorCount);
    donorLabels.reserve(kDonorCount);
    for (int code = 1; code <= kDonorCount; ++code) {
        const QString id = uuidFrom(rng);
        const QString name = names.first[int(rng() % unsigned(names.first.size()))] +
                             QLatin1Char(' ') +
                             names.last[int(rng() % unsigned(names.last.size()))];
        // House names repeat across donors as they do in a real parish register.
        const QString house = names.house[int(rng() % unsigned(names.house.size()))];
        DonorsCompanion c = DonorsCompanion::insert(id, code, name);
        c.donorFamilyName = std::optional<QString>(house);
        c.phoneNumber = std::optional<QString>(
            QStringLiteral("98%1").arg(qulonglong(rng() % 100000000u), 8, 10, QLatin1Char('0')));
        // Regions go round-robin by code rather than at random: code 1 gets S, code 5 gets N, so
        // each region holds 400 donors.
        c.regionCode = std::optional<QString>(
            QString::fromLatin1(regionCodes[size_t(code) % regionCodes.size()]));
        sql.insert(c);
        donorIds.push_back(id);
        // Used as the donor part of a donor voucher's description.
        donorLabels.push_back(name + QLatin1Char(' ') + house);
    }
    return m;
}

// One financial year's vouchers, from April 1st of `year`, opening balances first.
void writeYear(Sql& sql, const Masters& m, int year, int vouchers, std::mt19937& rng) {
    const Heads& heads = m.heads;
    const std::vector<QString>& donorIds = m.donorIds;
    const std::vector<QString>& donorLabels = m.donorLabels;
    // Prefix of donor voucher descriptions, e.g. "2026 " followed by the donor's label.
    const QString yearText = QString::number(year) + QLatin1Char(' ');
    // Entered in date order as a treasurer would: draw every date first, then sort.
    const QDate yearStart(year, 4, 1);
    // Offsets from April 1 up to and including March 31: 0 to 364 for 2026-27, 0 to 365 when the
    // span holds a February 29.
    std::uniform_int_distribution<int> dayOf(0, int(yearStart.daysTo(QDate(year + 1, 3, 31))));
    // Days are drawn for the three opening vouchers too; those draws are unused, but they still
    // advance the generator and take part in the sort.
    std::vector<int> days(size_t(std::max(vouchers, 0)));
    for (int& d : days)
        d = dayOf(rng);
    std::sort(days.begin(), days.end());

    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> donorOf(0, kDonorCount - 1);
    const std::array<const char*, 3> openings{"Opening Balance - Bank",
                                              "Opening Balance - Cash in Hand",
                                              "Opening Balance - Fixed Deposit"};
    const std::array<double, 3> openingAmounts{433592, 12750, 500000};
    // Counts within one year only, so each year's manual references restart at 1 and run without
    // gaps over the vouchers that get one.
    qint64 manualRef = 0;
    for (int i = 0; i < vouchers; ++i) {
        // The first three vouchers are the opening balances, dated April 1.
        const QDate date = yearStart.addDays(i < 3 ? 0 : days[size_t(i)]);
        QString head;
        std::optional<QString> donorId;
        QString description;
        double amount = 0;
        if (i < 3) {
            head = QString::fromLatin1(openings[size_t(i)]);
            amount = openingAmounts[size_t(i)];
            description = head;
        } else {
            // Below 0.60 a donor voucher, from 0.60 to 0.72 a collection, and the remaining 28 %
            // an expense.
            const double kind = unit(rng);
            if (kind < 0.60) {
                head = heads.donorHeads[int(rng() % unsigned(heads.donorHeads.size()))];
                const int donor = donorOf(rng);
                donorId = donorIds[size_t(donor)];
                description = yearText + donorLabels[size_t(donor)];
            } else if (kind < 0.72) {
                head = heads.collectionHeads[int(rng() % unsigned(heads.collectionHeads.size()))];
                description = head + QLatin1Char(' ') + date.toString(QStringLiteral("MMMM yyyy"));
            } else {
                head = heads.expenseHeads[int(rng() % unsigned(heads.expenseHeads.size()))];
                description = head + QLatin1Char(' ') + date.toString(QStringLiteral("MMMM yyyy"));
            }
            amount = drawAmount(rng, amountRange(head));
        }
        // The voucher number is i + 1 as text, so opening balances are always 1 to 3 and numbers
        // restart in each year.
        TransactionsCompanion c =
            TransactionsCompanion::insert(uuidFrom(rng), heads.idByName.value(head), amount,
                                          date.toString(Qt::ISODate), QString::number(i + 1));
        c.memberId = donorId;
        c.description = std::optional<QString>(description);
        // Both of these draws happen for every voucher, whatever their outcome, so later draws do
        // not shift.
        if (unit(rng) < 0.05)
            c.remarks = std::optional<QString>(QStringLiteral("Paid by cheque"));
        if (unit(rng) < 0.80)
            c.preDigitizationRef = std::optional<qint64>(++manualRef);
        sql.insert(c);
    }
}

} // namespace

// Integer division leaves the remainder to the last year: 100000 vouchers over 3 years give 33333,
// 33333 and 33334. Years run oldest first, ending with kLastYear. Masters and all years share one
// transaction.
void writeSyntheticLedger(const QString& path, int vouchers, unsigned seed, int years) {
    removeOldFile(path);
    years = std::max(years, 1);
    std::mt19937 rng(seed);
    auto db = AppDatabase::file(path);
    db->transactionSync([&](Sql& sql) {
        const Masters m = writeMasters(sql, rng);
        const int perYear = vouchers / years;
        for (int y = 0; y < years; ++y) {
            const bool last = y == years - 1;
            // The last year continues the masters' generator, so that it is the very year a
            // book of that year alone holds; the earlier ones draw from generators of their own.
            std::mt19937 earlier(seed + 1000u * unsigned(y + 1));
            // The earlier years' seeds step by 1000: seed 42 gives 1042 for the first year and
            // 2042 for the second.
            writeYear(sql, m, kLastYear - (years - 1 - y),
                      last ? vouchers - perYear * (years - 1) : perYear, last ? rng : earlier);
        }
    });
    db->close();
}
