// The Edit Log report: the entries written in a period, oldest first, each with its fields
// before and after, read back from the PDF.
#include "report_fixture.h"

#include "books/books.h"
#include "books/masters.h"
#include "books/vouchers.h"
#include "services/report_figures.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <ctime>

using namespace report_testing;
using namespace books;
using testing_support::await;

namespace {

struct EditLogReport : ::testing::Test {
    PinnedToday today; // before the books, so every entry is written on the pinned day
    std::optional<FixedClock> clock;
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db = AppDatabase::file(dir.filePath(QStringLiteral("books.db")));
    Books books{db};

    void at(const QDateTime& moment)
    {
        clock.emplace(moment);
        Clock::setCurrent(&*clock);
    }
    QString addHead(const QString& name)
    {
        const Outcome o =
            await(heads::add(books, name, QStringLiteral("Income"), 0, Source::accountHeads()));
        EXPECT_TRUE(o.ok()) << o.message.toStdString();
        return o.id;
    }
    QString addVoucher(const QString& head, const QString& no, double amount)
    {
        const Outcome o = await(vouchers::add(books,
                                              {.date = QStringLiteral("2026-06-25"),
                                               .voucherNo = no,
                                               .headId = head,
                                               .amount = amount,
                                               .description = QStringLiteral("festival")},
                                              Source::entryForm()));
        EXPECT_TRUE(o.ok()) << o.message.toStdString();
        return o.id;
    }
    QStringList pages(const GlobalSettings& s = settings())
    {
        const BuiltReport built = build({ReportKind::EditLog}, db, s);
        EXPECT_TRUE(built.pdf) << built.whyNone.toStdString();
        if (!built.pdf)
            return {};
        EXPECT_EQ(built.pdf->fileName(), "EditLog_20261215.pdf");
        auto doc = Poppler::Document::load(built.pdf->renderedPath());
        EXPECT_TRUE(doc && doc->page(0)->pageSizeF().width() > doc->page(0)->pageSizeF().height())
            << "landscape";
        return pageTexts(*built.pdf);
    }
};

} // namespace

TEST_F(EditLogReport, ListsTheEntriesOfThePeriodWithTheirFieldsBeforeAndAfter)
{
    db->runSync([](Sql&) {}); // the books open, "Edit log started", on the pinned day
    // Written before the period (1 April 2026 to 31 March 2027): not listed.
    at(QDateTime(QDate(2026, 3, 20), QTime(11, 0)));
    addHead(QStringLiteral("Old Fund"));
    Clock::setCurrent(&today.clock);
    const QString head = addHead(QStringLiteral("Temple Fund"));
    const QString kept = addVoucher(head, QStringLiteral("R7"), 1500.5);
    const QString gone = addVoucher(head, QStringLiteral("R8"), 320);
    TransactionsCompanion change;
    change.amount = 1750.0;
    ASSERT_TRUE(await(vouchers::correct(books, kept, change, Source::browser())).ok());
    ASSERT_TRUE(await(vouchers::remove(books, gone, Source::browser())).ok());

    const QString text = pages().join('\n');
    // A cell's text is read back broken where it wrapped, the rest of its row in between.
    for (const char* expected :
         {"Edit Log", "Period: 01/04/2026 to 31/03/2027",
          "6 entries written in this period, oldest first.", "Edit log started", "No.", "Time",
          "Operation", "Record", "Field", "Before", "After", "Source", "15/12/2026 10:00:00",
          "Account head added", "Temple Fund", "the account heads", "Voucher R7", "the entry form",
          "browser"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains("Old Fund")) << "an entry written before the period";

    // Oldest first, and each entry's fields with it.
    const qsizetype added = text.indexOf("Voucher added"),
                    corrected = text.indexOf("Voucher corrected"),
                    deleted = text.indexOf("Voucher deleted");
    ASSERT_GT(added, 0);
    EXPECT_LT(added, corrected);
    EXPECT_LT(corrected, deleted);
    // The correction: the amount before and after on the field's line.
    const QString correction = text.mid(corrected, deleted - corrected);
    EXPECT_TRUE(correction.contains(QRegularExpression("amount\\s+1500\\.5\\s+1750")))
        << correction.toStdString();
    // The deletion: the whole record as it was.
    const QString deletion = text.mid(deleted);
    for (const char* field : {"voucher_no", "R8", "amount", "320", "description", "festival"})
        EXPECT_TRUE(deletion.contains(QLatin1String(field))) << field;
}

// The period is the treasurer's local days: an entry written in the last minutes of the last
// day is in, one written just after midnight is not, wherever UTC's date differs.
TEST_F(EditLogReport, BoundsThePeriodByLocalDays)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata"); // UTC+5:30: local midnight is the previous day in UTC
    tzset();
    const QString head = addHead(QStringLiteral("Temple Fund"));
    at(QDateTime(QDate(2027, 3, 31), QTime(23, 50)));
    addVoucher(head, QStringLiteral("LAST-DAY"), 10);
    at(QDateTime(QDate(2027, 4, 1), QTime(0, 10)));
    addVoucher(head, QStringLiteral("NEXT-DAY"), 20);
    at(QDateTime(QDate(2026, 4, 1), QTime(0, 10)));
    addVoucher(head, QStringLiteral("FIRST-DAY"), 30);
    at(QDateTime(QDate(2026, 3, 31), QTime(23, 50)));
    addVoucher(head, QStringLiteral("DAY-BEFORE"), 40);
    Clock::setCurrent(&today.clock);
    const QString text = pages().join('\n');
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_TRUE(text.contains("LAST-DAY"));
    EXPECT_TRUE(text.contains("31/03/2027 23:50:00")) << "shown in local time";
    EXPECT_TRUE(text.contains("FIRST-DAY"));
    EXPECT_FALSE(text.contains("NEXT-DAY"));
    EXPECT_FALSE(text.contains("DAY-BEFORE"));
}

TEST_F(EditLogReport, APeriodWithoutEntriesSaysSo)
{
    addHead(QStringLiteral("Temple Fund"));
    const QStringList texts = pages(settings("2020-04-01", "2021-03-31"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("No entry of the edit log was written in this period."));
    EXPECT_FALSE(texts[0].contains("Operation")) << "no table to head";
}

// A long log goes on over pages: each page heads its table again, and no entry is lost or
// repeated on the way.
TEST_F(EditLogReport, ALongLogRunsOverPagesInOrder)
{
    const QString head = addHead(QStringLiteral("Temple Fund"));
    for (int i = 1; i <= 60; ++i)
        addVoucher(head, QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), i);
    const QStringList texts = pages();
    ASSERT_GT(texts.size(), 2);
    for (const QString& page : texts)
        EXPECT_TRUE(page.contains("Operation") && page.contains("Before")) << "table header";
    EXPECT_TRUE(texts[0].contains("62 entries written in this period"));
    const QString all = texts.join('\n');
    // Each entry names its voucher twice (label and voucher_no); the numbers come in order.
    QStringList seen;
    const QRegularExpression number("\\bN\\d{3}\\b");
    for (auto it = number.globalMatch(all); it.hasNext();) {
        const QString n = it.next().captured(0);
        if (!seen.contains(n))
            seen << n;
    }
    ASSERT_EQ(seen.size(), 60);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(seen[i - 1], QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
}
