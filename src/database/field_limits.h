#pragma once

#include <QStringView>
#include <cmath>

// What the books accept at the door (forms and imports alike), so that everything stored can be
// shown, printed, exported to a workbook and read back unchanged.
namespace FieldLimits {

// A workbook cell holds at most this many characters.
inline constexpr int kMaxText = 32767;
// Names of donors, heads, regions, relations and the organisation.
inline constexpr int kMaxName = 200;
// Phone numbers, PAN-like identifiers and other short texts.
inline constexpr int kMaxShortText = 100;
// Region codes and other codes typed as text.
inline constexpr int kMaxTextCode = 20;
// A cheque's or a bank transfer's reference number.
inline constexpr int kMaxReference = 40;
// Whole-number codes and references: 15 digits survive a double and a spreadsheet exactly.
inline constexpr int kMaxCodeDigits = 15;
inline constexpr long long kMaxCode = 999'999'999'999'999LL;
// Amounts are finite and at most this large in size.
inline constexpr double kMaxAmount = 1e13;

inline bool isAmountInRange(double amount)
{
    return std::isfinite(amount) && std::fabs(amount) <= kMaxAmount;
}

// C0 control characters other than tab, line feed and carriage return: a workbook cannot carry them.
inline bool isForbiddenControl(char16_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// How many characters a text takes in a workbook cell: as many as it has, and six more for every
// literal "_xHHHH_" in it, which the workbook must write escaped as "_x005F_xHHHH_".
inline qsizetype workbookLength(QStringView text)
{
    qsizetype length = text.size();
    for (qsizetype i = 0; i + 7 <= text.size(); ++i) {
        if (text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
            continue;
        bool hex = true;
        for (qsizetype k = i + 2; k < i + 6; ++k)
            hex = hex && QStringView(u"0123456789abcdefABCDEF").contains(text[k]);
        if (hex)
            length += 6;
    }
    return length;
}

inline bool hasForbiddenControls(QStringView text)
{
    for (QChar c : text)
        if (isForbiddenControl(c.unicode()))
            return true;
    return false;
}

} // namespace FieldLimits
