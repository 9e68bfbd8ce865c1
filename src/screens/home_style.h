#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Colours and small drawing helpers shared by the home screen's pieces.
namespace home_style {
inline const QColor incomeText{0x2E, 0x7D, 0x32};   // "Income" badge text
inline const QColor incomeBadge{0xC8, 0xE6, 0xC9};  // "Income" badge fill
inline const QColor expenseText{0xC6, 0x28, 0x28};  // "Expense" badge text
inline const QColor expenseBadge{0xFF, 0xCD, 0xD2}; // "Expense" badge fill
inline const QColor evenRow{0xFA, 0xFA, 0xFA};
inline const QColor balanceStrip{0xF3, 0xE5, 0xF5};
inline const QColor balanceRule{0xCE, 0x93, 0xD8};
inline const QColor teal{0x00, 0x96, 0x88};
inline const QColor orange{0xFF, 0x98, 0x00};

// Icons drawn with a few strokes, so the program needs neither an icon theme nor an emoji font.
enum class Icon { Calendar, Add, People, PersonAdd, Save, Refresh, Search };
QIcon icon(Icon kind, const QColor& color, int size = 18);

} // namespace home_style
