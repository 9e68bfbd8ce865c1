/*
 * Supplies helpers for the report tests: global settings for a chosen period, a writer that
 * inserts account heads, regions, donors and vouchers through bound SQL statements, a synchronous
 * wrapper around the asynchronous report build, numbered-word text for checking reading order, and
 * a guard that pins the current clock. The writer is meant to run inside write(), which hands it
 * the Sql of the database's own worker. PinnedToday installs its clock when constructed and clears
 * it when destroyed, so the pin lasts as long as the enclosing scope.
 */
#include "report_fixture.h"

#include "services/blocking_wait.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QRegularExpression>

namespace report_testing {

// Dates are parsed as ISO yyyy-MM-dd and taken at the start of that day. A malformed string gives
// an invalid QDate, and so an invalid QDateTime.
GlobalSettings settings(const QString& start, const QString& end) {
    return GlobalSettings{QStringLiteral("Test Trust"),
                          QStringLiteral("dd/MM/yyyy"),
                          QStringLiteral("₹"),
                          QStringLiteral("indian"),
                          QDate::fromString(start, Qt::ISODate).startOfDay(),
                          QDate::fromString(end, Qt::ISODate).startOfDay()};
}

namespace {
// Maps an absent optional to SQL NULL, so the column is still bound rather than left out of the
// statement.
SqlValue opt(const std::optional<QString>& v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
} // namespace

void LedgerWriter::head(const QString& id, const QString& name, const QString& category,
                        qint64 sequence) {
    sql.exec(
        QStringLiteral(
            "INSERT INTO account_heads (id, head_name, category, sequence) VALUES (?, ?, ?, ?)"),
        {id, name, category, sequence});
}

void LedgerWriter::region(const QString& id, const QString& name, const QString& code) {
    sql.exec(QStringLiteral("INSERT INTO regions (id, region_name, region_code) VALUES (?, ?, ?)"),
             {id, name, code});
}

void LedgerWriter::donor(const QString& id, qint64 code, const QString& name,
                         std::optional<QString> family, std::optional<QString> regionCode) {
    sql.exec(QStringLiteral(
                 "INSERT INTO donors (id, donor_code, donor_name, donor_family_name, region_code) "
                 "VALUES (?, ?, ?, ?, ?)"),
             {id, code, name, opt(family), opt(regionCode)});
}

void LedgerWriter::voucher(const QString& id, const QString& headId, double amount,
                           const QString& date, const QString& voucherNo,
                           std::optional<QString> memberId, std::optional<QString> description,
                           std::optional<qint64> ref) {
    // remarks is written as NULL on every voucher. An absent member, description or ref becomes
    // NULL too.
    sql.exec(
        QStringLiteral(
            "INSERT INTO transactions (id, head_id, amount, transaction_date, voucher_no, "
            "member_id, "
            "description, remarks, pre_digitization_ref) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)"),
        {id, headId, amount, date, voucherNo, opt(memberId), opt(description),
         ref ? SqlValue(*ref) : SqlValue(nullptr)});
}

void LedgerWriter::foreignKeys(bool on) {
    sql.exec(on ? QStringLiteral("PRAGMA foreign_keys = ON")
                : QStringLiteral("PRAGMA foreign_keys = OFF"));
}

BuiltReport build(const ReportRequest& request, std::shared_ptr<AppDatabase> db,
                  const GlobalSettings& s) {
    // Blocks until the build coroutine finishes and returns its result. The database pointer is
    // moved into the build, so the build shares ownership for the run.
    return blockingWait(ReportService::build(request, std::move(db), s));
}

QString numberedWords(int count) {
    QStringList words;
    // Each word is w followed by the index padded to five digits, so 7 gives w00007. Below 100000,
    // text order and numeric order agree.
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}

QStringList numberedWordsIn(const QString& text) {
    // Being static, the pattern is compiled once. It matches exactly the words numberedWords
    // makes, and they are returned in the order they appear.
    static const QRegularExpression word(QStringLiteral("w\\d{5}"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

PinnedToday::PinnedToday(QDate day)
    : clock(day.startOfDay().addSecs(10 * 3600)) {
    Clock::setCurrent(&clock);
}

PinnedToday::~PinnedToday() {
    // Clears the global clock rather than restoring whatever clock was current before.
    Clock::setCurrent(nullptr);
}

} // namespace report_testing
