// The Qt Core, QCoro and standard headers most of our sources include, compiled once per library
// instead of once per source file (see quenvale_precompile). Nothing of ours belongs here: a change
// to it would rebuild everything.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
