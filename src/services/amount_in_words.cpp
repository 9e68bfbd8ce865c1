/*
 * Spells a money amount as receipt words. It splits the amount into whole and minor units, spells
 * each part through ICU's rule-based spellout in the chosen locale, and joins the parts with the
 * unit names, "and", and a closing "Only".
 */
#include "services/amount_in_words.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <QStringList>
#include <cmath>
#include <stdexcept>

namespace {

// Beyond this a double no longer holds every paisa.
constexpr double kLargest = 1e14;

QString spelled(qint64 number, bool indian)
{
    // A new formatter is built on every call; a locale that ICU cannot load ends in runtime_error
    // instead of empty words.
    UErrorCode status = U_ZERO_ERROR;
    const icu::RuleBasedNumberFormat format(icu::URBNF_SPELLOUT,
                                            icu::Locale(indian ? "en_IN" : "en_US"), status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("The amount cannot be spelled out: ") +
                                 u_errorName(status));
    icu::UnicodeString text;
    format.format(int64_t(number), text);
    std::string utf8;
    text.toUTF8String(utf8);
    // ICU writes "twenty-one" and may set commas between groups; a receipt writes each word
    // capitalised and apart: "Twenty One".
    QString words = QString::fromStdString(utf8);
    // Hyphens become spaces before the split, so each part of a compound number becomes a separate
    // capitalised word.
    words.replace(QLatin1Char('-'), QLatin1Char(' ')).remove(QLatin1Char(','));
    QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& w : parts)
        w[0] = w[0].toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString amountInWords(double amount, bool indianGrouping, const QString& majorUnit,
                      const QString& minorUnit)
{
    const double magnitude = std::fabs(amount);
    if (!std::isfinite(magnitude) || magnitude >= kLargest)
        throw std::runtime_error("The amount is too large to be written in words.");
    // Rounded once to whole minor units before the split: 150000.5 gives 15000050, so major is
    // 150000 and minor is 50.
    const qint64 minorUnits = std::llround(magnitude * 100);
    const qint64 major = minorUnits / 100;
    const qint64 minor = minorUnits % 100;
    QStringList words;
    // The whole part is spelled when there is one, and also for zero, so 0 reads as the major unit
    // followed by "Zero Only"; 0.5 skips the whole part and gives only the minor words.
    if (major > 0 || minor == 0) {
        if (!majorUnit.isEmpty())
            words << majorUnit;
        words << spelled(major, indianGrouping);
    }
    if (minor > 0) {
        // "and" only joins two parts; a lone minor amount starts with its number.
        if (!words.isEmpty())
            words << QStringLiteral("and");
        words << spelled(minor, indianGrouping);
        if (!minorUnit.isEmpty())
            words << minorUnit;
    }
    words << QStringLiteral("Only");
    return words.join(QLatin1Char(' '));
}
