#pragma once

#include <QColor>

class QApplication;
class QWidget;

// The purple theme every screen takes its colours from.
namespace theme {
inline const QColor primary{0x7B, 0x1F, 0xA2};        // app bars, table headers, menu buttons
inline const QColor deepPurple{0x6A, 0x1B, 0x9A};     // "Add Head", "Save", balance ≥ 0
inline const QColor incomeGreen{0x38, 0x8E, 0x3C};    // income amounts, home success snacks
inline const QColor expenseRed{0xD3, 0x2F, 0x2F};     // expense amounts, error snacks
inline const QColor successGreen{0x4C, 0xAF, 0x50};   // success snacks of the other screens
inline const QColor snackStandard{0x32, 0x32, 0x32};  // the toolkit's standard snack colour
inline const QColor focusRing{0xFF, 0xB3, 0x00};      // the ring round a focused button
inline const QColor blue{0x19, 0x76, 0xD2};           // edit actions, informative icons
inline const QColor orange{0xF5, 0x7C, 0x00};         // warnings, actions that replace data
inline const QColor grey{0x75, 0x75, 0x75};           // captions, the search fields' icons

void apply(QApplication& app);

// "background: <colour>; color: white" for a filled button, with the focus ring.
QString filledButtonStyle(const QColor& background, const QColor& foreground = Qt::white);
} // namespace theme
