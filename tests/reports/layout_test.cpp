// The reports read back from their PDFs: headers, column headers, the summary box, texts.
#include "report_fixture.h"

#include "platform/report_faces.h"
#include "services/blocking_wait.h"
#include "services/report_figures.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace report_testing;

namespace {

// Heads, two regions, three donors and `count` vouchers a day apart from 2026-04-01, alternating
// income and expense, every fifth without a paper reference, every seventh without description.
std::shared_ptr<AppDatabase> ledger(int count) {
    // Heads, regions and donors are written first in the one callback because each voucher below
    // names a head by id and some name a donor.
    auto db = testing_support::emptyDatabase();
    write(*db, [count](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income", 1);
        w.head("rent", "Rent", "Expense", 1);
        w.region("rn", "North", "N");
        w.region("rs", "South", "S");
        // d1 is the only donor any voucher names; d2 has no surname and d3 an empty one and no
        // region, so those cases sit in the tables without reaching a voucher row.
        w.donor("d1", 101, "Asha", QStringLiteral("Menon"), QStringLiteral("N"));
        w.donor("d2", 102, "Ravi", std::nullopt, QStringLiteral("S"));
        w.donor("d3", 103, "Mina", QStringLiteral(""), std::nullopt);
        for (int i = 0; i < count; ++i) {
            const bool income = i % 2 == 0;
            // Integer division puts three vouchers on each date: i = 0, 1, 2 fall on 2026-04-01
            // and i = 3, 4, 5 on 2026-04-02, so ledger(90) spans 30 days.
            const QString date = QDate(2026, 4, 1).addDays(i / 3).toString(Qt::ISODate);
            // Amount is 100 + i. Only i divisible by 4, always an income voucher, names d1, so i =
            // 4 is 'item 4' at 104 for Asha Menon. i = 0, 7, 14 … get no description, and i = 0,
            // 5, 10 … leave the last argument empty, which the manual-order checks treat as having
            // no paper reference.
            w.voucher(QStringLiteral("v%1").arg(i), income ? "gift" : "rent", 100 + i, date,
                      QString::number(i + 1),
                      income && i % 4 == 0 ? std::optional<QString>("d1") : std::nullopt,
                      i % 7 == 0 ? std::nullopt
                                 : std::optional<QString>(QStringLiteral("item %1").arg(i)),
                      i % 5 == 0 ? std::nullopt : std::optional<qint64>(100 + i));
        }
    });
    return db;
}

// Joining with a newline lets one contains() search the whole document, while a phrase broken
// across a page boundary is still not found.
QString all(const QStringList& pages) {
    return pages.join(QLatin1Char('\n'));
}

} // namespace

// PinnedToday fixes the date the reports print, which is why each file name ends in 20261215 and
// each header reads 15-Dec-2026.
TEST(ReportLayout, CashBookRepeatsHeadersAndShowsTheSummaryBoxOnPageOneOnly) {
    PinnedToday today;
    // Ninety vouchers over 30 days carry the cash book past two pages, which the ASSERT_GT below
    // requires before the per-page checks mean anything.
    auto db = ledger(90);
    for (ReportKind kind : {ReportKind::CashBookDate, ReportKind::CashBookManual}) {
        const BuiltReport built = build({kind}, db, settings());
        ASSERT_TRUE(built.pdf);
        const QStringList pages = pageTexts(*built.pdf);
        ASSERT_GT(pages.size(), 2);
        for (int p = 0; p < pages.size(); ++p) {
            // Tags each failure with the page index, since the same header strings are checked on
            // every page.
            SCOPED_TRACE(p);
            EXPECT_TRUE(pages[p].contains("Test Trust"));
            EXPECT_TRUE(pages[p].contains("Cash Book"));
            EXPECT_TRUE(pages[p].contains("Period: 01/04/2026 to 31/03/2027"));
            EXPECT_TRUE(pages[p].contains("Print Date: 15-Dec-2026"));
            EXPECT_TRUE(pages[p].contains("Account Head"));
            EXPECT_TRUE(pages[p].contains("Description"));
            // The voucher-number column is headed 'R/V' in the date-order book and 'R/V No' in the
            // manual-order one.
            EXPECT_TRUE(pages[p].contains(kind == ReportKind::CashBookDate ? "R/V" : "R/V No"));
            // "Balance" heads a column on every page and labels the summary box on page 1.
            EXPECT_EQ(pages[p].count("Balance"), p == 0 ? 2 : 1);
        }
        const QString text = all(pages);
        // Vouchers with i % 7 == 0 have no description and print this placeholder instead.
        EXPECT_TRUE(text.contains("(No description)"));
        // Voucher i = 4 has both a description and donor d1, so its row joins the description with
        // the donor's full name and number 101.
        EXPECT_TRUE(text.contains("item 4 Asha Menon (101)"));
        if (kind == ReportKind::CashBookDate) {
            EXPECT_EQ(built.pdf->fileName(), "CashBook_DateOrder_20261215.pdf");
            // Date order groups the rows by day and closes each day with a total; the manual
            // branch below groups by page instead.
            EXPECT_TRUE(text.contains("Date: 01/04/2026"));
            EXPECT_TRUE(text.contains("Total of 01/04/2026"));
        } else {
            EXPECT_EQ(built.pdf->fileName(), "CashBook_ManualOrder_20261215.pdf");
            EXPECT_TRUE(text.contains("Page: 1"));
            EXPECT_TRUE(text.contains("Total of Page 1"));
            // Voucher 5 has description 'item 5' but no reference, as 5 % 5 == 0; the trailing
            // space keeps descriptions such as 'item 51' from matching.
            EXPECT_FALSE(text.contains("item 5 "))
                << "a voucher without reference is not in the manual order";
        }
    }
}

TEST(ReportLayout, EmptyPeriodGivesHeadersZerosAndNoRows) {
    PinnedToday today;
    auto db = ledger(10);
    // A 2030 period holds none of the ledger's 2026 vouchers, so every report below runs on an
    // empty period.
    const GlobalSettings empty = settings("2030-04-01", "2031-03-31");
    const QString cash = all(pageTexts(*build({ReportKind::CashBookDate}, db, empty).pdf));
    EXPECT_TRUE(cash.contains("Account Head"));
    // The pattern counts zeros that stand alone as words; digits inside dates such as 01/04/2030
    // do not match, so exactly three bare zeros are expected.
    EXPECT_EQ(cash.count(QRegularExpression("\\b0\\b")), 3) << cash.toStdString();
    // No day group is printed, so no group total line appears.
    EXPECT_FALSE(cash.contains("Total of"));

    const BuiltReport summary = build({ReportKind::SummaryAlpha}, db, empty);
    const QString text = all(pageTexts(*summary.pdf));
    EXPECT_EQ(text.count("Total Amount (₹)"), 2);
    // Each of the two category sections keeps its subtotal line even though it has no rows.
    EXPECT_TRUE(text.contains("Sub Total of Income"));
    EXPECT_TRUE(text.contains("Sub Total of Expense"));
    EXPECT_EQ(text.count(QRegularExpression("\\b0\\b")), 5) << "two subtotals and three box values";

    // An empty expense ledger still prints its grand total but no head section, hence no subtotal.
    const QString ledgerText = all(pageTexts(*build({ReportKind::LedgerExpense}, db, empty).pdf));
    EXPECT_TRUE(ledgerText.contains("Grand Total of Expense"));
    EXPECT_FALSE(ledgerText.contains("Sub Total"));
}

TEST(ReportLayout, LedgerRepeatsColumnHeadersButSummaryShowsThemOncePerSection) {
    PinnedToday today;
    // 160 vouchers give 80 income ones, enough to carry the income ledger past one page.
    auto db = ledger(160);
    const QStringList ledgerPages =
        pageTexts(*build({ReportKind::LedgerIncome}, db, settings()).pdf);
    ASSERT_GT(ledgerPages.size(), 1);
    // The report title and column labels must recur on every page, continuation pages included.
    for (const QString& page : ledgerPages) {
        EXPECT_TRUE(page.contains("Ledger Report"));
        EXPECT_TRUE(page.contains("Amount (₹)"));
        EXPECT_TRUE(page.contains("Description"));
    }
    EXPECT_TRUE(all(ledgerPages).contains("(No description)"));

    const BuiltReport summary = build({ReportKind::SummarySeq}, db, settings());
    EXPECT_EQ(summary.pdf->fileName(), "Summary_Seq_20261215.pdf");
    const QString text = all(pageTexts(*summary.pdf));
    EXPECT_TRUE(text.contains("Summary of Accounts"));
    // The count is exact, so a column header repeated inside a section, or dropped from one, fails
    // it.
    EXPECT_EQ(text.count("Account Head"), 2);
}

TEST(ReportLayout, DonorStatementCoversAllPeriodsWithItsOwnHelveticaHeader) {
    PinnedToday today;
    // ledger(6) gives d1 two vouchers: i = 0 at 100 with no description and i = 4 at 104 as 'item
    // 4'.
    auto db = ledger(6);
    // 'old' lies years before the settings' period and 'other' belongs to d2; the statement must
    // take the first and leave out the second.
    write(*db, [](LedgerWriter& w) {
        w.voucher("old", "gift", 77, "2019-06-01", "5", QStringLiteral("d1"),
                  QStringLiteral("long ago"));
        w.voucher("other", "gift", 88, "2026-04-03", "6", QStringLiteral("d2"),
                  QStringLiteral("not hers"));
    });
    // The request's second field is the donor's number, 101 for d1.
    const BuiltReport built = build({ReportKind::DonorStatement, 101}, db, settings());
    ASSERT_TRUE(built.pdf);
    EXPECT_EQ(built.pdf->fileName(), "DonorStatement_101_20261215.pdf");
    const QString text = all(pageTexts(*built.pdf));
    EXPECT_TRUE(text.contains("Donor Statement of Asha Menon (101)"));
    EXPECT_TRUE(text.contains("For All Periods (Complete History)"));
    // The statement swaps the usual header for its own: no period line and no organisation name.
    EXPECT_FALSE(text.contains("Period:"));
    EXPECT_FALSE(text.contains("Test Trust"));
    // Rows run in date order, so the 2019 voucher precedes the April 2026 one.
    EXPECT_LT(text.indexOf("long ago"), text.indexOf("item 4"));
    EXPECT_FALSE(text.contains("not hers"));
    EXPECT_TRUE(text.contains("Total"));
    EXPECT_TRUE(text.contains("281")) << "77 + 100 + 104";
    // The header's font is checked through the font names the PDF lists.
    EXPECT_TRUE(fontNames(*built.pdf).join(' ').contains("NimbusSans-Bold"));

    // No donor has number 999, so build returns no document at all rather than an empty one.
    const BuiltReport none = build({ReportKind::DonorStatement, 999}, db, settings());
    EXPECT_FALSE(none.pdf);
}

TEST(ReportLayout, RegionReportsAndTheirQuietEnds) {
    PinnedToday today;
    // The only donor on any voucher is d1, of region N, so region S has no vouchers.
    auto db = ledger(40);
    const QString summary = all(pageTexts(*build({ReportKind::RegionSummary}, db, settings()).pdf));
    EXPECT_TRUE(summary.contains("Region Summary"));
    EXPECT_TRUE(summary.contains("North (N)"));
    // A region without vouchers gets no line in the summary.
    EXPECT_FALSE(summary.contains("South (S)"));
    EXPECT_TRUE(summary.contains("Grand Total"));

    const BuiltReport heads = build({ReportKind::RegionAccountSummary}, db, settings());
    EXPECT_EQ(heads.pdf->fileName(), "RegionAcctSummary_20261215.pdf");
    const QString headText = all(pageTexts(*heads.pdf));
    EXPECT_TRUE(headText.contains("Total of North (N)"));

    // The second field is left 0; the region is chosen by its code and the head by its id.
    ReportRequest r{ReportKind::RegionHeadLedger, 0, "N", "gift"};
    const BuiltReport ledgerReport = build(r, db, settings());
    ASSERT_TRUE(ledgerReport.pdf);
    EXPECT_EQ(ledgerReport.pdf->fileName(), "RegionHeadLedger_N_20261215.pdf");
    EXPECT_TRUE(all(pageTexts(*ledgerReport.pdf)).contains("Total Gifts – North (N)"));

    r.regionCode = "S";
    const QString south = all(pageTexts(*build(r, db, settings()).pdf));
    EXPECT_TRUE(south.contains("Total Gifts – South (S)"));
    // Region S has no voucher, so its ledger prints only the closing total band.
    EXPECT_FALSE(south.contains("item")) << "only the total band with zero";

    // An unknown region code, like an unknown head id below, yields no document.
    r.regionCode = "X";
    EXPECT_FALSE(build(r, db, settings()).pdf);
    r.regionCode = "N";
    r.headId = "nope";
    EXPECT_FALSE(build(r, db, settings()).pdf);
}

TEST(ReportLayout, GenerateHandsTheDocumentToTheFacilityUnderItsName) {
    PinnedToday today;
    auto db = ledger(4);
    RecordingShareOrSave recorder;
    // The recorder is installed as the current facility before generating so the finished files
    // reach it.
    ShareOrSave::setCurrent(&recorder);
    // blockingWait holds the test until the asynchronous generation finishes, so the recorder
    // holds its file before the checks.
    blockingWait(ReportService::generate({ReportKind::RegionSummary}, db, settings()));
    blockingWait(ReportService::generate({ReportKind::DonorStatement, 4242}, db, settings()));
    // Cleared before any assertion, so the facility never points at this stack object after the
    // test, even when an ASSERT returns early.
    ShareOrSave::setCurrent(nullptr);
    ASSERT_EQ(recorder.received.size(), 1u) << "an unknown donor code hands nothing off";
    EXPECT_EQ(recorder.received[0].fileName(), "RegionSummary_20261215.pdf");
    // '%PDF' opens every PDF file, so the bytes handed over are a rendered document.
    EXPECT_TRUE(recorder.received[0].bytes().startsWith("%PDF"));
}

// The table of reports: each report is found by its kind and its command name, and no two share
// a command, a file prefix or a tile, so one report never writes over another's file.
TEST(ReportTable, EveryReportHasOneRowAndNamesOfItsOwn)
{
    QStringList commands, prefixes, tiles;
    for (const ReportDefinition& d : reportDefinitions()) {
        SCOPED_TRACE(d.command);
        // Comparing addresses shows the lookup by kind returns the table's own row.
        EXPECT_EQ(&reportDefinition(d.kind), &d);
        // Each command name must lead back to that same row.
        EXPECT_EQ(reportByCommand(QString::fromLatin1(d.command)), &d);
        commands << QString::fromLatin1(d.command);
        prefixes << QString::fromLatin1(d.filePrefix);
        tiles << QString::fromLatin1(d.tileName);
    }
    for (const QStringList& names : {commands, prefixes, tiles})
        EXPECT_EQ(QStringList(names).removeDuplicates(), 0) << names.join(u' ').toStdString();
    // A name that matches no row's command gives nullptr.
    EXPECT_EQ(reportByCommand(QStringLiteral("summary")), nullptr);
}

// The manual-ledger cash book of a period whose vouchers carry no paper reference says so, and
// its columns keep every header word and the largest figure whole; a table of the body that goes
// on to a new page repeats its headers there.
TEST(ReportLayout, CashBookColumnsHoldTheirWordsAndFigures) {
    PinnedToday today;
    auto plain = testing_support::emptyDatabase();
    write(*plain, [](LedgerWriter& w) {
        // One voucher written with no reference, so the manual order has nothing to list.
        w.head("gift", "Gifts", "Income");
        w.voucher("v1", "gift", 500, "2026-05-01");
    });
    const QString none = all(pageTexts(*build({ReportKind::CashBookManual}, plain, settings()).pdf));
    EXPECT_TRUE(none.contains("No voucher of this period has a Pre-Digitization Ref."));
    // Neither a table nor the summary box is drawn, so neither of their 'Balance' labels appears.
    EXPECT_FALSE(none.contains("Balance")) << "no empty table and no box of zeros";

    auto big = testing_support::emptyDatabase();
    write(*big, [](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income");
        w.head("rent", "Rent", "Expense");
        // The last argument gives each voucher its reference, 1201 to 1203 in date order, so both
        // orders list v1, v2, v3 alike.
        w.voucher("v1", "gift", 126345678, "2026-05-01", "1", {}, {}, 1201);
        w.voucher("v2", "gift", 1000000000, "2026-05-02", "2", {}, {}, 1202);
        w.voucher("v3", "rent", 87654321.5, "2026-05-03", "3", {}, {}, 1203);
    });
    for (const bool paise : {false, true}) {
        // copyWith changes only showPaise and keeps the period and the rest of the default
        // settings.
        const GlobalSettings s = settings().copyWith({.showPaise = paise});
        for (ReportKind kind : {ReportKind::CashBookDate, ReportKind::CashBookManual}) {
            const QString text = all(pageTexts(*build({kind}, big, s).pdf));
            // Figures use Indian grouping, three digits then pairs; without paise 87654321.5
            // prints rounded up as 8,76,54,322.
            SCOPED_TRACE(::testing::Message() << int(kind) << " paise " << paise);
            // Income so far: 1,00,00,00,000 + 12,63,45,678.
            const QStringList figures =
                paise ? QStringList{"12,63,45,678.00", "1,12,63,45,678.00", "8,76,54,321.50"}
                      : QStringList{"12,63,45,678", "1,12,63,45,678", "8,76,54,322"};
            for (const QString& figure : figures) {
                EXPECT_TRUE(text.contains(figure)) << figure.toStdString() << "\n"
                                                   << text.toStdString();
            }
            if (kind == ReportKind::CashBookManual) {
                // The word boundaries fail if the column header wraps inside the word.
                EXPECT_TRUE(text.contains(QRegularExpression("\\bLine\\b"))) << "not Lin / e";
            }
        }
    }
}

TEST(ReportLayout, ADonorStatementOfManyPagesRepeatsItsColumnHeaders) {
    PinnedToday today;
    // ledger(4) adds d1's voucher i = 0; with the 150 written here the statement runs past two
    // pages.
    auto db = ledger(4);
    write(*db, [](LedgerWriter& w) {
        for (int i = 0; i < 150; ++i)
            w.voucher(QStringLiteral("s%1").arg(i), "gift", 10 + i, "2026-06-01",
                      QString::number(500 + i), QStringLiteral("d1"), QStringLiteral("gift %1").arg(i));
    });
    const QStringList pages = pageTexts(*build({ReportKind::DonorStatement, 101}, db, settings()).pdf);
    ASSERT_GT(pages.size(), 2);
    // Exactly one per page: the column header recurs on each continuation page and is never
    // printed twice on one.
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_EQ(pages[p].count("Account Head"), 1) << p;
}

// The reports that print every voucher take them from the worker as their pages are laid out, in
// batches, a few batches ahead: each voucher must come once, in the report's order, with the
// total of them all, however the batches fall.
TEST(ReportLayout, VoucherReportsReadAsTheyAreLaidOutPrintEveryVoucherOnceInOrder)
{
    PinnedToday today;
    auto db = testing_support::emptyDatabase();
    struct Entry {
        int number;
        QString head, date, donor;
        double amount;
    };
    std::vector<Entry> entries;
    // More vouchers than are read ahead, entered out of date order, some before the period.
    for (int i = 0; i < 4000; ++i)
        entries.push_back({i, i % 3 == 0 ? "gift" : (i % 3 == 1 ? "alms" : "rent"),
                           QDate(2026, 3, 1).addDays((i * 37) % 200).toString(Qt::ISODate),
                           i % 2 == 0 ? "d1" : "d2", 1.25 + i});
    write(*db, [&](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income", 1);
        w.head("alms", "Alms", "Income", 2);
        w.head("rent", "Rent", "Expense", 1);
        w.region("rn", "North", "N");
        w.region("rs", "South", "S");
        w.donor("d1", 101, "Asha", std::nullopt, QStringLiteral("N"));
        w.donor("d2", 102, "Ravi", std::nullopt, QStringLiteral("S"));
        // References are the number padded to five digits and descriptions 'w' plus it and 'café',
        // e.g. i = 7 gives 'w00007 café'; equal length keeps any word from being a prefix of
        // another.
        for (const Entry& e : entries)
            w.voucher(QStringLiteral("v%1").arg(e.number), e.head, e.amount, e.date,
                      QStringLiteral("%1").arg(e.number, 5, 10, QLatin1Char('0')), e.donor,
                      QStringLiteral("w%1 café").arg(e.number, 5, 10, QLatin1Char('0')));
    });
    const GlobalSettings s = settings();
    const QString start = s.periodStartText(), end = s.periodEndText();
    // Compares ISO date strings, which sort as the dates do; this relies on periodStartText and
    // periodEndText being yyyy-MM-dd too.
    const auto inPeriod = [&](const Entry& e) { return e.date >= start && e.date <= end; };
    struct Case {
        const char* name;
        ReportRequest request;
        std::function<bool(const Entry&)> printed;
        QStringList heads; // the sections' order
        QString totalLabel;
    };
    // Each case pairs a request with the filter and section order its rows are expected to follow;
    // the donor statement takes every d1 voucher of any head and date, March ones included.
    const std::vector<Case> cases = {
        {"income ledger",
         {ReportKind::LedgerIncome},
         [&](const Entry& e) { return inPeriod(e) && e.head != "rent"; },
         {"alms", "gift"},
         "Grand Total of Income"},
        {"donor statement",
         {ReportKind::DonorStatement, 101},
         [](const Entry& e) { return e.donor == "d1"; },
         {},
         "Total"},
        {"region head ledger",
         {ReportKind::RegionHeadLedger, 0, "N", "gift"},
         [&](const Entry& e) { return inPeriod(e) && e.head == "gift" && e.donor == "d1"; },
         {},
         "Total Gifts – North (N)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> expected;
        for (const Entry& e : entries)
            if (c.printed(e))
                expected.push_back(e);
        // Sections first by position in heads, where an empty list gives -1 to all and so one
        // section, then date; being stable, vouchers of one date keep entry order.
        std::stable_sort(expected.begin(), expected.end(), [&](const Entry& a, const Entry& b) {
            const auto section = [&](const Entry& e) { return c.heads.indexOf(e.head); };
            if (section(a) != section(b))
                return section(a) < section(b);
            return a.date < b.date;
        });
        QStringList words;
        double total = 0;
        for (const Entry& e : expected) {
            words << QStringLiteral("w%1").arg(e.number, 5, 10, QLatin1Char('0'));
            total += e.amount;
        }
        // A filter that picks too few vouchers stops the case here before the page checks.
        ASSERT_GT(expected.size(), 4 * 128u) << "more than the batches read ahead";
        const QStringList pages = pageTexts(*build(c.request, db, s).pdf);
        EXPECT_GT(pages.size(), 5);
        const QString text = all(pages);
        // Equality checks count and order at once, so a voucher dropped, repeated or moved
        // anywhere in the stream fails it.
        EXPECT_EQ(numberedWordsIn(text), words);
        // Each description holds one 'café', so the count must equal the number of rows.
        EXPECT_EQ(text.count(QStringLiteral("café")), words.size()) << "texts beyond ASCII whole";
        // Only text from the last total label on is searched, so the figure matched is the closing
        // total, formatted as the report formats amounts.
        const QString last = text.mid(text.lastIndexOf(c.totalLabel));
        EXPECT_TRUE(last.contains(ReportService::_fmt(s, total))) << last.toStdString();
    }
}

// The cash book is read group by group while its pages are laid out, a few groups ahead; what it
// prints must be what the whole period laid out at once prints, and the read must end cleanly.
TEST(ReportLayout, ACashBookReadAsItIsLaidOutPrintsWhatTheWholePeriodDoes) {
    PinnedToday today;
    QTemporaryDir dir;
    // A database file in a temporary directory, so the test can close and reopen it at the end.
    const QString path = dir.filePath("books.db");
    auto db = AppDatabase::file(path);
    write(*db, [](LedgerWriter& w) {
        w.head("gift", "Gifts", "Income", 2);
        w.head("fees", "Fees", "Income", 1);
        w.head("rent", "Rent", "Expense", 1);
        // Many more days than are read ahead, entered out of date order, some days long.
        for (int i = 0; i < 300; ++i) {
            const char* head = i % 3 == 0 ? "rent" : (i % 3 == 1 ? "gift" : "fees");
            // 37 and 120 share no factor, so dates cycle over 120 days from 2026-04-01, two or
            // three vouchers a day, all inside the period.
            const QString date = QDate(2026, 4, 1).addDays((i * 37) % 120).toString(Qt::ISODate);
            // References 100 + (i * 13) % 400 are distinct for i < 400, since 13 and 400 share no
            // factor, and run out of date order.
            w.voucher(QStringLiteral("v%1").arg(i), head, 10.25 + i, date, QString::number(i),
                      std::nullopt, QStringLiteral("item %1").arg(i), 100 + (i * 13) % 400);
        }
    });
    const GlobalSettings s = settings();
    for (ReportKind kind : {ReportKind::CashBookDate, ReportKind::CashBookManual}) {
        const bool manual = kind == ReportKind::CashBookManual;
        SCOPED_TRACE(manual ? "manual order" : "date order");
        const QStringList streamed = pageTexts(*build({kind}, db, s).pdf);
        // Reads the vouchers as each book orders them: manual keeps only referenced ones by
        // reference then rowid, date order by date then rowid.
        const auto [vouchers, heads] = db->runSync([manual](Sql& sql) {
            return std::pair(
                sql.select<Transaction>(manual ? QStringLiteral("WHERE pre_digitization_ref IS NOT "
                                                                 "NULL ORDER BY "
                                                                 "pre_digitization_ref, rowid")
                                               : QStringLiteral("ORDER BY transaction_date, rowid")),
                sql.select<AccountHead>());
        });
        // Lays out the whole period at once from figures computed in one pass; no donors are
        // passed, as these vouchers name none.
        PdfDocument whole = cashBookDocument(
            std::make_shared<const CashBookFigures>(computeCashBook(vouchers, heads, manual)),
            std::make_shared<const std::vector<Donor>>(), s);
        // The streamed report must be landscape too, or its page breaks would differ from these.
        whole.format.landscape = true;
        const QStringList expected = pageTexts(renderPdf(std::move(whole)));
        ASSERT_GT(expected.size(), 3);
        // Page texts must match one for one, so the streamed read breaks pages where the one-shot
        // layout does.
        EXPECT_EQ(streamed, expected);
    }
    // The read's snapshot has ended: a voucher saved now is in the file for the next opening.
    write(*db, [](LedgerWriter& w) { w.voucher("late", "gift", 1, "2026-09-01"); });
    db->close();
    auto again = AppDatabase::file(path);
    // The 300 vouchers written first plus 'late'.
    EXPECT_EQ(again->runSync([](Sql& sql) { return sql.select<Transaction>().size(); }), 301u);
}
