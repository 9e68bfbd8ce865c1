#pragma once

#include <QIcon>

// The reports screen's icons, drawn in white: sort by alphabet, numbered list, calendar, open
// book, trend up, trend down, person, map, tree, filter list (in the order of the buttons).
QIcon reportIcon(int index);
