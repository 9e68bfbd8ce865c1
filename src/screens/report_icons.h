#pragma once

#include "services/report_definitions.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

// A report tile's icon, drawn in white.
QIcon reportIcon(ReportIcon icon);

// The mode banner's icons: a padlock (Actual) and a laboratory flask (Sample), in `color`.
QPixmap padlockIcon(const QColor& color);
QPixmap flaskIcon(const QColor& color);
