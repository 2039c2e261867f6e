#pragma once

#include <QString>

#include <functional>
#include <sys/stat.h>

// Visits every item below `folder`, not the folder itself: each folder before what it holds, the
// entries of a folder in the order the file system lists them. Links are never followed.
// `visit` gets the item's path relative to `folder` and its own attributes, and answers whether to
// go into it (asked of folders only). A folder or item that can't be read throws SystemError, or
// is passed over when `skipUnreadable`. Blocking.
using FolderVisitor = std::function<bool(const QString& relative, const struct stat& attributes)>;
void walkFolder(const QString& folder, const FolderVisitor& visit, bool skipUnreadable = false);
