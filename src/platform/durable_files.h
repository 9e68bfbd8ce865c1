#pragma once

#include <QString>

// Files we write (workbooks, reports, copies of the books) are finished under a temporary name
// beside their target and then renamed over it. A rename alone is not enough after a power cut:
// the new name can reach the disk before the new file's data, leaving an empty file in place of
// the last good one. These push both to the disk in the right order.

// Flushes the file's data to the disk. Throws std::runtime_error naming the file.
void syncFile(const QString& path);

// Flushes a folder's entries (new names, renames, removals) to the disk. Throws
// std::runtime_error naming the folder.
void syncFolder(const QString& folder);

// Replaces `target` by `written`, a finished file in the same folder: syncs `written`, renames it
// over `target` and syncs the folder, so that after a crash `target` holds either its old content
// or the whole new one. Throws std::runtime_error naming the target; `written` is left to the
// caller then.
void replaceFileDurably(const QString& written, const QString& target);

// Writes `bytes` to `target` as replaceFileDurably() does (a short file made whole in memory: a
// CSV list). Throws std::runtime_error naming the target; nothing is left behind then.
void writeFileDurably(const QString& target, const QByteArray& bytes);
