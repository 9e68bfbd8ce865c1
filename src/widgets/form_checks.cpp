/*
 * Restricts what can be typed into form fields and turns typed text into checked values or one
 * message naming the field. limitLength and digitsOnly act on the widget itself. The three
 * textProblem overloads all reach one check of length and then forbidden control characters.
 * parseNumber and parseWholeNumber convert text, and amountProblem and wholeNumberProblem map
 * their results to a message or nullopt. Limits and character rules come from FieldLimits.
 */
#include "widgets/form_checks.h"

#include "database/field_limits.h"

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cmath>

namespace form_checks {

void limitLength(QLineEdit* field, int maxLength)
{
    // A limit of 50 on a stored text of 60 characters gives 60, since setMaxLength would otherwise
    // truncate the text already in the field.
    field->setMaxLength(std::max(maxLength, int(field->text().size())));
}

void digitsOnly(QLineEdit* field)
{
    // Built once; the empty string matches too, so the field can be cleared.
    static const QRegularExpression digits(
        QStringLiteral("\\d{0,%1}").arg(FieldLimits::kMaxCodeDigits));
    // The validator is parented to the field and goes with it.
    field->setValidator(new QRegularExpressionValidator(digits, field));
}

std::optional<QString> textProblem(const QString& label, const QString& text, int maxLength)
{
    // Length is checked first, so a text both too long and holding a control character reports
    // only the length.
    if (text.size() > maxLength)
        return QStringLiteral("%1 is too long: at most %2 characters.")
            .arg(label, QLocale(QLocale::English, QLocale::UnitedStates).toString(maxLength));
    if (FieldLimits::hasForbiddenControls(text))
        return QStringLiteral("%1 contains a control character; remove it to save.").arg(label);
    return std::nullopt;
}

std::optional<QString> textProblem(const QString& label, const QLineEdit* field)
{
    // limitLength may have raised the field's maximum to a stored text's length, so an unchanged
    // stored text passes here.
    return textProblem(label, field->text(), field->maxLength());
}

std::optional<QString> textProblem(const QString& label, const QPlainTextEdit* field, int maxLength)
{
    return textProblem(label, field->toPlainText(), maxLength);
}

std::optional<double> parseNumber(const QString& text)
{
    // Spelled out so that exponents ("1e5", a slip that would make one lakh), words such as
    // "nan" and "inf", hexadecimal, a plus sign and stray commas never count as numbers.
    static const QRegularExpression plain(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    // "1,500,000" matches the first alternative; "1,50,000" the second, as "1", ",50", ",000".
    static const QRegularExpression grouped(
        QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|\\d{1,2}(,\\d{2})*,\\d{3})(\\.\\d*)?$"));
    QString t = text.trimmed();
    // Only text that fails the plain pattern but passes the grouped one has its commas removed.
    if (!plain.match(t).hasMatch()) {
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char(','));
    }
    bool ok = false;
    // The C locale reads "." as the decimal point whatever the system locale; "1,50,000" arrives
    // here as "150000".
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        // The text is a number; it failed only by overflowing (an infinity).
        return std::isinf(v) ? v : 0.0;
    return v;
}

std::optional<QString> amountProblem(const std::optional<double>& amount)
{
    if (!amount)
        return kAmountNotANumber;
    // An infinity from an overflowing parse fails this range check.
    if (!FieldLimits::isAmountInRange(*amount))
        return QStringLiteral(
            "Amount must lie between -10,000,000,000,000 and 10,000,000,000,000.");
    return std::nullopt;
}

WholeNumber parseWholeNumber(const QString& text)
{
    // Group 1 is the sign; group 2 is the digits left after leading zeros.
    static const QRegularExpression whole(QStringLiteral("^([+-]?)0*(\\d*)$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = whole.match(t);
    WholeNumber out;
    // A lone sign matches the pattern with no digits, so it is refused here as NotWhole, the
    // default status.
    if (t.isEmpty() || !m.hasMatch() || t == QLatin1String("+") || t == QLatin1String("-"))
        return out;
    const QString digits = m.captured(2);
    // Only significant digits count: "0000012" has 2.
    if (digits.size() > FieldLimits::kMaxCodeDigits) {
        out.status = WholeNumber::Status::TooManyDigits;
        return out;
    }
    // At most 15 digits stay below 10^15, well inside qint64; "-007" gives -7, and "000" gives 0.
    const qint64 magnitude = digits.isEmpty() ? 0 : digits.toLongLong();
    out.value = m.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
    out.status = WholeNumber::Status::Ok;
    return out;
}

std::optional<QString> wholeNumberProblem(const QString& label, const WholeNumber& number)
{
    switch (number.status) {
    case WholeNumber::Status::Ok:
        return std::nullopt;
    case WholeNumber::Status::NotWhole:
        return QStringLiteral("%1 must be a whole number.").arg(label);
    case WholeNumber::Status::TooManyDigits:
        return QStringLiteral("%1 may have at most %2 digits.")
            .arg(label)
            .arg(FieldLimits::kMaxCodeDigits);
    }
    // Reached only for a status value outside the three named ones.
    return std::nullopt;
}

} // namespace form_checks
