// The period's vouchers as the home screen and the transactions browser hold them: every row read
// back from the compact storage must equal what the query layer reads, and the browser's search
// must answer exactly as the lower-cased "contains" rule over the shown texts.
#include "database/app_database.h"
#include "providers/global_settings.h"
#include "screens/transactions_table_model.h"
#include "services/period_ledger.h"
#include "support/test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// One voucher row as seeded. A std::nullopt field is stored as SQL NULL, while an empty string
// stays a stored empty text. The fields are in the order toTransaction hands them to Transaction.
struct VoucherSpec {
    const char* id;
    const char* headId;
    double amount;
    const char* date;
    const char* voucherNo;
    std::optional<const char*> memberId;
    std::optional<const char*> description;
    std::optional<const char*> remarks;
    std::optional<qint64> ref;
};

// An absent pointer gives std::nullopt and a present one gives its UTF-8 text, so "" comes back as
// an empty QString and never as nullopt.
std::optional<QString> text(std::optional<const char*> s)
{
    return s ? std::optional<QString>(QString::fromUtf8(*s)) : std::nullopt;
}

// Heads and donors with letters whose lower case is not one-to-one, empty and NULL texts, ids in
// either case, references of either sign, and vouchers whose head or donor is gone.
const VoucherSpec kVouchers[] = {
    {"0f8fad5b-d9cb-469f-a165-70867728950e", "h-rent", 1500.25, "2026-06-15", "V-1", std::nullopt,
     "June RENT", "paid by cheque", 42},
    {"7C9E6679-7425-40DE-944B-E07FC1F90AE7", "h-don", 99.5, "2026-06-15", "R-2", "d-17",
     "Monthly gift", std::nullopt, 999999999999999},
    {"t03", "h-gone", 150.75, "2026-04-01", "R-3", "d-missing", "", "", 0},
    {"t04", "h-don", 5, "2027-03-31", "Ⅻ-4", "d-17", std::nullopt, std::nullopt, -999999999999999},
    {"t05", "h-don", 6, "2026-05-01", "R-5", "d-17", "", std::nullopt, std::nullopt},
    {"t06", "h-uni", 7, "2026-05-02", "R-6", "d-uni", "İstanbul TRIP", std::nullopt, std::nullopt},
    {"t07", "h-uni", 8, "2026-05-03", "R-7", std::nullopt, "ΟΔΟΣ Straße", "ünï", std::nullopt},
    {"t08", "h-rent", 9, "2026-05-03", "R-8", "d-nofamily", "STRASSE", std::nullopt, 5},
    {"t09", "h-rent", 10, "2026-03-31", "R-9", std::nullopt, "before the period", std::nullopt,
     std::nullopt},
    {"t10", "h-gone", 11, "2026-07-01", "R-10", std::nullopt, std::nullopt, std::nullopt,
     std::nullopt},
};

// Fills Transaction positionally from the spec. The payment mode and reference number are not set
// here, so the insert in seededDatabase writes whatever this leaves in them.
Transaction toTransaction(const VoucherSpec& v)
{
    return {QString::fromUtf8(v.id),
            QString::fromUtf8(v.headId),
            v.amount,
            QString::fromUtf8(v.date),
            QString::fromUtf8(v.voucherNo),
            text(v.memberId),
            text(v.description),
            text(v.remarks),
            v.ref};
}

std::shared_ptr<AppDatabase> seededDatabase()
{
    auto db = testing_support::emptyDatabase();
    db->runSync([](Sql& sql) {
        // Turned off so that vouchers may name the head "h-gone" and the donor "d-missing",
        // neither of which is ever inserted.
        sql.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // The third category carries a trailing blank, so it is not the exact "Income" and the
        // vouchers of "ÜNÏCODE Hall" count as expense.
        const char* heads[][3] = {{"h-rent", "Building Rent", "Expense"},
                                  {"h-don", "Donations", "Income"},
                                  {"h-uni", "ÜNÏCODE Hall", "Income "}};
        for (const auto& h : heads)
            sql.exec(QStringLiteral(
                         "INSERT INTO account_heads (id, head_name, category) VALUES (?, ?, ?)"),
                     {QString::fromUtf8(h[0]), QString::fromUtf8(h[1]), QString::fromUtf8(h[2])});
        // Each donor gives a code, a name and a family name. The family is filled, empty or NULL,
        // and d-nofamily has an empty name, so every branch of expectedDescription is reached.
        const std::tuple<const char*, qint64, const char*, std::optional<const char*>> donors[] = {
            {"d-17", 17, "Parent Trust", "Kallada"},
            {"d-uni", 18, "ÁLVARO", ""},
            {"d-nofamily", 19, "", std::nullopt},
        };
        for (const auto& [id, code, name, family] : donors)
            sql.exec(
                QStringLiteral("INSERT INTO donors (id, donor_code, donor_name, donor_family_name) "
                               "VALUES (?, ?, ?, ?)"),
                {QString::fromUtf8(id), code, QString::fromUtf8(name), sqlValue(text(family))});
        for (const VoucherSpec& v : kVouchers) {
            const Transaction tx = toTransaction(v);
            // The eleven placeholders are bound in the order of Transaction::columnList(), which
            // must list the columns in this same order for each value to land in its own column.
            sql.exec(
                QStringLiteral("INSERT INTO transactions (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(Transaction::columnList()),
                {tx.id, tx.headId, tx.amount, tx.transactionDate, tx.voucherNo,
                 sqlValue(tx.memberId), sqlValue(tx.description), sqlValue(tx.remarks),
                 sqlValue(tx.preDigitizationRef), sqlValue(tx.paymentMode),
                 sqlValue(tx.referenceNo)});
        }
    });
    return db;
}

GlobalSettings period()
{
    // Starts from the default settings and moves only the period, to 2026-04-01 through
    // 2027-03-31. With that, t09 on 2026-03-31 falls outside, while t03 and t04 sit on the two
    // ends.
    GlobalSettings s = GlobalSettings::defaultSettings();
    s.periodStart = QDate(2026, 4, 1).startOfDay();
    s.periodEnd = QDate(2027, 3, 31).startOfDay();
    return s;
}

// The description the tables show, written out from the rule rather than from the storage.
QString expectedDescription(const Transaction& tx, const Donor* donor)
{
    // A NULL description reads as empty here, so t04 and t05 both start from "".
    const QString desc = tx.description.value_or(QString());
    // A voucher with no member, or with a member whose donor is gone (t03's "d-missing"), shows
    // its description alone.
    if (!tx.memberId || !donor)
        return desc;
    QStringList parts;
    // An empty description is skipped, but an empty donor name is still joined. t08 gives "STRASSE
    // (19)", with two blanks, and t05 gives "Parent Trust Kallada (17)".
    if (!desc.isEmpty())
        parts << desc;
    parts << donor->donorName;
    // A NULL or empty family name adds nothing, so d-uni's "" leaves t06 as "İstanbul TRIP ÁLVARO
    // (18)".
    if (donor->donorFamilyName && !donor->donorFamilyName->isEmpty())
        parts << *donor->donorFamilyName;
    parts << QStringLiteral("(%1)").arg(donor->donorCode);
    return parts.join(QLatin1Char(' '));
}

// Returns a pointer into the given vector, so the result is compared by address with the ledger's
// own donors. A NULL id or an unknown id gives nullptr.
const Donor* donorById(const std::vector<Donor>& donors, const std::optional<QString>& id)
{
    for (const Donor& d : donors)
        if (id && d.id == *id)
            return &d;
    return nullptr;
}

// Returns a copy, and a gone head such as "h-gone" becomes placeholderHead().
AccountHead headById(const std::vector<AccountHead>& heads, const QString& id)
{
    for (const AccountHead& h : heads)
        if (h.id == id)
            return h;
    return placeholderHead();
}

TEST(PeriodLedger, RowsReadBackAsTheQueryLayerReadsThem)
{
    auto db = seededDatabase();
    const GlobalSettings settings = period();
    // Both readers run on the same seeded book and period, and rows are paired by index, so the
    // ledger must keep the query layer's row order.
    const PeriodLedger ledger =
        db->runSync([&](Sql& sql) { return loadPeriodLedger(sql, settings); });
    const std::vector<Transaction> expected = db->runSync([&](Sql& sql) {
        return selectPeriodVouchers(sql, settings.periodStartText(), settings.periodEndText());
    });

    ASSERT_EQ(ledger.size(), expected.size());
    ASSERT_EQ(ledger.size(), 9u) << "the voucher before the period is left out";
    // Summed in the query layer's row order. The exact double comparison after the loop holds only
    // if the ledger adds in that same order.
    double income = 0, expense = 0;
    for (size_t i = 0; i < ledger.size(); ++i) {
        const Transaction& tx = expected[i];
        SCOPED_TRACE(tx.id.toStdString());
        // NULL and empty texts, a zero reference and the ids of a gone head or donor come back as
        // stored.
        EXPECT_EQ(ledger.transaction(i), tx);
        // Looked up in the ledger's own heads and donors, so the pointer check below passes only
        // if ledger.donor(i) points into ledger.donors.
        const AccountHead head = headById(ledger.heads, tx.headId);
        const Donor* donor = donorById(ledger.donors, tx.memberId);
        EXPECT_EQ(ledger.head(i), head);
        EXPECT_EQ(ledger.donor(i), donor);
        EXPECT_EQ(ledger.hasMember(i), tx.memberId.has_value());
        EXPECT_EQ(ledger.computedDescription(i), expectedDescription(tx, donor));
        EXPECT_EQ(ledger.date(i), tx.transactionDate);
        EXPECT_EQ(ledger.voucherNo(i), tx.voucherNo);
        EXPECT_EQ(ledger.ledgerRef(i), tx.preDigitizationRef);
        // Only the exact category "Income" counts as income; so does a gone head.
        const bool income_ = head.category == QLatin1String("Income");
        EXPECT_EQ(ledger.isIncome(i), income_);
        (income_ ? income : expense) += tx.amount;
        const VoucherView v = ledger.view(i);
        EXPECT_EQ(v.tx, tx);
        EXPECT_EQ(v.head, head);
    }
    EXPECT_EQ(ledger.income, income);
    EXPECT_EQ(ledger.expense, expense);

    // A copy stands on its own: its rows point into its own donors.
    const PeriodLedger copy = ledger;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (ledger.donor(i)) {
            // The donor must sit at the same index in the copy's vector as in the original's. A
            // copy whose rows still pointed into the original's donors would fail here.
            EXPECT_EQ(copy.donor(i), copy.donors.data() + (ledger.donor(i) - ledger.donors.data()));
        }
        EXPECT_EQ(copy.transaction(i), ledger.transaction(i));
    }
}

// Rows and texts are kept in blocks: a period longer than one block reads back row for row.
TEST(PeriodLedger, LongPeriodReadsBackAcrossBlocks)
{
    // Filled by append alone, with no database and one head. Rows that name "gone" have no head.
    PeriodLedger ledger;
    ledger.heads = {{"h", "Hall", "Income", 0}};
    std::vector<Transaction> added;
    for (int i = 0; i < 70000; ++i) {
        Transaction tx;
        // Odd rows take a 36-character UUID-shaped id and even rows a short decimal one, so ids of
        // both lengths alternate through the blocks.
        tx.id = i % 2
                    ? QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))
                    : QString::number(i);
        tx.headId = i % 3 ? QStringLiteral("h") : QStringLiteral("gone");
        tx.amount = i;
        tx.transactionDate = QStringLiteral("2026-05-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        tx.voucherNo = QString::number(i);
        // Each description is 40 to 119 copies of one letter: i = 0 gives 40 'a', and i = 27 gives
        // 67 'b'.
        tx.description = QString(40 + i % 80, QChar(u'a' + i % 26));
        // Every fifth row gets a reference that is negative on odd rows, so i = 5 gives -5 and i =
        // 10 gives 10. The other rows leave it unset.
        if (i % 5 == 0)
            tx.preDigitizationRef = i % 2 ? -i : i;
        ledger.append(tx);
        added.push_back(tx);
    }
    ASSERT_EQ(ledger.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i)
        ASSERT_EQ(ledger.transaction(i), added[i]) << i;
}

TEST(PeriodLedger, BrowserSearchAnswersAsTheLowerCasedContainsRule)
{
    auto db = seededDatabase();
    const GlobalSettings settings = period();
    PeriodLedger ledger = db->runSync([&](Sql& sql) { return loadPeriodLedger(sql, settings); });
    const std::vector<Transaction> rows = db->runSync([&](Sql& sql) {
        return selectPeriodVouchers(sql, settings.periodStartText(), settings.periodEndText());
    });
    // Copied before the ledger is moved into the browser data, so the expected answers use the
    // very heads and donors the browser holds.
    const std::vector<AccountHead> heads = ledger.heads;
    const std::vector<Donor> donors = ledger.donors;
    const auto data = makeTransactionsBrowserData(std::move(ledger));

    // Each entry pairs a text query with a date filter. An empty QString filters nothing.
    const std::pair<QString, QString> queries[] = {
        // Letters whose lower case grows, has no single-letter form, or is not the one expected.
        {QStringLiteral("İ"), {}},
        {QStringLiteral("i̇stanbul"), {}},
        {QStringLiteral("istanbul"), {}},
        {QStringLiteral("οδοσ"), {}},
        {QStringLiteral("οδος"), {}},
        {QStringLiteral("SS"), {}},
        {QStringLiteral("straße"), {}},
        {QStringLiteral("ⅻ"), {}},
        {QStringLiteral("Ü"), {}},
        {QStringLiteral("álvaro"), {}},
        // Across the description and the donor's part, which one blank joins.
        {QStringLiteral("trip álvaro (18)"), {}},
        {QStringLiteral("gift parent"), {}},
        {QStringLiteral(" parent"), {}},
        {QStringLiteral("  (19)"), {}},
        {QStringLiteral("(1"), {}},
        // Empty and NULL descriptions, a gone donor ("?" is shown, never searched), a gone head.
        {QStringLiteral("parent trust kallada"), {}},
        {QStringLiteral("?"), {}},
        {QStringLiteral("unknown"), {}},
        {QStringLiteral("hall"), {}},
        {QStringLiteral("rent"), QStringLiteral("-06")},
        {{}, QStringLiteral("2026-05")},
        {QStringLiteral("r-"), QStringLiteral("2027")},
        {QStringLiteral("zzz"), {}},
        {QStringLiteral("rent") + QChar(0), {}},
    };
    for (const auto& [query, date] : queries) {
        std::vector<int> expected;
        for (int i = 0; i < int(rows.size()); ++i) {
            const Transaction& tx = rows[size_t(i)];
            // The expected side lowers the query and the texts with QString::toLower and tests
            // plain containment, so the browser must follow this exact rule with no other folding.
            const QString q = query.toLower();
            // An empty query hits every row. Otherwise a hit may be in the shown description, the
            // voucher number or the head's name, and a gone donor adds no searchable text.
            const bool textHit =
                q.isEmpty() ||
                expectedDescription(tx, donorById(donors, tx.memberId)).toLower().contains(q) ||
                tx.voucherNo.toLower().contains(q) ||
                headById(heads, tx.headId).headName.toLower().contains(q);
            // The date filter is a plain substring of the date text, so "-06" picks the June dates
            // and "2027" picks only t04.
            if (textHit && tx.transactionDate.contains(date.toLower()))
                expected.push_back(i);
        }
        // The expected values are indices into the query layer's rows, so filterTransactions must
        // answer in that same row numbering.
        EXPECT_EQ(filterTransactions(*data, query, date), expected)
            << query.toStdString() << " / " << date.toStdString();
    }
}

} // namespace
