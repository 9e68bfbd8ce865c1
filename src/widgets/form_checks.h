#pragma once

#include <QString>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

// What every form checks before it stores a typed text or number, so that nothing gets in that
// cannot be exported and read back. Each problem comes back as one message naming the field.
namespace form_checks {

// Caps what can be typed into `field` at `maxLength`, or at the length of the text it already
// holds when that is longer: opening a stored record in a form must never cut it.
void limitLength(QLineEdit* field, int maxLength);

// Lets only digits be typed into a code field (up to the 15 a code may have); what is set
// from a stored record is shown as it is.
void digitsOnly(QLineEdit* field);

// "Description is too long: at most 32,767 characters." or "Description contains a control
// character; remove it to save."; nullopt when the text may be stored.
std::optional<QString> textProblem(const QString& label, const QString& text, int maxLength);
// The same for a line edit, against its own maximum length.
std::optional<QString> textProblem(const QString& label, const QLineEdit* field);
// The same for a text box, which has no maximum length of its own.
std::optional<QString> textProblem(const QString& label, const QPlainTextEdit* field, int maxLength);

// An amount as typed, blanks around it ignored: digits with an optional leading minus and one
// decimal point, plain or grouped by commas in the Indian or the international style ("1,50,000",
// "1,500,000"). Too many digits to hold gives an infinity; nullopt when the text is anything else
// (an exponent, a plus sign, words such as "nan" and "inf", a misplaced comma).
std::optional<double> parseNumber(const QString& text);

// The amount's problem once parsed: not a number, or beyond the size the books hold.
std::optional<QString> amountProblem(const std::optional<double>& amount);
inline const QString kAmountNotANumber = QStringLiteral("Please enter the amount as a number.");

// A whole decimal number with an optional sign and at most 15 significant digits (leading zeros
// do not count), blanks around it ignored.
struct WholeNumber {
    enum class Status { Ok, NotWhole, TooManyDigits };
    Status status = Status::NotWhole;
    qint64 value = 0;
    bool ok() const { return status == Status::Ok; }
};
WholeNumber parseWholeNumber(const QString& text);
// "Pre-Digitization Ref must be a whole number." or "Pre-Digitization Ref may have at most 15
// digits."; nullopt when it is a whole number that fits.
std::optional<QString> wholeNumberProblem(const QString& label, const WholeNumber& number);

} // namespace form_checks
