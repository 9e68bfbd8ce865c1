#include "providers/global_settings.h"

#include "platform/clock.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <map>
#include <memory>

namespace {

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

// Formatters are immutable and thread-safe; build each once.
const icu::number::LocalizedNumberFormatter& numberFormatter(bool indian, bool paise)
{
    static const auto make = [](const char* locale, bool withPaise) {
        return icu::number::NumberFormatter::with()
            .precision(withPaise ? icu::number::Precision::fixedFraction(2)
                                 : icu::number::Precision::integer())
            .roundingMode(UNUM_ROUND_HALFUP)
            .locale(icu::Locale(locale));
    };
    static const icu::number::LocalizedNumberFormatter formatters[2][2] = {
        {make("en_US", false), make("en_US", true)}, {make("en_IN", false), make("en_IN", true)}};
    return formatters[indian ? 1 : 0][paise ? 1 : 0];
}

// Grouped digits of |amount| rounded to whole units or to paise ("NaN" and "∞" included, as ICU
// writes them); nullopt when ICU cannot format it.
std::optional<QString> groupedMagnitude(double magnitude, bool indian, bool paise)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out =
        numberFormatter(indian, paise).formatDouble(magnitude, status).toString(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(out).trimmed();
}

// The amount rounded half away from zero to `decimals` places.
double rounded(double amount, int decimals)
{
    return decimals == 0 ? std::round(amount) : std::round(amount * 100) / 100;
}

QString plainNumber(double amount, int decimals)
{
    if (!std::isfinite(amount))
        return QString::number(amount);
    return QString::number(rounded(amount, decimals) + 0.0, 'f', decimals); // + 0.0: no "-0"
}

// Whether rounding leaves a negative number (so -0.4 is written "0", and -0.004 "0.00").
bool roundsNegative(double amount, int decimals) { return rounded(amount, decimals) < 0; }

// SimpleDateFormat is not thread-safe, so each thread keeps its own, one per pattern.
std::optional<QString> formatWithPattern(const QString& pattern, const QDate& date, const QTime& time)
{
    // An empty pattern would blank every date; treat it as one that cannot be applied.
    if (!date.isValid() || pattern.trimmed().isEmpty())
        return std::nullopt;
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en_US"), status);
        if (U_FAILURE(status))
            fmt.reset();
        else
            fmt->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
        it = cache.emplace(pattern, std::move(fmt)).first;
    }
    if (!it->second)
        return std::nullopt;
    // Format the wall-clock fields as they are, in UTC, so no zone rule can shift the day.
    const QDateTime utc(date, time.isValid() ? time : QTime(0, 0), QTimeZone::utc());
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // Letters that name no field are only found while formatting, and reported here.
    it->second->format(static_cast<UDate>(utc.toMSecsSinceEpoch()), out, nullptr, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(out);
}

} // namespace

QString isoDateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime parseIsoDateTime(const QString& raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    if (text.size() < 10)
        return {};
    QString t = text;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return {};
    // A text with a zone names a moment; keep it in UTC so its own day is the one formatted.
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toUTC();
    return dt;
}

GlobalSettings GlobalSettings::defaultSettings()
{
    const QDate today = Clock::current().today();
    const int startYear = today.month() < 4 ? today.year() - 1 : today.year();
    return {QStringLiteral("My Organization"),
            QStringLiteral("dd/MM/yyyy"),
            QStringLiteral("₹"),
            QStringLiteral("indian"),
            QDate(startYear, 4, 1).startOfDay(),
            QDate(startYear + 1, 3, 31).startOfDay()};
}

GlobalSettings GlobalSettings::copyWith(const Changes& c) const
{
    GlobalSettings s = *this;
    const auto take = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    take(s.orgName, c.orgName);
    take(s.dateFormat, c.dateFormat);
    take(s.currencySymbol, c.currencySymbol);
    take(s.thousandsSep, c.thousandsSep);
    take(s.periodStart, c.periodStart);
    take(s.periodEnd, c.periodEnd);
    take(s.showPaise, c.showPaise);
    return s;
}

QString GlobalSettings::formatAmount(double amount) const
{
    const int decimals = showPaise ? 2 : 0;
    const auto digits =
        groupedMagnitude(std::fabs(amount), thousandsSep == QLatin1String("indian"), showPaise);
    if (!digits)
        return plainNumber(amount, decimals);
    return roundsNegative(amount, decimals) ? QLatin1Char('-') + *digits : *digits;
}

QString GlobalSettings::formatCurrency(double amount) const
{
    const int decimals = showPaise ? 2 : 0;
    const auto digits =
        groupedMagnitude(std::fabs(amount), thousandsSep == QLatin1String("indian"), showPaise);
    if (!digits)
        return currencySymbol + plainNumber(amount, decimals);
    return (roundsNegative(amount, decimals) ? QStringLiteral("-") : QString()) + currencySymbol +
           *digits;
}

QString GlobalSettings::formatDate(const QString& text) const
{
    const QDateTime dt = parseIsoDateTime(text);
    if (!dt.isValid())
        return text;
    return formatWithPattern(dateFormat, dt.date(), dt.time()).value_or(text);
}

QString GlobalSettings::formatDateTime(const QDateTime& dateTime) const
{
    if (auto s = formatWithPattern(dateFormat, dateTime.date(), dateTime.time()))
        return *s;
    return isoDateTimeText(dateTime).left(10);
}

bool GlobalSettings::isWithinPeriod(const QString& text) const
{
    const QDateTime moment = parseIsoDateTime(text);
    if (!moment.isValid())
        return true;
    return !(moment < periodStart || moment > periodEnd);
}
