#pragma once

#include <QString>

class QRegularExpression;

// Our temporary files (a copy of the books before it is checked, a workbook before it is renamed
// over its target) are locked while they are written. A crash leaves them unlocked, which tells
// a leftover from a file another run of the program is still writing.
class TemporaryFileLock {
public:
    // Locks `path` (which must exist) for as long as this object lives.
    explicit TemporaryFileLock(const QString& path);
    ~TemporaryFileLock();
    TemporaryFileLock(const TemporaryFileLock&) = delete;
    TemporaryFileLock& operator=(const TemporaryFileLock&) = delete;

private:
    int m_fd = -1;
};

// Removes the files in `folder` whose names match `pattern` and that no running writer holds.
// A "-journal" file goes with the file it belongs to. Returns how many were removed; never throws.
int removeAbandonedFiles(const QString& folder, const QRegularExpression& pattern);
