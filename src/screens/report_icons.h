#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The reports screen's icons, drawn in white: sort by alphabet, numbered list, calendar, open
// book, trend up, trend down, person, map, tree, filter list, bar chart (in the order of the
// buttons).
QIcon reportIcon(int index);

// The mode banner's icons: a padlock (Actual) and a laboratory flask (Sample), in `color`.
QPixmap padlockIcon(const QColor& color);
QPixmap flaskIcon(const QColor& color);
