#pragma once

#include <QString>

#include <optional>

// The bytes this process may still write on the disk holding `path` (a file or a folder), or
// nothing when it cannot be told.
std::optional<qint64> freeBytes(const QString& path);

// Whether a write on that disk failed because it is full: less than a mebibyte is left.
bool diskLooksFull(const QString& path);

// Whether two paths lie on the same disk (file system); false when either cannot be reached.
bool onSameDisk(const QString& a, const QString& b);
