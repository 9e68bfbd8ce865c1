#pragma once

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/share_or_save.h"
#include "providers/global_settings.h"
#include "services/report_service.h"

#include <QStringList>
#include <optional>

namespace report_testing {

// Settings with a known period, Indian grouping and dd/MM/yyyy dates.
GlobalSettings settings(const QString& start = QStringLiteral("2026-04-01"),
                        const QString& end = QStringLiteral("2027-03-31"));

// Writes rows straight into a database (on its worker), with every value bound.
struct LedgerWriter {
    Sql& sql;
    void head(const QString& id, const QString& name, const QString& category, qint64 sequence = 0);
    void region(const QString& id, const QString& name, const QString& code);
    void donor(const QString& id, qint64 code, const QString& name,
               std::optional<QString> family = std::nullopt,
               std::optional<QString> regionCode = std::nullopt);
    void voucher(const QString& id, const QString& headId, double amount, const QString& date,
                 const QString& voucherNo = QStringLiteral("1"),
                 std::optional<QString> memberId = std::nullopt,
                 std::optional<QString> description = std::nullopt,
                 std::optional<qint64> ref = std::nullopt);
    // Lets a voucher name a head or donor that does not exist (as an old file may).
    void foreignKeys(bool on);
};

// Runs fn(LedgerWriter&) on the database.
template <class F> void write(AppDatabase& db, F fn) {
    db.runSync([&](Sql& sql) {
        LedgerWriter w{sql};
        fn(w);
    });
}

// Builds a report and waits for it.
BuiltReport build(const ReportRequest& request, std::shared_ptr<AppDatabase> db,
                  const GlobalSettings& s);
// The text of each page, read back with poppler.
QStringList pageTexts(const FinishedPdf& pdf);
QStringList pageTexts(const QString& path);
// The names of the fonts the PDF uses.
QStringList fontNames(const FinishedPdf& pdf);
QStringList fontNames(const QString& path);
// How many glyphs the PDF shows from a font's .notdef: the empty box of a character that none of
// the faces has. Reads the page contents as Qt writes them (one glyph id per Tj).
int missingGlyphsShown(const QString& path);

// "w00000 w00001 ...": numbered words, so that the order of a text read back can be checked.
QString numberedWords(int count);
// The numbered words found in a text, in order.
QStringList numberedWordsIn(const QString& text);

// Pins today's date for the duration of a test.
struct PinnedToday {
    explicit PinnedToday(QDate day = QDate(2026, 12, 15));
    ~PinnedToday();
    FixedClock clock;
};

} // namespace report_testing
