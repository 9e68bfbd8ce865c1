/*
 * Tests the input checks used by forms. parseNumber reads amounts with commas grouped in either of
 * two styles. amountProblem turns a parsed amount into a message or none. parseWholeNumber and
 * wholeNumberProblem handle integer fields. textProblem and limitLength cap text length and reject
 * control characters. Each check is table-driven, and the failing input is streamed into the
 * failure message.
 */
#include "widgets/form_checks.h"

#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace form_checks;

// Both grouping styles pass: 1,50,000 uses two-digit groups before the last group, and 1,500,000
// uses three-digit groups. A group after a comma that is too short or too long fails, as in 1,5,
// 1,5000 and 100,00. An over-long run of digits parses to infinity instead of failing, and the
// range check below then rejects it.
TEST(FormChecks, AmountsAreDigitsPlainOrGroupedInEitherStyle)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1500", 1500},
        {" 250.5 ", 250.5},
        {"-50", -50},
        {"1,500", 1500},
        {"1,50,000", 150000},
        {"1,500,000", 1500000},
        {"12,34,567.25", 1234567.25},
        {"1,500.50", 1500.5},
        {"-1,00,00,000", -10000000},
        {"1,000.", 1000},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {std::string(400, '9'), inf},
        {"-" + std::string(400, '9'), -inf},
        // An exponent is a slip of the finger, never a way of writing an amount.
        {"1e5", std::nullopt},
        {"-1.25e2", std::nullopt},
        {"1E3", std::nullopt},
        {"1e999", std::nullopt},
        {"+500", std::nullopt},
        {"+1,000.", std::nullopt},
        {"--5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"₹500", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {"1,5000", std::nullopt},
        {"100,00", std::nullopt},
        {",500", std::nullopt},
        {"1,500e3", std::nullopt},
        {"1 500", std::nullopt},
        {"1.500,50", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseNumber(QString::fromStdString(text)), expected) << text;
}

// Both bounds are inclusive: 1e13 passes and 1e13 + 1 fails. 1e13 + 1 is exactly representable as
// a double, so it differs from 1e13. NaN gets the same range message, and a missing value (a parse
// failure) gets the request for a number.
TEST(FormChecks, AmountsAreFiniteAndAtMostTenTrillionInSize)
{
    const QString tooLarge = QStringLiteral("Amount must lie between -10,000,000,000,000 and 10,000,000,000,000.");
    const std::pair<std::optional<double>, std::optional<QString>> cases[] = {
        {0.0, std::nullopt},
        {-1e13, std::nullopt},
        {1e13, std::nullopt},
        {1e13 + 1, tooLarge},
        {-1e14, tooLarge},
        {std::numeric_limits<double>::infinity(), tooLarge},
        {std::numeric_limits<double>::quiet_NaN(), tooLarge},
        {std::nullopt, QStringLiteral("Please enter the amount as a number.")},
    };
    for (const auto& [amount, expected] : cases)
        EXPECT_EQ(amountProblem(amount), expected) << amount.value_or(-1);
}

TEST(FormChecks, WholeNumbersOfAtMostFifteenDigits)
{
    using S = WholeNumber::Status;
    // Leading zeros and a sign are not counted: 0000000000000000007 is 7, while 1000000000000000
    // has sixteen significant digits and fails. Values in failing rows are placeholders, because
    // they are compared only when the parse succeeds.
    const std::tuple<const char*, S, qint64> cases[] = {
        {"12", S::Ok, 12},
        {" 0042 ", S::Ok, 42},
        {"-7", S::Ok, -7},
        {"+5", S::Ok, 5},
        {"-0", S::Ok, 0},
        {"999999999999999", S::Ok, 999999999999999},
        {"-999999999999999", S::Ok, -999999999999999},
        {"0000000000000000007", S::Ok, 7},
        {"1000000000000000", S::TooManyDigits, 0},
        {"9007199254740993", S::TooManyDigits, 0},
        {"99999999999999999999999", S::TooManyDigits, 0},
        {"", S::NotWhole, 0},
        {"+", S::NotWhole, 0},
        {"A12", S::NotWhole, 0},
        {"12b", S::NotWhole, 0},
        {"1.5", S::NotWhole, 0},
        {"1e3", S::NotWhole, 0},
        {"12 3", S::NotWhole, 0},
        {"1,500", S::NotWhole, 0},
    };
    for (const auto& [text, status, value] : cases) {
        const WholeNumber n = parseWholeNumber(QString::fromUtf8(text));
        EXPECT_EQ(n.status, status) << text;
        if (n.ok()) {
            EXPECT_EQ(n.value, value) << text;
        }
    }
    // The label is spliced into the front of each message.
    const QString label = QStringLiteral("Pre-Digitization Ref");
    EXPECT_EQ(wholeNumberProblem(label, parseWholeNumber(QStringLiteral("12b"))),
              QStringLiteral("Pre-Digitization Ref must be a whole number."));
    EXPECT_EQ(wholeNumberProblem(label, parseWholeNumber(QStringLiteral("1234567890123456"))),
              QStringLiteral("Pre-Digitization Ref may have at most 15 digits."));
    EXPECT_EQ(wholeNumberProblem(label, parseWholeNumber(QStringLiteral("12"))), std::nullopt);
}

TEST(FormChecks, TextsWithinTheirLengthAndFreeOfControlCharacters)
{
    const QString control = QStringLiteral("Remarks contains a control character; remove it to save.");
    // Tab, newline and carriage return are allowed. NUL, bell, escape and unit separator are
    // rejected. With a limit of 40, 40 characters pass and 41 fail.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("tab\there, lines\nand\r\nreturns"), std::nullopt},
        {QStringLiteral("नमस्ते 🙏 €"), std::nullopt},
        {QString(40, QLatin1Char('x')), std::nullopt},
        {QString(41, QLatin1Char('x')), QStringLiteral("Remarks is too long: at most 40 characters.")},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("in"), control},
        {QStringLiteral("bell\a"), control},
        {QStringLiteral("esc\x1b"), control},
        {QStringLiteral("unit\x1f"), control},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(textProblem(QStringLiteral("Remarks"), text, 40).value_or("none"), expected.value_or("none"))
            << text.toStdString();
    // The limit is written with grouping, so 32767 appears as 32,767.
    EXPECT_EQ(textProblem(QStringLiteral("Description"), QString(32768, QLatin1Char('x')), 32767),
              QStringLiteral("Description is too long: at most 32,767 characters."));
}

TEST(FormChecks, LimitNeverCutsAStoredText)
{
    // On an empty field, limitLength sets maxLength, so text typed or set later is cut to the
    // limit.
    QLineEdit fresh;
    limitLength(&fresh, 5);
    EXPECT_EQ(fresh.maxLength(), 5);
    fresh.setText(QStringLiteral("1234567"));
    EXPECT_EQ(fresh.text(), QStringLiteral("12345"));

    // A field that already holds longer text keeps it whole, and textProblem for that field
    // reports nothing, so loading a stored record neither cuts nor flags it.
    QLineEdit stored(QStringLiteral("a stored name longer than the limit"));
    limitLength(&stored, 5);
    EXPECT_EQ(stored.text(), QStringLiteral("a stored name longer than the limit"));
    EXPECT_EQ(textProblem(QStringLiteral("Name"), &stored), std::nullopt);
}
