#pragma once

#include "platform/Failure.h"
#include "platform/ItemIdentity.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

// The system calls behind moving and copying the user's files. Nothing here ever replaces an
// existing item. Failures throw SystemError with a sentence naming the file.

// The item's own attributes (a final symbolic link is not followed); none when they can't be read,
// with errno telling why.
std::optional<struct stat> itemAttributes(const QString& path);

// The identity of the item itself (a final symbolic link is not followed); none when it can't be
// read, with errno telling why.
std::optional<ItemIdentity> itemIdentity(const QString& path);

// The attributes of what the path leads to, symbolic links followed; none when they can't be read.
std::optional<struct stat> targetAttributes(const QString& path);
// Whether the path leads to a folder (through symbolic links).
bool isFolder(const QString& path);
// The folder with every symbolic link on its way resolved, so that a link to a folder compares
// equal to the folder; its clean form when it can't be resolved (its drive is gone, say).
QString resolvedFolder(const QString& folder);
// The regular file the path leads to, opened for reading (for pictures and previews); none for
// anything else. A pipe in a file's place never blocks the caller.
std::unique_ptr<QFile> openRegularFile(const QString& path);
// The contents of the regular file at `path` (a final link is not followed) when it holds at most
// `cap` bytes. Throws SystemError for anything else: a pipe is never waited on, a device never
// read without end.
QByteArray readRegularFile(const QString& path, qint64 cap);

// Writes every byte, however many writes it takes; false with errno set when one fails.
bool writeAll(int descriptor, const QByteArray& bytes);
// Replaces the file at `path` whole, so that it holds either its old contents or all of the new
// ones: they are written to "<path>.saving" (one a killed run left there is removed first), synced,
// and that file then takes the name in one step, keeping the old file's permissions. A symbolic
// link at `path` is replaced, never written through. Throws SystemError; the old file then stays.
void replaceFile(const QString& path, const QByteArray& contents);
// Appends `line`, which ends in a line feed, to the regular file at `path` (made when missing) and
// syncs it. A final symbolic link is not followed and a pipe never waited on: anything but a
// regular file is refused. A line that an earlier write left unfinished (a full disk) is ended
// first, so the new one stands on its own. Throws SystemError.
void appendLine(const QString& path, const QByteArray& line);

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
// Swaps the items at `a` and `b`, both on one file system, in one step: at no moment is either
// name without an item. Returns 0, or the errno: EINVAL or ENOTSUP where the file system can't.
int exchangeItems(const QString& a, const QString& b);

// Creates the folder and any missing parents; an existing folder (or link to one) is no error.
// Throws DriveNotMounted, before anything is made, when a folder on the way is one where a drive
// belongs but none is mounted (Mounts::missingDrive).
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
// folders holding it); throws when something had to stay, PartlyRemoved when some of it went.
void removeCopiedOriginal(const QString& original, const QString& copy);

// Receives each chunk of a regular file's contents as the copy reads it.
using ChunkReader = std::function<void(const char* data, size_t size)>;
// Receives the descriptor of the copy's new file or folder the moment it exists (not for a link),
// for the caller to take a lock of its own on it.
using CreationReader = std::function<void(int descriptor)>;

// Copies `source` to `target`, which must not exist: a regular file, a symbolic link as a link, or a
// folder with everything in it, never following links. Keeps mode, times and extended attributes.
// Every file is synced and its cached pages dropped, and every folder synced, so that reading the
// copy afterwards reads what is on the device. `onChunk` sees the contents of a regular file source.
// Any other kind of item (named pipe, socket, device) throws UnsupportedItem before it is opened.
// With `expected`, the source as opened must be that item, or ItemReplaced is thrown. Without
// `durable`, a regular file is left for the caller to sync (many at once, with syncfs) before the
// copy is read back.
void copyItem(const QString& source, const QString& target, const ChunkReader& onChunk = {},
    const CreationReader& onCreated = {}, const std::optional<ItemIdentity>& expected = {},
    bool durable = true);

// Whether a file name is exactly one the program gives its partial copies:
// "." + an upper-case UUID + ".varnholt-partial".
bool isPartialCopyName(QByteArrayView name);
// Removes the partial copy at `path` when nobody is writing it: a writer holds an flock on it for
// as long as it exists, so one whose lock can be taken was left by a process that died. Anything
// else (another name, a lock held, an item that changed meanwhile) is left alone, and links are
// never followed. True when it was removed.
bool removeStalePartial(const QString& path);

// Folders were to be made below the folder of a drive that is not mounted there.
class DriveNotMounted : public SystemError
{
public:
    explicit DriveNotMounted(const QString& driveName);
    const QString& driveName() const { return m_driveName; }
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<DriveNotMounted>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QString m_driveName;
};

// removeCopiedOriginal stopped after it had removed part of a folder: the item has moved, and what
// is left of the original is what the copy lacks or what couldn't be removed.
class PartlyRemoved : public SystemError
{
public:
    explicit PartlyRemoved(const SystemError& error);
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<PartlyRemoved>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};

// The item under a path is not the one the caller looked at: another item has taken its name.
class ItemReplaced : public SystemError
{
public:
    explicit ItemReplaced(const QString& path);
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<ItemReplaced>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};

// An item that is neither a regular file, a folder nor a symbolic link, met by copyItem.
class UnsupportedItem : public SystemError
{
public:
    explicit UnsupportedItem(const QString& path);
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<UnsupportedItem>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};
