/*
 * Reads the entries of one folder, without descending, into FolderEntry values. listFolder walks
 * the open directory and readFolderEntry looks up a single name; both build the prefix with
 * folderPrefix and fill the entry in readEntry, so they agree on its form. Paths are kept twice,
 * as text for the result and as native bytes for the system calls. A folder that can't be opened
 * or read throws, while an entry whose status can't be read is still given, without one.
 */
#include "platform/FolderListing.h"

#include "platform/DownloadOrigin.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folderName(const QString& folder)
{
    // Slashes at the end are cut first, since otherwise "/a/b/" would give an empty name instead
    // of "b".
    QStringView view(folder);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    return displayText(view.mid(view.lastIndexOf(u'/') + 1));
}

[[noreturn]] void throwListingError(const QString& folder, int code)
{
    throw SystemError::fromErrno(QStringLiteral("list the folder %1").arg(folderName(folder)), code);
}

std::optional<QDateTime> arrivalDate(const struct statx& status)
{
    // The mask tells which times the file system really supplied; a field without its bit must not
    // be used.
    const struct statx_timestamp* time = nullptr;
    if (status.stx_mask & STATX_CTIME)
        time = &status.stx_ctime;
    else if (status.stx_mask & STATX_BTIME)
        time = &status.stx_btime;
    if (!time)
        return std::nullopt;
    // Whole milliseconds: 5 s and 250000000 ns give 5250.
    return QDateTime::fromMSecsSinceEpoch(time->tv_sec * 1000 + time->tv_nsec / 1000000, Qt::UTC);
}

// The entry `name` of the folder whose path is `prefix` (ending in "/"), open as `descriptor` (or
// AT_FDCWD); none when it is gone. `entryPath` holds the folder's native path with its "/", and is
// given back so.
std::optional<FolderEntry> readEntry(
    int descriptor, const char* name, const QString& prefix, std::string& entryPath)
{
    // The caller's buffer is reused for each entry, so every way out must cut it back to this
    // size, or the next name would be added to this one.
    const size_t prefixSize = entryPath.size();
    entryPath.append(name);
    struct statx status = {};
    // With an open folder the bare name is looked up in that very folder, even if its path has
    // been renamed meanwhile; AT_FDCWD needs the full path.
    const int statted = ::statx(descriptor, descriptor == AT_FDCWD ? entryPath.c_str() : name,
        AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_CTIME | STATX_BTIME, &status);
    // Only a missing entry is dropped. After another error, such as EACCES, it keeps its path and
    // name with hasStatus false.
    if (statted != 0 && errno == ENOENT) {
        entryPath.resize(prefixSize);
        return std::nullopt;
    }
    FolderEntry listed;
    // The prefix ends in "/", so no byte sequence runs across it into the name.
    listed.path = prefix + pathFromNative(name);
    // For the prefix "/data/" this is 6, where "a.txt" starts in "/data/a.txt".
    listed.nameStart = prefix.size();
    if (statted == 0) {
        listed.hasStatus = true;
        listed.isDirectory = S_ISDIR(status.stx_mode);
        listed.isRegularFile = S_ISREG(status.stx_mode);
        listed.size = qint64(status.stx_size);
        listed.identity = identityOf(status);
        listed.arrivalDate = arrivalDate(status);
    }
    // Must come before the buffer is cut back, as it reads the entry by its full path.
    listed.originHost = downloadOrigin::host(entryPath.c_str());
    entryPath.resize(prefixSize);
    return listed;
}

// The folder's path with one "/" at its end.
QString folderPrefix(const QString& folder)
{
    // "/data" and "/data//" both become "/data/", while "/" stays as it is rather than becoming
    // "//".
    QString prefix = folder;
    while (prefix.size() > 1 && prefix.endsWith(u'/'))
        prefix.chop(1);
    if (prefix != u"/")
        prefix.append(u'/');
    return prefix;
}

} // namespace

std::optional<FolderEntry> readFolderEntry(const QString& folder, QByteArrayView name)
{
    // A copy, because a view need not end in the zero byte that statx relies on.
    const QByteArray nativeName = name.toByteArray();
    if (nativeName.isEmpty() || nativeName.startsWith('.') || nativeName.contains('/'))
        return std::nullopt; // hidden, or no name of an entry
    const QString prefix = folderPrefix(folder);
    std::string entryPath = nativePath(prefix).toStdString();
    return readEntry(AT_FDCWD, nativeName.constData(), prefix, entryPath);
}

QString folderEntryPath(const QString& folder, QByteArrayView name)
{
    return folderPrefix(folder) + pathFromNative(name);
}

QList<FolderEntry> listFolder(const QString& folder, QList<QByteArray>* partialCopies, qsizetype limit)
{
    // folderPrefix would turn an empty path into "/", and the root would be listed.
    if (folder.isEmpty())
        throwListingError(folder, ENOENT);
    const QString prefix = folderPrefix(folder);
    const QByteArray nativePrefix = nativePath(prefix);

    const int descriptor = ::open(nativePrefix.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throwListingError(folder, errno);
    // From here the directory owns the descriptor and closes it; readEntry may use it as long as
    // `directory` lives. If fdopendir fails, it must be closed by hand.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(descriptor), ::closedir);
    if (!directory) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(descriptor);
        throwListingError(folder, error);
    }

    QList<FolderEntry> entries;
    std::string entryPath(nativePrefix.constData(), size_t(nativePrefix.size()));
    // A negative limit means none, and 0 reads nothing. Hidden and vanished names don't count
    // towards it.
    while (limit < 0 || entries.size() < limit) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each round because the calls in between may set it.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                throwListingError(folder, errno);
            break;
        }
        if (entry->d_name[0] == '.') {
            if (partialCopies && isPartialCopyName(entry->d_name))
                partialCopies->append(entry->d_name);
            continue; // hidden, and "." and ".."
        }

        if (std::optional<FolderEntry> listed = readEntry(descriptor, entry->d_name, prefix, entryPath))
            entries.append(std::move(*listed));
    }
    return entries;
}
