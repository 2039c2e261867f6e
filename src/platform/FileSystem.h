#pragma once

#include "platform/Failure.h"

#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>

// The system calls behind moving and copying the user's files. Nothing here ever replaces an
// existing item. Failures throw SystemError with a sentence naming the file.

// The item's own attributes (a final symbolic link is not followed); none when they can't be read,
// with errno telling why.
std::optional<struct stat> itemAttributes(const QString& path);

// Whether the two attributes belong to one item, whatever paths led to them.
inline bool isSameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder at `path`, or the nearest ancestor of it that exists, is the item `folder`
// or lies somewhere inside it. Symbolic links on the way are followed.
bool liesWithin(const QString& path, const struct stat& folder);

// Gives `from` the name `to` on one file system without ever replacing an item at `to`.
// Returns 0, or the errno: EEXIST when something is at `to`, EXDEV across file systems.
int renameWithoutReplacing(const QString& from, const QString& to);
// The same for file systems that refuse RENAME_NOREPLACE: a hard link then an unlink for files
// and links, an exclusive empty placeholder folder for folders.
int renameByLinking(const QString& from, const QString& to);

// Creates the folder and any missing parents; an existing folder (or link to one) is no error.
void createFolders(const QString& path);
// Makes the names created or removed in the folder durable.
void syncFolder(const QString& path);
// Removes an item; a folder with everything in it. Links are removed, never followed.
// `ownCopy`: the item is a copy this program made, so read-only folders in it are made writable
// first rather than left behind.
void removeItem(const QString& path, bool ownCopy = false);
// The names in a folder (hidden ones included) in listing order; throws SystemError.
QList<QByteArray> folderEntryNames(const QByteArray& path);
// Removes an original after its verified copy was made, leaving whatever is not in the copy (and the
// folders holding it); throws when something had to stay.
void removeCopiedOriginal(const QString& original, const QString& copy);

// Receives each chunk of a regular file's contents as the copy reads it.
using ChunkReader = std::function<void(const char* data, size_t size)>;

// Copies `source` to `target`, which must not exist: a regular file, a symbolic link as a link, or a
// folder with everything in it, never following links. Keeps mode, times and extended attributes.
// Every file is synced and its cached pages dropped, and every folder synced, so that reading the
// copy afterwards reads what is on the device. `onChunk` sees the contents of a regular file source.
// Any other kind of item (named pipe, socket, device) throws UnsupportedItem before it is opened.
void copyItem(const QString& source, const QString& target, const ChunkReader& onChunk = {});

// An item that is neither a regular file, a folder nor a symbolic link, met by copyItem.
class UnsupportedItem : public SystemError
{
public:
    explicit UnsupportedItem(const QString& path);
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<UnsupportedItem>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};
