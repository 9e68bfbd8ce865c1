// The amount of a receipt in words, from ICU's spellout rules.
#include "services/amount_in_words.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// One amount with the words expected under the Indian grouping, with rupee and paise names, and
// under the international grouping, with dollar and cent names; the same number gives lakh and
// crore in one and million and billion in the other.
struct Case {
    double amount;
    const char* indian;
    const char* international;
};

// The cases cover a fraction alone, where the major unit's name drops out; whole amounts; both
// units joined by "and"; the largest amount here, just under a trillion; rounding that carries
// into the whole unit (20.999 becomes 21.00, so no fraction is spoken); and zero.
const Case kCases[] = {
    {0.50, "Fifty Paise Only", "Fifty Cents Only"},
    {1, "Rupees One Only", "Dollars One Only"},
    {15, "Rupees Fifteen Only", "Dollars Fifteen Only"},
    {101, "Rupees One Hundred One Only", "Dollars One Hundred One Only"},
    {1000, "Rupees One Thousand Only", "Dollars One Thousand Only"},
    {150000, "Rupees One Lakh Fifty Thousand Only", "Dollars One Hundred Fifty Thousand Only"},
    {150000.50, "Rupees One Lakh Fifty Thousand and Fifty Paise Only",
     "Dollars One Hundred Fifty Thousand and Fifty Cents Only"},
    {123456789.05,
     "Rupees Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine and Five "
     "Paise Only",
     "Dollars One Hundred Twenty Three Million Four Hundred Fifty Six Thousand Seven Hundred "
     "Eighty "
     "Nine and Five Cents Only"},
    {999999999999.99,
     "Rupees Ninety Nine Thousand Nine Hundred Ninety Nine Crore Ninety Nine Lakh Ninety Nine "
     "Thousand Nine Hundred Ninety Nine and Ninety Nine Paise Only",
     "Dollars Nine Hundred Ninety Nine Billion Nine Hundred Ninety Nine Million Nine Hundred "
     "Ninety Nine Thousand Nine Hundred Ninety Nine and Ninety Nine Cents Only"},
    // Rounded to the paisa, as the figure beside it is.
    {20.999, "Rupees Twenty One Only", "Dollars Twenty One Only"},
    {0, "Rupees Zero Only", "Dollars Zero Only"},
};

// The bool chooses the grouping: true gives lakh and crore, false gives thousand, million and
// billion, each with its own unit names.
TEST(AmountInWords, SpellsEachAmountInBothGroupings)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(amountInWords(c.amount, true, "Rupees", "Paise"), QString::fromUtf8(c.indian));
        EXPECT_EQ(amountInWords(c.amount, false, "Dollars", "Cents"),
                  QString::fromUtf8(c.international));
    }
}

// With both unit names empty only the numbers and "and" remain; the fraction .5 is spoken as
// fifty, its value in hundredths.
TEST(AmountInWords, LeavesOutAnEmptyUnitName)
{
    EXPECT_EQ(amountInWords(12.5, true, "", ""), "Twelve and Fifty Only");
}

// Infinity, NaN and 1e15 throw std::runtime_error instead of returning text; 1e15 lies past the
// largest amount the cases spell.
TEST(AmountInWords, RefusesWhatCannotBeSpelled)
{
    EXPECT_THROW(amountInWords(std::numeric_limits<double>::infinity(), true, "Rupees", "Paise"),
                 std::runtime_error);
    EXPECT_THROW(amountInWords(std::numeric_limits<double>::quiet_NaN(), true, "Rupees", "Paise"),
                 std::runtime_error);
    EXPECT_THROW(amountInWords(1e15, false, "Dollars", "Cents"), std::runtime_error);
}

} // namespace
