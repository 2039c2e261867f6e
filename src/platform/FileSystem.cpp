/*
 * Copies, removes, renames and saves files and folders with Linux system calls on raw path bytes.
 * Copying and removing open the parent folder first, then go down by descriptor and entry name
 * without following links below it. In those operations a failed call is thrown as an exception
 * carrying errno; the rename and exchange functions return an errno value instead, and the
 * attribute queries an empty result. Removing a moved original takes only what the copy also
 * holds. Saving writes a temporary beside the file, syncs it and renames it over the old one.
 */
#include "platform/FileSystem.h"

#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

// Size of the one buffer each regular file is copied through, and so the largest piece a chunk
// callback gets: a 10 MiB file takes at least three reads.
constexpr size_t chunkSize = 4 * 1024 * 1024;

QByteArray encoded(const QString& path)
{
    return nativePath(path);
}

// A name as the user reads it in a message.
QString shown(const QByteArray& name)
{
    return displayText(pathFromNative(name));
}

// A trailing slash makes the kernel follow a final link, so "link/" would name the folder behind
// the link instead of the link. The root keeps its only slash.
QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// "/a/b/" gives "b", and a name without a slash is returned whole. The root has no last part and
// gives an empty name.
QByteArray baseName(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlashes(path);
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be handed
// to open().
QByteArray parentOf(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : trimmed.left(slash);
}

// `action` is a lower-case phrase with %1 where the item's name goes, such as "copy %1". Only the
// last part of the path is shown.
[[noreturn]] void fail(const char* action, const QByteArray& path, int error)
{
    throw SystemError::fromErrno(QString::fromLatin1(action).arg(shown(baseName(path))), error);
}

// The program's own files are opened without following a final link: O_NOFOLLOW then fails with
// ELOOP, which is said as what it is rather than as a loop of links.
[[noreturn]] void failToOpen(const char* action, const QByteArray& path, int error)
{
    if (error != ELOOP)
        fail(action, path, error);
    throw SystemError(QStringLiteral("Couldn't %1: it is a symbolic link.")
                          .arg(QString::fromLatin1(action).arg(shown(baseName(path)))),
        error);
}

// No system call failed here, so there is no errno to pass on, only the sentence.
[[noreturn]] void failNotRegular(const char* action, const QByteArray& path)
{
    throw SystemError(QStringLiteral("Couldn't %1: it isn't a regular file.")
                          .arg(QString::fromLatin1(action).arg(shown(baseName(path)))));
}

// Attributes the target can't hold (modes on FAT, attribute namespaces it lacks) are dropped;
// a failing or full device still stops the copy.
void keepUnlessDeviceFails(int result, const QByteArray& path)
{
    // Reads errno as the call left it, so the call belongs directly in the argument, with nothing
    // run in between.
    if (result != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
        fail("copy %1", path, errno);
}

// Owns one file descriptor and closes it on every way out of a scope, including the exceptions
// thrown by fail(). A negative value means nothing is owned, so the result of a failed open can be
// wrapped at once and tested with isValid().
class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // The source is left at -1; otherwise both objects would close the same number.
    Descriptor(Descriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1))
    { }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    operator int() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }
    // Gives up ownership without closing: from here on the receiver has to close it.
    int release() { return std::exchange(m_descriptor, -1); }
    int close()
    {
        // For callers that need the result, since a write error may show only at close. The number
        // is forgotten even on failure: Linux has released it by then, and a second close could
        // hit a descriptor opened since.
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};

Descriptor openFolder(int parent, const QByteArray& name, const QByteArray& path, const char* action)
{
    // Looked up relative to an open parent, so renaming a folder higher up can't redirect it.
    // O_NOFOLLOW makes the open fail if a link stands in the folder's place.
    Descriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        fail(action, path, errno);
    return folder;
}

QList<QByteArray> entryNames(int folder, const QByteArray& path)
{
    // closedir() also closes the descriptor under it, so the listing gets a duplicate and the
    // caller's stays open. The two share one read position, which is why the stream is rewound
    // before reading.
    const int listing = ::dup(folder);
    if (listing < 0)
        fail("list the folder %1", path, errno);
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listing), ::closedir);
    if (!directory) {
        // close() may overwrite errno, so the reason is saved first.
        const int error = errno;
        ::close(listing);
        fail("list the folder %1", path, error);
    }
    ::rewinddir(directory.get());
    // The whole list is gathered before it is returned, so callers can remove entries while they
    // go through it.
    QList<QByteArray> names;
    for (;;) {
        // readdir() returns null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart after the loop.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (errno != 0)
        fail("list the folder %1", path, errno);
    return names;
}

// write() may take less than it was given: if 1 MiB of 4 MiB is accepted, the loop goes on with
// the remaining 3 MiB. An interrupted call is simply repeated.
void writeAll(int descriptor, const char* data, size_t size, const QByteArray& path)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("copy %1", path, errno);
        }
        data += written;
        size -= size_t(written);
    }
}

// Reads the list of names or the value of one extended attribute, growing the buffer when the
// attribute grows between the two calls. None when the attribute went away meanwhile.
template<typename Read> std::optional<QByteArray> readAttributeBytes(Read read, const QByteArray& path)
{
    for (;;) {
        // A call with size 0 only asks for the length. If the value then grows from 10 to 14
        // bytes, the second call fails with ERANGE and the loop asks again; if it shrinks, the
        // result is cut to what was read.
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA || errno == ENOTSUP)
                return std::nullopt;
            fail("copy %1", path, errno);
        }
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t length = read(bytes.data(), size_t(bytes.size()));
        if (length >= 0)
            return bytes.left(length);
        if (errno == ENODATA)
            return std::nullopt;
        if (errno != ERANGE)
            fail("copy %1", path, errno);
    }
}

void copyExtendedAttributes(int from, int to, const QByteArray& path)
{
    const auto names = readAttributeBytes(
        [&](char* buffer, size_t size) { return ::flistxattr(from, buffer, size); }, path);
    if (!names)
        return;
    // The list ends each name with a null byte, so "user.a\0user.b\0" splits into two names and an
    // empty last piece, which is skipped.
    for (const QByteArray& name : names->split('\0')) {
        if (name.isEmpty())
            continue;
        const auto value = readAttributeBytes(
            [&](char* buffer, size_t size) { return ::fgetxattr(from, name.constData(), buffer, size); },
            path);
        if (value)
            keepUnlessDeviceFails(
                ::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0), path);
    }
}

// Extended attributes, mode, then times (anything written later would touch the times again).
void copyMetadata(int from, int to, const struct stat& info, const QByteArray& path)
{
    // Attributes go before the mode: writing user attributes needs write permission on the item,
    // which a copied mode such as 0444 would take away from an ordinary user.
    copyExtendedAttributes(from, to, path);
    // The mask keeps the permission, set-id and sticky bits and drops the file type, which is also
    // stored in st_mode.
    keepUnlessDeviceFails(::fchmod(to, info.st_mode & 07777), path);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    keepUnlessDeviceFails(::futimens(to, times), path);
}

// What the copy tells its caller about the item it copies at the top: each chunk of a regular
// file's contents, and the descriptor of the new item as soon as it exists.
struct CopyReport
{
    ChunkReader onChunk;
    CreationReader onCreated;
    std::optional<ItemIdentity> expected; // the item the copy must be made of
    bool durable = true; // a regular file is synced before the copy returns
};

// The item `name` of `folder` (or, with an empty name, the open descriptor `folder`) must be the
// one the copy was asked for.
void requireExpected(const CopyReport& report, int folder, const QByteArray& name, const QByteArray& path)
{
    if (!report.expected)
        return;
    // An empty name with AT_EMPTY_PATH asks about the open descriptor itself, so the item compared
    // is the very one that will be read, whatever its name leads to by now.
    ItemIdentity identity;
    if (!readIdentity(folder, name.constData(), identity, name.isEmpty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW))
        fail("copy %1", path, errno);
    if (identity != *report.expected)
        throw ItemReplaced(pathFromNative(path));
}

// Declared ahead because copyFolder() and copyEntry() call each other.
void copyEntry(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName,
    const QByteArray& path, const CopyReport& report);

void copyRegularFile(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName,
    const QByteArray& path, const CopyReport& report)
{
    const ChunkReader& onChunk = report.onChunk;
    // Non-blocking, so that a pipe put in the file's place can't hang the copy.
    Descriptor from(
        ::openat(fromFolder, fromName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.isValid())
        fail("copy %1", path, errno);
    struct stat info
    {
    };
    if (::fstat(from, &info) != 0)
        fail("copy %1", path, errno);
    // Comes before the type check, so that when an identity is expected, a pipe or folder swapped
    // in is reported as a replaced item and not as an unsupported one.
    requireExpected(report, from, {}, path);
    if (!S_ISREG(info.st_mode))
        throw UnsupportedItem(pathFromNative(path));

    // O_EXCL makes an existing target an error instead of overwriting it. Mode 0600 keeps the
    // contents private while they are written; copyMetadata() sets the real mode at the end.
    Descriptor to(
        ::openat(toFolder, toName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to.isValid())
        fail("copy %1", path, errno);
    // The file is still empty at this point. The descriptor stays owned by `to` and is closed
    // below, so the callback must not close it.
    if (report.onCreated)
        report.onCreated(to);
    ::posix_fadvise(from, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Reserving the space up front finds a full disk before anything is written.
    if (info.st_size > 0 && ::fallocate(to, 0, 0, info.st_size) != 0 && (errno == ENOSPC || errno == EDQUOT))
        fail("copy %1", path, errno);

    const std::unique_ptr<char[]> buffer(new char[chunkSize]);
    // Counts the bytes actually copied, which may differ from info.st_size if the source changes
    // during the copy.
    off_t offset = 0;
    for (;;) {
        const ssize_t length = ::read(from, buffer.get(), chunkSize);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            fail("copy %1", path, errno);
        }
        if (length == 0)
            break;
        // The callback sees the bytes as read from the source, before they are written, so it
        // tells nothing about what reached the target.
        if (onChunk)
            onChunk(buffer.get(), size_t(length));
        writeAll(to, buffer.get(), size_t(length), path);
        // Writing back as we go leaves the final sync little to wait for.
        ::sync_file_range(to, offset, length, SYNC_FILE_RANGE_WRITE);
        offset += length;
    }
    // The reservation gave the target its full expected size. If 100 bytes were reserved but the
    // source shrank to 60, the file would end in 40 zero bytes without this cut.
    if (offset != info.st_size && ::ftruncate(to, offset) != 0)
        fail("copy %1", path, errno);

    // Uses the attributes taken before the first read, so the copied access time is not the one
    // this copy caused. Running before the sync lets the sync cover the metadata too.
    copyMetadata(from, to, info, path);
    if (report.durable && ::fsync(to) != 0)
        fail("copy %1", path, errno);
    // Dropping the cached pages makes a later read come from the device, not from memory.
    ::posix_fadvise(to, 0, 0, POSIX_FADV_DONTNEED);
    // Closed by hand because the destructor would drop the result, and a failed close counts as a
    // failed copy.
    if (to.close() != 0)
        fail("copy %1", path, errno);
}

void copySymbolicLink(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName,
    const struct stat& info, const QByteArray& path)
{
    // readlinkat() cuts long text silently, so a full buffer counts as possibly cut. With a size
    // of 10 the buffer holds 256 bytes: a length of 255 is complete, while 256 doubles it to 512
    // and reads again.
    QByteArray text(qMax<qsizetype>(info.st_size, 255) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t length
            = ::readlinkat(fromFolder, fromName.constData(), text.data(), size_t(text.size()));
        if (length < 0)
            fail("copy %1", path, errno);
        if (length < text.size()) {
            text.truncate(length);
            break;
        }
        text.resize(text.size() * 2);
    }
    // The text is copied unchanged, so a relative link is resolved from its new folder afterwards.
    if (::symlinkat(text.constData(), toFolder, toName.constData()) != 0)
        fail("copy %1", path, errno);
    // Without AT_SYMLINK_NOFOLLOW the times would be set on the item the link points to.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    keepUnlessDeviceFails(::utimensat(toFolder, toName.constData(), times, AT_SYMLINK_NOFOLLOW), path);
}

void copyFolder(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName,
    const QByteArray& path, const CopyReport& report)
{
    const Descriptor from = openFolder(fromFolder, fromName, path, "copy %1");
    struct stat info
    {
    };
    if (::fstat(from, &info) != 0)
        fail("copy %1", path, errno);
    requireExpected(report, from, {}, path);
    // The folder must stay writable while it is filled; a source mode such as 0555 would refuse
    // new entries, so it is applied only afterwards.
    if (::mkdirat(toFolder, toName.constData(), 0700) != 0)
        fail("copy %1", path, errno);
    const Descriptor to = openFolder(toFolder, toName, path, "copy %1");
    if (report.onCreated)
        report.onCreated(to);
    // Entries inside get an empty report: no chunk or creation callbacks and no identity check,
    // and each regular file is synced because `durable` defaults to true.
    for (const QByteArray& name : entryNames(from, path))
        copyEntry(from, name, to, name, path + '/' + name, {});
    // Must follow the loop, because each entry added to the folder changes its modification time.
    copyMetadata(from, to, info, path);
    // EINVAL means the file system can't sync a folder, which is no reason to fail the copy.
    if (::fsync(to) != 0 && errno != EINVAL)
        fail("copy %1", path, errno);
}

// Looks at the item without following a link and hands it to the copier for its type. Pipes,
// sockets and devices are refused with UnsupportedItem.
void copyEntry(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName,
    const QByteArray& path, const CopyReport& report)
{
    struct stat info
    {
    };
    if (::fstatat(fromFolder, fromName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        fail("copy %1", path, errno);
    // Files and folders are checked again once open, which is what the copy then reads.
    requireExpected(report, fromFolder, fromName, path);
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        return copyRegularFile(fromFolder, fromName, toFolder, toName, path, report);
    case S_IFLNK:
        return copySymbolicLink(fromFolder, fromName, toFolder, toName, info, path);
    case S_IFDIR:
        // Chunks are reported only for a file at the top, so that callback is dropped here.
        // `durable` is not passed on either, so a folder is always synced.
        return copyFolder(fromFolder, fromName, toFolder, toName, path, {{}, report.onCreated, report.expected});
    default:
        throw UnsupportedItem(pathFromNative(path));
    }
}

// Tries a plain unlink first and treats the item as a folder only when Linux answers EISDIR. A
// link to a folder is thus removed as a link, and what it points to is left alone.
void removeEntry(int folder, const QByteArray& name, const QByteArray& path, bool ownCopy)
{
    if (::unlinkat(folder, name.constData(), 0) == 0)
        return;
    if (errno != EISDIR)
        fail("remove %1", path, errno);
    {
        const Descriptor inner = openFolder(folder, name, path, "remove %1");
        struct stat info
        {
        };
        // A copied folder has its original's mode, and entries can't be removed from one such as
        // 0555; adding the owner's bits makes it 0755. Only folders of our own copy are changed
        // this way.
        if (ownCopy && ::fstat(inner, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmod(inner, info.st_mode | S_IRWXU);
        for (const QByteArray& entry : entryNames(inner, path))
            removeEntry(inner, entry, path + '/' + entry, ownCopy);
    }
    if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0)
        fail("remove %1", path, errno);
}

// Removes of an original what its verified copy holds. Whatever arrived in one of its folders after
// the copy was made is not in the copy, so it stays, and so does its folder: false then. Counts in
// `removed` what it took away.
bool removeCopiedEntry(int folder, const QByteArray& name, int copyFolder, const QByteArray& copyName,
    const QByteArray& path, int& removed)
{
    struct stat info
    {
    };
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        fail("remove %1", path, errno);
    // The recursive caller has already found an item of this name in the copy, so it can go. A
    // link is removed as itself.
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.constData(), 0) != 0)
            fail("remove %1", path, errno);
        ++removed;
        return true;
    }
    bool removedAll = true;
    {
        const Descriptor inner = openFolder(folder, name, path, "remove %1");
        const Descriptor copy = openFolder(copyFolder, copyName, path, "remove %1");
        for (const QByteArray& entry : entryNames(inner, path)) {
            struct stat copied
            {
            };
            // If the original holds a and b but the copy only a, then a is removed, b stays and
            // the result is false. The call stands before `&& removedAll` so that it still runs
            // after an earlier entry was kept.
            if (::fstatat(copy, entry.constData(), &copied, AT_SYMLINK_NOFOLLOW) == 0)
                removedAll = removeCopiedEntry(inner, entry, copy, entry, path + '/' + entry, removed) && removedAll;
            else
                removedAll = false;
        }
    }
    if (!removedAll)
        return false;
    // Something can still arrive between the listing and this call. The kernel then refuses to
    // remove the folder, which counts as kept and not as a failure.
    if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST)
            return false;
        fail("remove %1", path, errno);
    }
    ++removed;
    return true;
}

} // namespace

// Links are followed here, so the path of a link to a folder lists the folder behind it. Names
// come back as raw bytes, without "." and "..".
QList<QByteArray> folderEntryNames(const QByteArray& path)
{
    const Descriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        fail("list the folder %1", path, errno);
    return entryNames(folder, path);
}

// Goes through the original and its copy side by side. Both parents are opened before anything is
// removed, so a copy whose parent can't be opened leaves the original whole.
void removeCopiedOriginal(const QString& original, const QString& copy)
{
    const QByteArray item = withoutTrailingSlashes(encoded(original));
    const QByteArray copied = withoutTrailingSlashes(encoded(copy));
    const Descriptor parent(::open(parentOf(item).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        fail("remove %1", item, errno);
    const Descriptor copyParent(::open(parentOf(copied).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copyParent.isValid())
        fail("remove %1", item, errno);
    // Lives outside the try block because the handler needs the count even when the removal
    // stopped halfway.
    int removed = 0;
    try {
        if (!removeCopiedEntry(parent, baseName(item), copyParent, baseName(copied), item, removed))
            throw SystemError(QStringLiteral("Couldn't remove %1: new items arrived in it while it was moved, so "
                                             "they were kept there.")
                                  .arg(shown(baseName(item))),
                ENOTEMPTY);
    } catch (const SystemError& error) {
        // Tells the caller that the original is no longer whole. With nothing removed, the first
        // error goes on unchanged.
        if (removed > 0)
            throw PartlyRemoved(error);
        throw;
    }
}

PartlyRemoved::PartlyRemoved(const SystemError& error)
    : SystemError(error.message(), error.code())
{ }

ItemReplaced::ItemReplaced(const QString& path)
    : SystemError(QStringLiteral("Couldn't copy %1: another item has taken its place.")
                      .arg(shown(baseName(encoded(path)))))
{ }

UnsupportedItem::UnsupportedItem(const QString& path)
    : SystemError(
        QStringLiteral("Couldn't copy %1: it isn't a regular file.").arg(shown(baseName(encoded(path)))))
{ }

// Describes a link itself, so a dangling link still has attributes. Any failure gives an empty
// result, not only a missing item.
std::optional<struct stat> itemAttributes(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

std::optional<ItemIdentity> itemIdentity(const QString& path)
{
    ItemIdentity identity;
    if (!readIdentity(AT_FDCWD, encoded(path).constData(), identity))
        return std::nullopt;
    return identity;
}

// Follows links, unlike itemAttributes(): a dangling link gives an empty result.
std::optional<struct stat> targetAttributes(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A link to a folder counts as a folder; a missing or unreadable path does not.
bool isFolder(const QString& path)
{
    const auto info = targetAttributes(path);
    return info && S_ISDIR(info->st_mode);
}

QString resolvedFolder(const QString& folder)
{
    // With a null buffer realpath() allocates the result, which has to be freed here. It fails
    // when a part of the path doesn't exist, and the path is then only cleaned as text.
    char* real = ::realpath(nativePath(folder).constData(), nullptr);
    if (!real)
        return cleanPath(folder);
    const QString path = pathFromNative(real);
    ::free(real);
    return path;
}

std::unique_ptr<QFile> openRegularFile(const QString& path)
{
    // A final link is followed. O_NONBLOCK keeps the open from waiting for a writer when the path
    // is a pipe, which the type check then turns down.
    Descriptor descriptor(::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {
    };
    if (!descriptor.isValid() || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // Reads of a regular file never block anyway; the flag only kept a pipe from holding the open.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle makes the QFile close the descriptor, so it is released only after a
    // successful open; until then a failure leaves the closing to `descriptor`.
    if (!file->open(int(descriptor), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return nullptr;
    descriptor.release();
    return file;
}

bool liesWithin(const QString& path, const struct stat& folder)
{
    QByteArray existing = encoded(path);
    char* resolved = nullptr;
    // The path may not exist yet, so parts are cut off its end until realpath() succeeds:
    // "/a/b/new/x" becomes "/a/b" when only that exists. The two stops end the loop where
    // parentOf() would return the same path for ever.
    while (!(resolved = ::realpath(existing.constData(), nullptr)) && existing != "/" && existing != ".")
        existing = parentOf(existing);
    if (!resolved)
        return false;
    QByteArray current(resolved);
    std::free(resolved);
    // The resolved path holds no links, so its prefixes are the folder's real ancestors.
    for (;;) {
        struct stat info
        {
        };
        // Compares the items and not the spelling, so a folder reached by another path is still
        // recognised. The folder itself counts as lying within.
        if (::stat(current.constData(), &info) == 0 && isSameItem(info, folder))
            return true;
        if (current == "/")
            return false;
        current = parentOf(current);
    }
}

// Returns 0 or an errno value and doesn't throw. An existing target gives EEXIST.
int renameWithoutReplacing(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE)
        == 0)
        return 0;
    const int error = errno;
    // These codes can mean that the kernel or file system lacks RENAME_NOREPLACE, so the slower
    // way is tried. Others, such as EEXIST, are final.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return renameByLinking(from, to);
    return error;
}

// Swaps the two names in one step, so both must exist. Returns 0 or an errno value; a kernel
// without the call is reported as ENOTSUP.
int exchangeItems(const QString& a, const QString& b)
{
    if (::renameat2(AT_FDCWD, encoded(a).constData(), AT_FDCWD, encoded(b).constData(), RENAME_EXCHANGE) == 0)
        return 0;
    return errno == ENOSYS ? ENOTSUP : errno;
}

// Moves without overwriting by claiming the target name with a call that fails if it exists, then
// undoes the claim if the move can't finish. Returns 0 or an errno value.
int renameByLinking(const QString& from, const QString& to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    struct stat info
    {
    };
    if (::lstat(source.constData(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode)) {
        // rename() replaces only an empty folder, and this one is ours: made exclusively just now.
        if (::mkdir(target.constData(), 0700) != 0)
            return errno;
        if (::rename(source.constData(), target.constData()) == 0)
            return 0;
        const int error = errno;
        ::rmdir(target.constData());
        return error;
    }
    // linkat() refuses an existing target, which gives the guarantee needed. With no flags a
    // symbolic link is linked as itself, not as what it points to.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0) {
        const int error = errno;
        if (error != EPERM && error != ENOTSUP && error != ENOSYS)
            return error;
        // No hard links here either: claim the name with an exclusive empty file, then take its place.
        const int placeholder = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return errno;
        ::close(placeholder);
        if (::rename(source.constData(), target.constData()) == 0)
            return 0;
        const int renameError = errno;
        ::unlink(target.constData());
        return renameError;
    }
    // Until here the item has both names. If the old one can't be removed, the new one is taken
    // back so that the failed move leaves things as they were.
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        return error;
    }
    return 0;
}

DriveNotMounted::DriveNotMounted(const QString& driveName)
    : SystemError(driveName + QStringLiteral(" isn't connected."), ENODEV)
    , m_driveName(driveName)
{ }

namespace {

// A regular file at `file`, opened with `flags` (and created as O_CREAT asks): a final link is
// not followed and a pipe not waited on, anything else is refused with a sentence naming it.
Descriptor openOwnRegularFile(const QByteArray& file, int flags, const char* action, struct stat& info)
{
    // The mode matters only with O_CREAT and is narrowed by the umask. On return `info` holds the
    // open file's attributes, which callers use for its size.
    Descriptor descriptor(::open(file.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!descriptor.isValid())
        failToOpen(action, file, errno);
    if (::fstat(descriptor, &info) != 0)
        fail(action, file, errno);
    if (!S_ISREG(info.st_mode))
        failNotRegular(action, file);
    return descriptor;
}

} // namespace

QByteArray readRegularFile(const QString& path, qint64 cap)
{
    const QByteArray file = encoded(path);
    struct stat info
    {
    };
    const Descriptor descriptor = openOwnRegularFile(file, O_RDONLY, "read %1", info);
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly `cap` bytes is accepted.
    if (info.st_size > cap)
        fail("read %1", file, EFBIG);
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t length = ::read(descriptor, bytes.data() + done, size_t(bytes.size() - done));
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            fail("read %1", file, errno);
        // The file became shorter after its size was taken. What was read is returned; bytes added
        // since then are left out, as the buffer is not enlarged.
        if (length == 0)
            break;
        done += length;
    }
    bytes.truncate(done);
    return bytes;
}

// Doesn't throw: false means errno tells why, so callers must read it before any other call.
bool writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of nothing sets no errno, and repeating it could go on for ever, so it is turned
        // into an I/O error.
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void replaceFile(const QString& path, const QByteArray& contents)
{
    const QByteArray file = encoded(path);
    // Beside the file itself, so the later rename stays on one file system and replaces the old
    // contents in a single step.
    const QByteArray temporary = file + ".saving";
    const auto create = [&] {
        return ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    };
    int opened = create();
    if (opened < 0 && errno == EEXIST) {
        // Left by a run that ended while saving: nothing else writes under that name.
        ::unlink(temporary.constData());
        opened = create();
    }
    if (opened < 0)
        fail("save %1", file, errno);
    Descriptor descriptor(opened);
    // Takes the error by value, since closing and unlinking may change errno before it is
    // reported.
    const auto failAndDiscard = [&](int error) {
        if (descriptor.isValid())
            descriptor.close();
        ::unlink(temporary.constData());
        fail("save %1", file, error);
    };
    struct stat old
    {
    };
    // The rename puts a new file in place, so the old one's mode has to be carried over by hand.
    // Without an old regular file, 0666 less the umask stays.
    if (::lstat(file.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(descriptor, old.st_mode & 07777);
    // A full disk may only show when the data is flushed, so the sync and the close count too.
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0)
        failAndDiscard(errno);
    if (descriptor.close() != 0)
        failAndDiscard(errno);
    // Comes only after the sync and close succeeded, so until then the old contents remain under
    // the name and a failure costs only the temporary.
    if (::rename(temporary.constData(), file.constData()) != 0)
        failAndDiscard(errno);
    try {
        syncFolder(pathFromNative(parentOf(file)));
    } catch (const SystemError&) {
        // The new contents are in place; only the durability of the name waits for the next sync.
    }
}

void appendLine(const QString& path, const QByteArray& line)
{
    const QByteArray file = encoded(path);
    struct stat info
    {
    };
    // Read and write: the last byte tells whether the file ends in a finished line.
    const Descriptor descriptor = openOwnRegularFile(file, O_RDWR | O_APPEND | O_CREAT, "write to %1", info);
    QByteArray bytes = line;
    // Stays a line end if the file is empty or the byte can't be read, so nothing is added. A file
    // ending in "abc" gets a line end first, so the new line doesn't run on from it. `line` must
    // bring its own line end.
    char last = '\n';
    if (info.st_size > 0 && ::pread(descriptor, &last, 1, info.st_size - 1) == 1 && last != '\n')
        bytes.prepend('\n');
    if (!writeAll(descriptor, bytes) || ::fdatasync(descriptor) != 0)
        fail("write to %1", file, errno);
}

void createFolders(const QString& path)
{
    const QByteArray folder = withoutTrailingSlashes(encoded(path));
    if (isFolder(path))
        return;
    // Asked before the first mkdir, so that no folders are made in the place where the missing
    // drive would be.
    if (const std::optional<MediaFolder> drive = Mounts::current()->missingDrive(path))
        throw DriveNotMounted(drive->name);
    // For "/a/b/c" this makes "/a", "/a/b" and, when no slash is left, the whole path. Starting at
    // 1 skips the leading slash.
    for (qsizetype end = folder.indexOf('/', 1);; end = folder.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? folder : folder.left(end);
        if (::mkdir(prefix.constData(), 0777) != 0) {
            const int error = errno;
            struct stat info
            {
            };
            if (error != EEXIST)
                fail("create the folder %1", prefix, error);
            // An existing prefix is fine if it is a folder or a link to one; a file in the way is
            // reported as ENOTDIR.
            if (::stat(prefix.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                fail("create the folder %1", prefix, ENOTDIR);
        }
        if (end < 0)
            return;
    }
}

// Makes the names in the folder durable, as after a rename; syncing a file alone need not save its
// name. File systems that can't sync folders answer EINVAL, which is let pass.
void syncFolder(const QString& path)
{
    const QByteArray folder = encoded(path);
    Descriptor descriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.isValid())
        fail("save the folder %1", folder, errno);
    if (::fsync(descriptor) != 0 && errno != EINVAL)
        fail("save the folder %1", folder, errno);
}

// Removes an item with all it contains. `ownCopy` permits changing the modes of folders that would
// refuse it, so it is only for copies this program made.
void removeItem(const QString& path, bool ownCopy)
{
    const QByteArray item = withoutTrailingSlashes(encoded(path));
    const Descriptor parent(::open(parentOf(item).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        fail("remove %1", item, errno);
    removeEntry(parent, baseName(item), item, ownCopy);
}

bool isPartialCopyName(QByteArrayView name)
{
    constexpr QByteArrayView suffix(".varnholt-partial");
    constexpr qsizetype uuidLength = 36;
    // A dot, 36 characters and the 17 of the suffix make exactly 54. The fixed length is what
    // keeps the indexing below in range.
    if (name.size() != 1 + uuidLength + suffix.size() || !name.startsWith('.') || !name.endsWith(suffix))
        return false;
    for (qsizetype at = 0; at < uuidLength; ++at) {
        const char c = name[1 + at];
        // The hyphens part the 36 characters into groups of 8, 4, 4, 4 and 12. Digits must be
        // upper case: a lower-case "a" is refused.
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Returns true only when the item was removed. One with another name, still locked or too recent a
// link is left alone, as is one that can't be opened.
bool removeStalePartial(const QString& path)
{
    const QByteArray item = withoutTrailingSlashes(encoded(path));
    if (!isPartialCopyName(baseName(item)))
        return false;
    struct stat info
    {
    };
    if (::lstat(item.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        // A link is copied in an instant and can't be locked: only one left a while ago is stale.
        constexpr time_t linkCopyTime = 60;
        // The change time is used, which copying a link's times can't set back. At exactly 60
        // seconds the link is still kept.
        return std::time(nullptr) - info.st_ctim.tv_sec > linkCopyTime && ::unlink(item.constData()) == 0;
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return false;
    const Descriptor locked(::open(item.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0)));
    struct stat opened
    {
    };
    // A lock held through another open means the copy is still in use; LOCK_NB makes that an
    // answer instead of a wait. The identity check catches an item swapped between lstat() and
    // open(). The lock is held until the function returns, so it covers the removal.
    if (!locked.isValid() || ::flock(locked, LOCK_EX | LOCK_NB) != 0 || ::fstat(locked, &opened) != 0
        || !isSameItem(info, opened))
        return false;
    try {
        removeItem(path, true);
    } catch (const Failure&) {
        return false;
    }
    return true;
}

// Throws on failure and leaves whatever was already made at the target for the caller to deal
// with. An existing target is never overwritten. The target's parent folder is not synced here, so
// making the new name durable takes a syncFolder() call.
void copyItem(const QString& source, const QString& target, const ChunkReader& onChunk,
    const CreationReader& onCreated, const std::optional<ItemIdentity>& expected, bool durable)
{
    const QByteArray from = withoutTrailingSlashes(encoded(source));
    const QByteArray to = withoutTrailingSlashes(encoded(target));
    // The parents may be reached through links; only what lies below them is never followed.
    const Descriptor fromParent(::open(parentOf(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fromParent.isValid())
        fail("copy %1", from, errno);
    const Descriptor toParent(::open(parentOf(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!toParent.isValid())
        fail("copy %1", from, errno);
    copyEntry(fromParent, baseName(from), toParent, baseName(to), from, {onChunk, onCreated, expected, durable});
}
