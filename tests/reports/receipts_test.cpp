// The receipt, the batch of receipts, the annual donation statements and the donations list.
#include "report_fixture.h"

#include "books/books.h"
#include "books/organisation.h"
#include "database/edit_log.h"
#include "services/blocking_wait.h"
#include "services/receipt_report.h"
#include "services/report_builders.h"
#include "support/test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report_testing;
using testing_support::await;

using testing_support::CommandRun;
using testing_support::runQuenvale;

namespace {

// The longest texts a treasurer would realistically give the particulars.
books::OrganisationParticulars longParticulars()
{
    books::OrganisationParticulars p;
    p.address = "St. Thomas Parish Hall, Second Floor, Opposite Municipal Bus Stand\n"
                "Kanjirappally Road, Ponkunnam P.O., Kottayam District\nKerala 686506, India";
    p.registration = "Registered under the Travancore-Cochin Literary, Scientific and Charitable "
                     "Societies Registration Act, 1955, No. K-123/2001\n"
                     "Approval u/s 80G(5)(vi): AAATS1234FF20214 valid from AY 2022-23 to 2026-27\n"
                     "CSR Registration No. CSR00012345";
    p.taxId = "AAATS1234F";
    p.phone = "+91 481 220 0000, +91 94470 00000";
    p.email = "treasurer@stthomascharity.org";
    p.signatory = "Fr. Thomas Kunnumpurathu Mathew";
    p.designation = "Treasurer and Authorised Signatory";
    p.note = "Donations to St. Thomas Charitable Society are eligible for deduction under "
             "section 80G of the Income-tax Act, 1961. This receipt is valid only on realisation "
             "of the cheque.";
    // The currency words are used to write the amount in words, where 150000.50 becomes "...
    // Rupees ... and Fifty Paise Only".
    p.currencyMajor = "Rupees";
    p.currencyMinor = "Paise";
    return p;
}

// Sets up a fresh empty database with the particulars saved through the ledger and seven vouchers.
// v1 is a cheque donation with a donor and v2 a cash one without a donor. v3 is an expense, v4 is
// zero and v5 is negative. v6 is a cash gift from donor 13, and v7 falls in an earlier year. The
// tests use these to cover refusals, selection and totals.
struct Books {
    std::shared_ptr<AppDatabase> db = testing_support::emptyDatabase();
    // The ledger sits on the same database, so the particulars and any issue records land there.
    std::unique_ptr<books::Books> ledger = std::make_unique<books::Books>(db);
    GlobalSettings s = settings();

    Books()
    {
        // The organisation's name comes from the settings, not the particulars, and the receipt
        // test expects it in both copies.
        s = s.copyWith({.orgName = QStringLiteral("St. Thomas Charitable Society, Ponkunnam")});
        await(books::organisation::save(*ledger, longParticulars(), books::Source::settings()));
        write(*db, [](LedgerWriter& w) {
            w.head("don", "Donations – Building Fund", "Income", 1);
            w.head("exp", "Electricity", "Expense", 2);
            w.donor("d1", 12, "Thomas", QStringLiteral("Mathew"));
            w.donor("d2", 13, "Asha", QStringLiteral("Menon"));
            // After the voucher number come the optional donor id and the description.
            w.voucher("v1", "don", 150000.50, "2026-06-25", "R010", QStringLiteral("d1"),
                      QStringLiteral("Towards the new roof"));
            w.voucher("v2", "don", 2500, "2026-07-01", "R011", std::nullopt,
                      QStringLiteral("Collection box, Sunday service"));
            w.voucher("v3", "exp", 800, "2026-07-02", "E001");
            w.voucher("v4", "don", 0, "2026-07-03", "R012", QStringLiteral("d2"));
            w.voucher("v5", "don", -300, "2026-07-04", "R013", QStringLiteral("d2"));
            w.voucher("v6", "don", 1000, "2026-08-15", "R014", QStringLiteral("d2"));
            w.voucher("v7", "don", 5000, "2025-08-15", "R001", QStringLiteral("d1"));
            // The donor's address and tax id, and the payment modes and cheque number, are filled
            // in with SQL after the rows are written.
            w.sql.exec(
                "UPDATE donors SET address = ?, tax_id = ? WHERE id = 'd1'",
                {QStringLiteral("Kunnumpurathu House, Ponkunnam"), QStringLiteral("ABCPM1234K")});
            w.sql.exec("UPDATE transactions SET payment_mode = 'Cheque', reference_no = '004512' "
                       "WHERE id = 'v1'");
            w.sql.exec("UPDATE transactions SET payment_mode = 'Cash' WHERE id IN ('v2', 'v6')");
        });
    }

    // Builds a report without handing it over. The receipt test shows that a receipt built this
    // way prints no DUPLICATE until issue has run.
    BuiltReport make(ReportRequest r) { return build(r, db, s); }
    QStringList receiptPages(const QString& voucher)
    {
        // On failure the reason is reported through EXPECT_TRUE and an empty list is returned, so
        // the caller's checks fail rather than crash.
        BuiltReport built = make({.kind = ReportKind::Receipt, .voucherId = voucher});
        EXPECT_TRUE(built.pdf) << built.whyNone.toStdString();
        return built.pdf ? pageTexts(*built.pdf) : QStringList{};
    }
    // Hands the receipt over as the Reports screen does: it is then issued.
    void issue(const QString& voucher)
    {
        // A recording share-or-save takes the output in place of any dialog. It is current only
        // for this call, and the ledger is passed so that generate can record the issue.
        RecordingShareOrSave saved;
        ShareOrSave::setCurrent(&saved);
        EXPECT_TRUE(blockingWait(ReportService::generate(
            {.kind = ReportKind::Receipt, .voucherId = voucher}, db, s, ledger.get())));
        ShareOrSave::setCurrent(nullptr);
    }
};

// QString::count counts potentially overlapping occurrences of part.
int occurrences(const QString& text, const QString& part)
{
    return int(text.count(part));
}

} // namespace

// The receipt fits on one page with two copies, so each field is expected twice and each copy
// heading once.
TEST(Receipt, PrintsEveryFieldInBothCopiesAndDuplicateOnceIssued)
{
    PinnedToday today;
    Books b;
    QStringList pages = b.receiptPages("v1");
    ASSERT_EQ(pages.size(), 1) << "both copies share the page";
    QString text = pages.front();
    // The words wrap anywhere; compare without the line breaks.
    QString flat = text.simplified();
    for (const char* field : {"Donor's Copy",
                              "Office Copy",
                              "St. Thomas Charitable Society, Ponkunnam",
                              "Opposite Municipal Bus Stand",
                              "Kerala 686506, India",
                              "No. K-123/2001",
                              "AAATS1234FF20214",
                              "CSR00012345",
                              "PAN: AAATS1234F",
                              "+91 94470 00000",
                              "treasurer@stthomascharity.org",
                              "Donation Receipt",
                              "R010",
                              "25/06/2026",
                              "Received with thanks from",
                              "Thomas Mathew (Code 12)",
                              "Kunnumpurathu House, Ponkunnam",
                              "PAN: ABCPM1234K",
                              "₹1,50,000.50",
                              "Rupees One Lakh Fifty Thousand and Fifty Paise Only",
                              "Donations – Building Fund",
                              "Mode Cheque",
                              "004512",
                              "Towards the new roof",
                              "eligible for deduction under section 80G",
                              "Fr. Thomas Kunnumpurathu Mathew",
                              "Treasurer and Authorised Signatory"}) {
        const QString want = QString::fromUtf8(field).simplified();
        // Only the two copy headings appear once; everything else appears twice.
        const int expected = (want == "Donor's Copy" || want == "Office Copy") ? 1 : 2;
        EXPECT_EQ(occurrences(flat, want), expected) << field << "\n" << flat.toStdString();
    }
    EXPECT_FALSE(text.contains("DUPLICATE"));

    // Issuing adds exactly one receipt-issued entry to the edit log. Its label joins the voucher
    // number and the voucher's date.
    b.issue("v1");
    const auto entries = b.db->runSync([](Sql& sql) {
        edit_log::Filter f;
        f.operation = kReceiptIssued;
        return edit_log::read(sql, f);
    });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().recordId, "v1");
    EXPECT_EQ(entries.front().recordKind, "voucher");
    EXPECT_EQ(entries.front().label, "Receipt R010 of 2026-06-25");

    // Once issued, both copies are marked DUPLICATE. v6 was never issued, so its receipt is not.
    text = b.receiptPages("v1").join('\n');
    EXPECT_EQ(occurrences(text, "DUPLICATE"), 2) << text.toStdString();
    EXPECT_FALSE(b.receiptPages("v6").join('\n').contains("DUPLICATE"))
        << "another voucher's receipt is no duplicate";
}

TEST(Receipt, WithoutADonorTheDescriptionIsTheGiver)
{
    PinnedToday today;
    Books b;
    // v2 has no donor, so its description stands where the giver's name goes. The "Donation
    // Receipt" heading and any "Description" label are left out.
    const QString text = b.receiptPages("v2").join('\n').simplified();
    EXPECT_FALSE(text.contains("Donation Receipt"));
    EXPECT_EQ(occurrences(text, "Receipt R011"), 0);
    EXPECT_EQ(occurrences(text, "Received with thanks from Collection box, Sunday service"), 2)
        << text.toStdString();
    EXPECT_EQ(occurrences(text, "Rupees Two Thousand Five Hundred Only"), 2);
    EXPECT_FALSE(text.contains("Description"));
}

TEST(Receipt, OnlyForAnIncomeVoucherAboveZero)
{
    Books b;
    struct Case {
        const char* voucher;
        const char* why;
    };
    // An expense voucher, a zero amount, a negative amount and an unknown id are each refused with
    // no PDF and with exactly this reason.
    for (const Case& c : {Case{"v3", "Receipts are made for income vouchers only."},
                          Case{"v4", "A receipt needs an amount above zero."},
                          Case{"v5", "A receipt needs an amount above zero."},
                          Case{"nothing", "No voucher has the id or number \"nothing\"."}}) {
        const BuiltReport built = b.make({.kind = ReportKind::Receipt, .voucherId = c.voucher});
        EXPECT_FALSE(built.pdf) << c.voucher;
        EXPECT_EQ(built.whyNone, c.why) << c.voucher;
    }
    // By its number when no other voucher has it.
    EXPECT_TRUE(b.receiptPages("R014").join(' ').contains("R014"));
    // A second voucher with the number R014 makes the number ambiguous, so the lookup by number is
    // refused.
    write(*b.db, [](LedgerWriter& w) { w.voucher("v8", "don", 10, "2026-09-01", "R014"); });
    EXPECT_TRUE(b.make({.kind = ReportKind::Receipt, .voucherId = "R014"})
                    .whyNone.contains("Several vouchers have the number"));
}

TEST(Receipt, ALongDescriptionWrapsOverPagesWithoutLosingAWord)
{
    PinnedToday today;
    Books b;
    const QString description = numberedWords(4681); // 32,766 characters, at the field's limit
    ASSERT_EQ(description.size(), 32766);
    write(*b.db, [&](LedgerWriter& w) {
        w.sql.exec("UPDATE transactions SET description = ? WHERE id = 'v1'", {description});
    });
    const QStringList pages = b.receiptPages("v1");
    EXPECT_GT(pages.size(), 2);
    const QStringList expected = numberedWordsIn(description);
    const QString all = pages.join('\n');
    const QStringList found = numberedWordsIn(all);
    // numberedWordsIn picks out the numbered words in order. The joined pages must hold the whole
    // sequence twice, donor's copy first and then office copy: 4681 words give 9362 found.
    ASSERT_EQ(found.size(), expected.size() * 2) << "every word, in both copies";
    EXPECT_EQ(found.mid(0, expected.size()), expected);
    EXPECT_EQ(found.mid(expected.size()), expected);
    EXPECT_EQ(occurrences(all, "Fr. Thomas Kunnumpurathu Mathew"), 2);
    // The office copy's heading is on the last page or somewhere after the start of the text.
    EXPECT_TRUE(pages.back().contains("Office Copy") || all.indexOf("Office Copy") > 0);
}

TEST(Receipts, OnePageForEachIncomeVoucherOfThePeriodOrOfOneDonor)
{
    PinnedToday today;
    Books b;
    // The batch takes income vouchers above zero within the period: v1, v2 and v6, in the order
    // R010, R011, R014. The expense, the zero and negative amounts and the earlier year's v7 are
    // left out, and all three receipts count as issued.
    BuiltReport all = b.make({.kind = ReportKind::Receipts});
    ASSERT_TRUE(all.pdf) << all.whyNone.toStdString();
    QStringList pages = pageTexts(*all.pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("R010"));
    EXPECT_TRUE(pages[1].contains("R011"));
    EXPECT_TRUE(pages[2].contains("R014"));
    EXPECT_EQ(all.issued.size(), 3u);

    // Donor 13's zero and negative vouchers get no receipt, so only v6's page remains.
    BuiltReport one = b.make({.kind = ReportKind::Receipts, .donorCode = 13});
    ASSERT_TRUE(one.pdf);
    pages = pageTexts(*one.pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Asha Menon (Code 13)"));

    EXPECT_EQ(b.make({.kind = ReportKind::Receipts, .donorCode = 99}).whyNone,
              "No donor has the code 99.");
    // A period with no vouchers gives no PDF.
    b.s = settings("2030-04-01", "2031-03-31");
    EXPECT_FALSE(b.make({.kind = ReportKind::Receipts}).pdf);
}

TEST(DonationStatements, OnePageForEachDonorWithTheYearsDonations)
{
    PinnedToday today;
    Books b;
    // There is one page per donor who gave in the period, donors 12 and 13. The statement lists
    // the cheque details and the amount in words.
    BuiltReport built = b.make({.kind = ReportKind::DonationStatements});
    ASSERT_TRUE(built.pdf) << built.whyNone.toStdString();
    const QStringList pages = pageTexts(*built.pdf);
    ASSERT_EQ(pages.size(), 2);
    const QString thomas = pages[0].simplified();
    for (const char* t :
         {"Annual Donation Statement", "For the period 01/04/2026 to 31/03/2027", "Thomas Mathew",
          "12", "Kunnumpurathu House", "ABCPM1234K", "R010", "Cheque", "1,50,000.50",
          "Rupees One Lakh Fifty Thousand and Fifty Paise Only", "Fr. Thomas Kunnumpurathu Mathew"})
        EXPECT_TRUE(thomas.contains(QString::fromUtf8(t))) << t << "\n" << thomas.toStdString();
    EXPECT_FALSE(thomas.contains("R001")) << "outside the period";
    const QString asha = pages[1].simplified();
    EXPECT_TRUE(asha.contains("Asha Menon"));
    // 0, -300 and 1,000: the year's net gift.
    EXPECT_TRUE(asha.contains("700.00")) << asha.toStdString();

    BuiltReport one = b.make({.kind = ReportKind::DonationStatements, .donorCode = 13});
    ASSERT_TRUE(one.pdf);
    EXPECT_EQ(pageTexts(*one.pdf).size(), 1);
    // Moving the period to years with no gifts gives no PDF and this reason.
    b.s = settings("2030-04-01", "2031-03-31");
    EXPECT_EQ(b.make({.kind = ReportKind::DonationStatements}).whyNone,
              "No donor gave in the period.");
}

namespace {

// A reader of RFC 4180 as a spreadsheet program reads it.
std::vector<QStringList> parseCsv(const QByteArray& bytes)
{
    // A double quote opens quoted text, where a doubled quote gives one quote and commas, CR and
    // LF are kept as data. Outside quotes a comma ends a field and CRLF ends a row, while a bare
    // LF stays in the field. Only rows ended by CRLF are returned, so any text after the last one
    // is dropped. For example, "a ""b""",c followed by CRLF gives one row with the fields a "b"
    // and c.
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field, field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field, field.clear();
            rows.push_back(row), row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

// Donor 14's name holds quotes and a comma, and the address holds a comma and a line break, so the
// CSV must quote them. Lines group by donor and payment mode. v2 has no donor and is left out, and
// the expense never appears. The header and four lines make five rows.
TEST(DonationsList, OneLinePerDonorAndModeWithItsFieldsIntact)
{
    Books b;
    write(*b.db, [](LedgerWriter& w) {
        w.donor("d3", 14, "Mary \"Molly\", Jr.", QStringLiteral("D'Souza"));
        w.sql.exec("UPDATE donors SET address = 'Line one,\nLine two' WHERE id = 'd3'");
        w.voucher("v9", "don", 100.10, "2026-05-01", "R020", QStringLiteral("d3"));
        w.voucher("v10", "don", 200.20, "2026-06-01", "R021", QStringLiteral("d3"));
    });
    const auto groups =
        b.db->runSync([&](Sql& sql) { return report_builders::donationGroups(sql, b.s); });
    // Amounts are written without grouping and with two decimals, and dates are written year
    // first.
    const auto rows = parseCsv(donationsCsv(groups));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].join('|'), "Donor Code|Name|Family Name|Address|Tax ID|Mode|Donations|"
                                 "Total Amount|First Date|Last Date");
    EXPECT_EQ(rows[1].join('|'), "12|Thomas|Mathew|Kunnumpurathu House, Ponkunnam|ABCPM1234K|"
                                 "Cheque|1|150000.50|2026-06-25|2026-06-25");
    // Donor 13's zero and negative vouchers have no mode, so they share a line with an empty mode:
    // 2 donations totalling 0 - 300 = -300.00. The cash gift gets a line of its own.
    EXPECT_EQ(rows[2].join('|'), "13|Asha|Menon||||2|-300.00|2026-07-03|2026-07-04");
    EXPECT_EQ(rows[3].join('|'), "13|Asha|Menon|||Cash|1|1000.00|2026-08-15|2026-08-15");
    // Donor 14's two gifts with no mode give 100.10 + 200.20 = 300.30.
    EXPECT_EQ(rows[4].join('|'), "14|Mary \"Molly\", Jr.|D'Souza|Line one,\nLine two|||2|300.30|"
                                 "2026-05-01|2026-06-01");
}

TEST(DemoData, StatementsAndDonationsListAddUpToTheSummary)
{
    testing_support::TestScope scope;
    auto db = scope.scope->sampleDatabase();
    const GlobalSettings s = settings("2026-04-01", "2027-03-31");
    const auto args = ReportService::periodArgs(s);
    // For the sample data, this sums the period's totals of every income head, along with the
    // period's income that has no member. The donations list must come to the first minus the
    // second.
    const auto [income, withoutDonor] = db->runSync([&](Sql& sql) {
        const HeadTotals byHead = report_builders::sumByHead(sql, args);
        double sum = 0;
        for (const AccountHead& h : sql.select<AccountHead>("WHERE category = 'Income'"))
            if (auto it = byHead.find(h.id); it != byHead.end())
                sum += it->second;
        // SQLite's total() gives 0.0 when no rows match; value_or(0) covers a missing value.
        const double loose =
            sql.scalarReal("SELECT total(t.amount) FROM transactions t JOIN account_heads h ON "
                           "h.id = t.head_id WHERE h.category = 'Income' AND t.member_id IS NULL "
                           "AND t.transaction_date >= ? AND t.transaction_date <= ?",
                           args)
                .value_or(0);
        return std::pair{sum, loose};
    });
    if (income == 0)
        GTEST_SKIP() << "the demo data set is empty in this build";
    const auto groups =
        db->runSync([&](Sql& sql) { return report_builders::donationGroups(sql, s); });
    double listed = 0;
    for (const DonationGroup& g : groups)
        listed += g.total;
    // The 0.005 tolerance allows for rounding of the summed amounts.
    EXPECT_NEAR(listed, income - withoutDonor, 0.005);

    PinnedToday today;
    BuiltReport built = build({.kind = ReportKind::DonationStatements}, db, s);
    ASSERT_TRUE(built.pdf) << built.whyNone.toStdString();
    // Each statement's total row is its last figure; all of them add up to the list's.
    double printed = 0;
    // Matches "Total", then whitespace, then an amount with an optional minus sign, digits with
    // commas and two decimals. The commas are removed before parsing, so "1,50,000.50" adds
    // 150000.50. Every match on every page is added.
    static const QRegularExpression totalRow(QStringLiteral("Total\\s+(-?[0-9,]+\\.[0-9]{2})"));
    for (const QString& page : pageTexts(*built.pdf))
        for (const auto& m : totalRow.globalMatch(page))
            printed += m.captured(1).remove(',').toDouble();
    EXPECT_NEAR(printed, listed, 0.005);
}

// ---------------------------------------------------------------- the commands

TEST(ReceiptCommands, WriteReceiptsStatementsAndTheList)
{
    // Writes a file database in a temporary folder, then runs the program's commands against it
    // there. Each command's exit status, printed output path and written file are checked.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("books.db");
    {
        auto db = AppDatabase::file(dbPath);
        books::Books ledger(db);
        await(books::organisation::save(ledger, longParticulars(), books::Source::settings()));
        write(*db, [](LedgerWriter& w) {
            w.head("don", "Donations", "Income", 1);
            w.head("exp", "Electricity", "Expense", 2);
            w.donor("d1", 12, "Thomas", QStringLiteral("Mathew"));
            w.voucher("v1", "don", 1500, "2026-06-25", "R010", QStringLiteral("d1"));
            w.voucher("v2", "exp", 800, "2026-07-02", "E001");
        });
        // The database is closed before the separate process opens it.
        db->close();
    }
    const QStringList db{"--database", dbPath};
    const QStringList period{"--from", "2026-04-01", "--to", "2027-03-31"};
    const QString out = dir.filePath("receipt.pdf");

    CommandRun r = runQuenvale(QStringList{"report", "receipt", "--voucher", "v1", "-o", out} + db,
                               dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The command prints the output path on standard output.
    EXPECT_EQ(r.out.trimmed(), out);
    QString text = pageTexts(out).join(' ');
    EXPECT_TRUE(text.contains("Rupees One Thousand Five Hundred Only")) << text.toStdString();
    EXPECT_FALSE(text.contains("DUPLICATE"));
    // The first run issued the receipt, so fetching it again by its number shows DUPLICATE in both
    // copies.
    r = runQuenvale(QStringList{"report", "receipt", "--voucher", "R010", "-o", out} + db,
                    dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(pageTexts(out).join(' ').count("DUPLICATE"), 2);

    r = runQuenvale(QStringList{"report", "receipts", "-o", out} + db + period, dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Only v1 is an income voucher, so the batch has one page.
    EXPECT_EQ(pageTexts(out).size(), 1);
    r = runQuenvale(QStringList{"report", "donation-statements", "--donor", "12", "-o", out} + db +
                        period,
                    dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(pageTexts(out).join(' ').contains("Annual Donation Statement"));

    const QString csv = dir.filePath("donations.csv");
    r = runQuenvale(QStringList{"donations-csv", "-o", csv} + db + period, dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header and one line for donor 12.
    EXPECT_EQ(parseCsv(file.readAll()).size(), 2u);

    const QString none = dir.filePath("none.pdf");
    struct Refusal {
        QStringList args;
        int status;
        const char* says;
    };
    // Refusals by the data end with status 1 and misused options with status 2. The error text
    // must contain the given phrase, and no output file may appear.
    for (const Refusal& c :
         {Refusal{{"report", "receipt", "--voucher", "v2"}, 1, "income vouchers only"},
          Refusal{{"report", "receipt"}, 2, "needs --voucher ID"},
          Refusal{{"report", "receipts", "--voucher", "v1"}, 2, "--voucher belongs to the receipt"},
          Refusal{{"report", "receipts", "--donor", "77"}, 1, "No donor has the code 77."},
          Refusal{{"report", "summary-alpha", "--donor", "12"}, 2, "--donor belongs to the"},
          Refusal{{"donations-csv"}, 2, "-o"}}) {
        // -o is added only for report commands, so the donations-csv case is the one that lacks
        // it.
        const QStringList args =
            c.args + (c.args.front() == "report" ? QStringList{"-o", none} : QStringList{}) + db;
        r = runQuenvale(args, dir.path());
        EXPECT_EQ(r.status, c.status) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(none));
    }
}
