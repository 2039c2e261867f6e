#pragma once

#include "model/FileItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace SourceScanner {

// Larger files are never compared: reading them would hold up the deck for too long.
inline constexpr qint64 largestComparedSize = qint64(1) << 30;

// Marks each card whose name is a copy-name ("x (2).pdf", "x copy.pdf", "x copy 3.pdf", "x-1.pdf")
// of a file in the same list with identical contents: `duplicateOf` becomes the original's path.
// Without `compareContents` only verdicts already known are used; the result then tells whether
// a pass with `compareContents` would have files to compare. Verdicts are kept for the life of
// the process, keyed on both files' paths, modification times, sizes and inodes, so an edited
// file is compared again. Safe on any thread.
bool markDuplicates(QList<FileItem>& items, bool compareContents);

// Whether `copy` still holds the same bytes as `original`, both regular files: read now unless an
// earlier verdict holds for both files as they are. Blocks: call it off the main thread.
bool isStillCopyOf(const QString& copy, const QString& original);

// The name of the file that `name` is a copy of, or none when it is no copy-name.
std::optional<QString> duplicateBaseName(const QString& name);

// The content modification time in seconds since 2001-01-01 00:00 UTC; 0 when unreadable.
double modificationTime(const QString& path);

} // namespace SourceScanner
