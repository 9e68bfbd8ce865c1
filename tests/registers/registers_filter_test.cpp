// The search rules of the transactions browser and the donor register, and their count lines,
// on hand-made rows (no database needed).
#include "screens/donor_form_dialog.h"
#include "screens/donors_table_model.h"
#include "screens/family_members_section.h"
#include "screens/transaction_edit_dialog.h"
#include "screens/transactions_table_model.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Checks the register filters and formatting helpers on rows built in memory: makeDonor and
// browserRows fill a PeriodLedger, makeTransactionsBrowserData turns it into browser data, and
// filterTransactions or filterDonors return indexes of the rows to show. ids maps those indexes
// back to voucher ids, so each case checks both which rows match and that they keep ledger order.
// Other tests pin the count lines, the amount and date text of TransactionsTableModel, the edit
// summary and the number parsers, and run Qt's model tester over the three table models.
Donor makeDonor(const QString& id, qint64 code, const QString& name, std::optional<QString> family = std::nullopt)
{
    Donor d;
    d.id = id;
    d.donorCode = code;
    d.donorName = name;
    d.donorFamilyName = family;
    return d;
}

// Five vouchers: rent (expense), a donation linked to a donor, a missing head, a voucher with a
// voucher number only, and one in another month.
std::shared_ptr<const TransactionsBrowserData> browserRows()
{
    PeriodLedger ledger;
    ledger.heads = {{"h1", "Building Rent", "Expense", 0}, {"h2", "Donations", "Income", 0}};
    // The donor's name holds "rent", which is why the "RENT" case also finds the donation t2,
    // although neither its description, its voucher number nor its head does.
    ledger.donors = {makeDonor("d1", 17, "Parent Trust", QStringLiteral("Kallada"))};
    // Rows are appended in call order, so t1 to t5 become rows 0 to 4; the donor link is set only
    // when a donor is passed.
    auto add = [&](const QString& id, const QString& date, const QString& voucherNo, const AccountHead& head,
                   std::optional<QString> desc, const Donor* donor, double amount) {
        Transaction tx;
        tx.id = id;
        tx.amount = amount;
        tx.headId = head.id;
        tx.transactionDate = date;
        tx.voucherNo = voucherNo;
        tx.description = desc;
        if (donor)
            tx.memberId = donor->id;
        ledger.append(tx);
    };
    add("t1", "2026-06-15", "V-1", ledger.heads[0], QStringLiteral("June rent"), nullptr, 12000);
    add("t2", "2026-06-02", "R-2", ledger.heads[1], QStringLiteral("Gift"), &ledger.donors[0], 6250.5);
    // t3 points at placeholderHead() instead of a listed head; the "unknown" case expects its head
    // text to be found, and its amount -500 feeds the negative amount case.
    add("t3", "2026-05-20", "V-3", placeholderHead(), QStringLiteral("Stationery"), nullptr, -500);
    // No description: t4 is found by "rent" only through its voucher number, and its amount 1500
    // holds "500".
    add("t4", "2026-05-01", "RENT-4", ledger.heads[1], std::nullopt, nullptr, 1500);
    // Non-ASCII text for case folding beyond ASCII, and the only row outside 2026, for the year
    // case.
    add("t5", "2027-01-06", "V-5", ledger.heads[1], QStringLiteral("Ünïcode Ärt"), nullptr, 99);
    return makeTransactionsBrowserData(std::move(ledger));
}

// Keeps the order of shown, so a wrong order fails the comparison just as a wrong set does.
std::vector<QString> ids(const TransactionsBrowserData& data, const std::vector<int>& shown)
{
    std::vector<QString> out;
    for (int i : shown)
        out.push_back(data.rows->transaction(size_t(i)).id);
    return out;
}

// One parametrised case: text is the free search, date the date search, expected the voucher ids
// in row order; name becomes the test's suffix.
struct TxCase {
    const char* name;
    QString text;
    QString date;
    std::vector<QString> expected;
};

class TransactionsFilter : public ::testing::TestWithParam<TxCase> {};

TEST_P(TransactionsFilter, ShowsExactlyTheMatchingRowsInOrder)
{
    const auto data = browserRows();
    const TxCase& c = GetParam();
    EXPECT_EQ(ids(*data, filterTransactions(*data, c.text, c.date)), c.expected);
}

// Worked example for day_part: "-06" is inside 2026-06-15, 2026-06-02 and 2027-01-06, so t1, t2
// and t5; for amount_part, "500" is inside -500 and 1500 but not 12000 or 6250.50. Case names must
// stay unique and valid identifiers, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionsFilter,
    ::testing::Values(
        TxCase{"empty_shows_all", "", "", {"t1", "t2", "t3", "t4", "t5"}},
        // Description, voucher number and head name, in any letter case.
        // "Parent Trust" holds "rent" too: the donor's name is searched.
        TxCase{"capitals_fold", "RENT", "", {"t1", "t2", "t4"}},
        TxCase{"head_name", "building", "", {"t1"}},
        TxCase{"voucher_number", "r-2", "", {"t2"}},
        // The donor's name and code are part of the computed description.
        TxCase{"donor_name", "parent", "", {"t2"}},
        TxCase{"donor_family", "KALLADA", "", {"t2"}},
        TxCase{"donor_code", "(17)", "", {"t2"}},
        TxCase{"placeholder_head", "unknown", "", {"t3"}},
        TxCase{"non_ascii_case", "ärt", "", {"t5"}},
        // Not trimmed: a blank is part of the query.
        TxCase{"leading_space", " rent", "", {"t1"}},
        TxCase{"only_spaces_match_texts_with_blanks", "  ", "", {}},
        TxCase{"no_match", "zzz", "", {}},
        // Matching is within one field: "rent" + "V-1" joined is never searched.
        TxCase{"no_match_across_fields", "rentv-1", "", {}},
        // Date substrings.
        TxCase{"month", "", "2026-06", {"t1", "t2"}},
        TxCase{"year", "", "2027", {"t5"}},
        TxCase{"any_june", "", "-06-", {"t1", "t2"}},
        TxCase{"day_part", "", "-06", {"t1", "t2", "t5"}},
        TxCase{"date_leading_space", "", " 2026", {}},
        TxCase{"both_searches", "rent", "2026-06", {"t1", "t2"}},
        TxCase{"both_searches_narrow", "june", "2026-06", {"t1"}},
        TxCase{"both_searches_none", "gift", "2026-05", {}},
        // The amount, typed with or without grouping.
        TxCase{"amount_plain", "12000", "", {"t1"}},
        TxCase{"amount_grouped", "12,000", "", {"t1"}},
        TxCase{"amount_paise", "6,250.50", "", {"t2"}},
        TxCase{"amount_paise_short", "6250.5", "", {"t2"}},
        TxCase{"amount_part", "500", "", {"t3", "t4"}},
        TxCase{"amount_negative", "-500", "", {"t3"}},
        TxCase{"amount_and_text", "99", "", {"t5"}},
        // The date also as shown, in the organisation's format (dd/MM/yyyy here).
        TxCase{"shown_date", "", "15/06/2026", {"t1"}},
        TxCase{"shown_month", "", "06/2026", {"t1", "t2"}},
        TxCase{"shown_and_text", "gift", "02/06", {"t2"}}),
    [](const ::testing::TestParamInfo<TxCase>& info) { return std::string(info.param.name); });

// A period large enough to have its search texts built in two halves finds exactly what a
// field-by-field scan finds, rows on both sides of the seam included.
TEST(TransactionsFilterText, LargePeriodMatchesAFieldByFieldScan)
{
    PeriodLedger ledger;
    ledger.heads = {{"h", "Hall Rent", "Expense", 0}};
    for (int i = 0; i < 25001; ++i) {
        Transaction tx;
        tx.id = QString::number(i);
        tx.headId = "h";
        // Months and days cycle with i and are zero-padded, so dates such as 2026-12-28 and the
        // "-03-" part occur many times.
        tx.transactionDate = QStringLiteral("2026-%1-%2").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i % 28 + 1, 2, 10, QChar('0'));
        tx.voucherNo = QStringLiteral("V-%1").arg(i);
        // Every seventh description carries non-ASCII letters, which the "ünï" query needs.
        tx.description = i % 7 == 0 ? QStringLiteral("Ünïcode gift %1").arg(i) : QStringLiteral("Gift %1").arg(i);
        ledger.append(tx);
    }
    const auto data = makeTransactionsBrowserData(ledger);
    // Each query must hit at least one row, which the check below enforces, so both sides
    // returning nothing cannot pass.
    const std::pair<QString, QString> queries[] = {
        {"12500", ""}, {"v-1250", ""}, {"ünï", ""}, {"hall", "-03-"}, {"", "2026-12-28"}, {"t 2", "-1"},
    };
    for (const auto& [text, date] : queries) {
        std::vector<int> expected;
        // The reference scan lowers the query and every text field but not the stored date, and it
        // tests neither the amount nor the shown date.
        for (int i = 0; i < int(ledger.size()); ++i) {
            const VoucherView v = ledger.view(size_t(i));
            const QString q = text.toLower();
            const bool t = q.isEmpty() || v.computedDesc.toLower().contains(q) || v.tx.voucherNo.toLower().contains(q) ||
                           v.head.headName.toLower().contains(q);
            if (t && v.tx.transactionDate.contains(date.toLower()))
                expected.push_back(i);
        }
        EXPECT_EQ(filterTransactions(*data, text, date), expected) << text.toStdString() << " / " << date.toStdString();
        // Guards that each query exercises matching rather than agreeing on an empty result.
        EXPECT_FALSE(expected.empty()) << text.toStdString();
    }
}

TEST(TransactionsFilterText, QueryHoldingASeparatorStillMatchesFieldByField)
{
    const auto data = browserRows();
    // Pasted text could hold a NUL; it must not match across the joined fields.
    const QString withNul = QStringLiteral("rent") + QChar(0) + QStringLiteral("v-1");
    // With an empty date search, only the text query can keep rows out here.
    EXPECT_TRUE(filterTransactions(*data, withNul, {}).empty());
}

TEST(CountLines, RecordsAndDonors)
{
    // Only a count of exactly 1 takes the singular, zero included in the plural; the flag picks
    // "found" for a filtered list and "total" otherwise.
    EXPECT_EQ(recordCountText(0), "0 records");
    EXPECT_EQ(recordCountText(1), "1 record");
    EXPECT_EQ(recordCountText(12), "12 records");
    EXPECT_EQ(donorCountText(1, false), "1 donor total");
    EXPECT_EQ(donorCountText(0, false), "0 donors total");
    EXPECT_EQ(donorCountText(0, true), "0 donors found");
    EXPECT_EQ(donorCountText(1, true), "1 donor found");
    EXPECT_EQ(donorCountText(12, true), "12 donors found");
}

// The browser writes amounts and dates as the home screen does: the organisation's grouping, sign
// placement and date format; the search reads an amount as plain digits.
TEST(BrowserCells, OneMoneyFormatAndTheOrganisationsDates)
{
    const auto data = browserRows();
    TransactionsTableModel model;
    GlobalSettings s = GlobalSettings::defaultSettings();
    // A format unlike the one the date cell is expected in, to show that this later change does
    // not reach the date cell.
    s.dateFormat = QStringLiteral("dd-MMM-yyyy");
    model.setSettings(s);
    // All rows in ledger order, so rows 0, 1 and 2 are t1, t2 and t3.
    model.show(data, filterTransactions(*data, {}, {}));
    const auto cell = [&](int row, int column) {
        return model.data(model.index(row, column)).toString();
    };
    EXPECT_EQ(cell(0, TransactionsTableModel::Amount), QStringLiteral("₹12,000"));
    EXPECT_EQ(cell(2, TransactionsTableModel::Amount), QStringLiteral("-₹500"));
    // Without paise, 6250.5 is rounded to whole rupees, giving 6,251.
    EXPECT_EQ(cell(1, TransactionsTableModel::Amount), QStringLiteral("₹6,251"));
    EXPECT_EQ(cell(0, TransactionsTableModel::Date), QStringLiteral("15/06/2026"))
        << "dates are made with the settings of the load";
    // Turning paise on changes the amount cell at once, unlike the date cell above.
    model.setSettings(s.copyWith({.showPaise = true}));
    EXPECT_EQ(cell(1, TransactionsTableModel::Amount), QStringLiteral("₹6,250.50"));

    // The search form of an amount: no symbol or grouping, two decimals only when paise remain
    // after rounding, so 0.004 becomes 0 and 99.999 becomes 100.
    const std::pair<double, const char*> texts[] = {
        {12000, "12000"}, {6250.5, "6250.50"}, {-500, "-500"}, {0.004, "0"}, {99.999, "100"}};
    for (const auto& [amount, text] : texts)
        EXPECT_EQ(searchableAmount(amount), std::string(text)) << amount;
}

TEST(EditSummary, TheAmountToThePaisaInTheMoneyFormat)
{
    Transaction tx;
    tx.amount = 99.5;
    const GlobalSettings s = GlobalSettings::defaultSettings();
    EXPECT_EQ(TransactionEditDialog::summaryText(tx, {"h", "Rent", "Expense", 0}, s),
              "Type: Expense  |  Account Head: Rent  |  Amount: ₹99.50");
    // A negative amount puts the sign before the symbol and groups in the Indian way, 1,50,000,
    // always with two decimals.
    tx.amount = -150000;
    EXPECT_EQ(TransactionEditDialog::summaryText(tx, {"h", "Rent", "Expense", 0}, s),
              "Type: Expense  |  Account Head: Rent  |  Amount: -₹1,50,000.00");
}

TEST(Parsing, LedgerRefAndDonorCode)
{
    // Both parsers share one rule: surrounding blanks and a leading sign are accepted, while
    // letters, decimals, hex, inner blanks and empty text give no value.
    const std::pair<const char*, std::optional<qint64>> refs[] = {
        {"12", 12}, {" 12 ", 12}, {"+5", 5}, {"-7", -7}, {"12b", std::nullopt}, {"", std::nullopt},
        {"1.5", std::nullopt}, {"0x10", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& [text, expected] : refs) {
        EXPECT_EQ(TransactionEditDialog::parseLedgerRef(QString::fromUtf8(text)), expected) << text;
        EXPECT_EQ(DonorFormDialog::parseCode(QString::fromUtf8(text)), expected) << text;
    }
    // Leading zeros are read as decimal, not octal.
    EXPECT_EQ(DonorFormDialog::parseCode(QStringLiteral("007")), 7);
}

struct DonorCase {
    const char* name;
    QString text;
    std::vector<qint64> codes;
};

class DonorsFilter : public ::testing::TestWithParam<DonorCase> {};

TEST_P(DonorsFilter, MatchesNameFamilyOrCode)
{
    // Chacko's empty family name and Phoneless's missing one must both act as no family name.
    auto data = makeDonorsRegisterData({
        makeDonor("a", 7, "Asha Menon", QStringLiteral("Puthenveedu")),
        makeDonor("b", 12, "Benny"),
        makeDonor("c", 112, "Chacko", QStringLiteral("")),
        makeDonor("d", 300, "Flat 12 Trust"),
        makeDonor("e", 1200, "Devi", QStringLiteral("House 312")),
        makeDonor("f", 45, "ravi kumar", QStringLiteral("Kumar Bhavan")),
        makeDonor("g", 46, "Phoneless", std::nullopt),
    });
    const DonorCase& c = GetParam();
    std::vector<qint64> codes;
    // filterDonors returns indexes into data->donors; codes stand for the rows since they are
    // unique here.
    for (int i : filterDonors(*data, c.text))
        codes.push_back(data->donors[size_t(i)].donorCode);
    EXPECT_EQ(codes, c.codes);
}

// Worked example for code_substring: "12" hits code 12, code 112, "Flat 12 Trust" (code 300) and
// code 1200, whose family "House 312" holds it too; one blank hits every name or family name with
// a blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, DonorsFilter,
    ::testing::Values(DonorCase{"empty_all", "", {7, 12, 112, 300, 1200, 45, 46}},
                      // 12 finds codes 12, 112 and 1200 and any name or family name holding 12.
                      DonorCase{"code_substring", "12", {12, 112, 300, 1200}},
                      DonorCase{"code_112", "112", {112}},
                      DonorCase{"code_1200", "1200", {1200}},
                      DonorCase{"capitals_find_small_letters", "RAVI", {45}},
                      DonorCase{"family_name", "bhavan", {45}},
                      DonorCase{"name_and_family", "kumar", {45}},
                      DonorCase{"untrimmed_space", " kumar", {45}},
                      DonorCase{"only_space_matches_names_with_blanks", " ", {7, 300, 1200, 45}},
                      // Phone, e-mail, address and region are not searched.
                      DonorCase{"no_match", "xyz", {}}),
    [](const ::testing::TestParamInfo<DonorCase>& info) { return std::string(info.param.name); });

TEST(RegisterModels, PassTheModelTester)
{
    PeriodLedger ledger;
    Transaction tx;
    tx.id = "t";
    tx.transactionDate = "2026-05-01";
    tx.voucherNo = "V";
    ledger.append(tx);
    auto data = makeTransactionsBrowserData(std::move(ledger));
    TransactionsTableModel transactions;
    // Fatal mode stops the test at the first broken model rule while rows are shown and replaced.
    QAbstractItemModelTester t1(&transactions, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transactions.show(data, filterTransactions(*data, {}, {}));
    // Showing no rows after one row makes the tester check a reset to empty.
    transactions.show(data, {});
    EXPECT_EQ(transactions.columnCount(), 10);

    Donor d;
    d.id = "d";
    d.donorCode = 3;
    d.donorName = "Name";
    auto donors = makeDonorsRegisterData({d});
    DonorsTableModel register_;
    QAbstractItemModelTester t2(&register_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    register_.show(donors, filterDonors(*donors, {}));
    EXPECT_EQ(register_.rowCount(), 1);
    EXPECT_EQ(register_.columnCount(), 8);

    FamilyMembersSection::Data family;
    // The Relation column shows the label of the relationship whose code the member carries, here
    // WI to Wife.
    family.relationships = {Relationship{"r", "WI", "Wife"}};
    FamilyMembersModel members(family, nullptr);
    QAbstractItemModelTester t3(&members, QAbstractItemModelTester::FailureReportingMode::Fatal);
    DonorFamily m;
    m.id = "m";
    m.familyMemberCode = 31;
    m.familyMemberName = "Member";
    m.relationCode = QStringLiteral("WI");
    members.show({m});
    EXPECT_EQ(members.rowCount(), 1);
    EXPECT_EQ(members.index(0, FamilyMembersModel::Relation).data().toString(), "Wife");
}

} // namespace
