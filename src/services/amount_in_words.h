#pragma once

#include <QString>

// The amount of a receipt in words, as a cheque writes it: "Rupees One Lakh Fifty Thousand and
// Fifty Paise Only". The words come from ICU's spellout rules: Indian grouping gives lakh and
// crore (en-IN), any other the international words (en-US). Rounded to the minor unit; the sign
// is left out (a receipt is never made for a negative amount). Throws std::runtime_error when
// ICU cannot spell the amount (not a finite number, or beyond a hundred trillion).
QString amountInWords(double amount, bool indianGrouping, const QString& majorUnit,
                      const QString& minorUnit);
