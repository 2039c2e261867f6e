/*
 * Moves items into a Trash by rename and keeps a .trashinfo beside each one. Both entry points
 * first call locateTrash, which resolves the item's folder, picks the Trash on the item's own
 * device and prepares the .trashinfo's contents. Numbered candidate names are then tried in turn:
 * trashPlace only looks for a free one, while moveItemToTrash claims one by creating its
 * .trashinfo exclusively, then renames the item. The two forget functions remove a .trashinfo once
 * it no longer describes an item in the Trash.
 */
#include "platform/Trash.h"

#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maximumAttempts = 10000;

QString nameOf(const QString& path)
{
    return path.section(u'/', -1);
}

// The root is its own parent, so "/a" and "/" both give "/". Loops that climb with this must stop
// at "/" themselves.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString inFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

[[noreturn]] void failTrashing(const QString& path, int error)
{
    throw SystemError::fromErrno(
        QStringLiteral("move %1 to the Trash").arg(displayText(nameOf(path))), error);
}

// The device of the path, or of its nearest existing ancestor.
std::optional<dev_t> deviceOf(QString path)
{
    struct stat info
    {
    };
    // The Trash may not exist yet, so the climb finds the device it would be created on: with only
    // /home/u present, /home/u/.local/share/Trash gives the device of /home/u.
    while (::stat(nativePath(path).constData(), &info) != 0) {
        if (path == QLatin1String("/"))
            return std::nullopt;
        path = parentOf(path);
    }
    return info.st_dev;
}

QString canonicalFolder(const QString& folder, const QString& item)
{
    char* resolved = ::realpath(nativePath(folder).constData(), nullptr);
    if (!resolved)
        failTrashing(item, errno);
    const QString result = pathFromNative(resolved);
    std::free(resolved);
    return result;
}

// The mount point of the volume that holds the folder: its highest ancestor on the same device.
QString topFolderOf(QString folder, dev_t device)
{
    // For /mnt/usb/docs with the volume mounted at /mnt/usb, the climb reaches /mnt/usb, sees that
    // /mnt is on another device and stops there.
    while (folder != QLatin1String("/")) {
        struct stat info
        {
        };
        const QString parent = parentOf(folder);
        if (::stat(nativePath(parent).constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

// A folder of a volume's Trash must be a real folder, not a link that could lead elsewhere.
bool makePrivateFolder(const QString& path)
{
    const QByteArray encoded = nativePath(path);
    if (::mkdir(encoded.constData(), 0700) == 0)
        return true;
    struct stat info
    {
    };
    // A folder that already exists is accepted only when it is the user's own. errno is tested
    // first, while it still holds mkdir's result.
    return errno == EEXIST && ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid();
}

bool makeTrashFolders(const QString& trash)
{
    return makePrivateFolder(trash) && makePrivateFolder(trash + QLatin1String("/files"))
        && makePrivateFolder(trash + QLatin1String("/info"));
}

struct TrashFolder
{
    QString path;
    QString top; // what the recorded path is relative to; empty: the path is absolute
};

TrashFolder trashFolderFor(const QString& item, const QString& canonicalItem, dev_t device)
{
    const QString home = homeTrashFolder();
    // A rename can't cross devices, so the home Trash serves only items on its own device. Its
    // empty top makes the recorded path absolute.
    if (deviceOf(home) == device) {
        createFolders(home + QLatin1String("/files"));
        createFolders(home + QLatin1String("/info"));
        return {home, {}};
    }
    const QString top = topFolderOf(parentOf(canonicalItem), device);
    const QString uid = QString::number(::getuid());
    // A shared Trash counts only when an administrator made it a real folder with the sticky bit.
    const QString shared = inFolder(top, QStringLiteral(".Trash"));
    struct stat info
    {
    };
    if (::lstat(nativePath(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX)) {
        const QString own = inFolder(shared, uid);
        // When the user's folder in the shared Trash can't be made or isn't acceptable, the choice
        // falls through to .Trash-$uid.
        if (makeTrashFolders(own))
            return {own, top};
    }
    const QString own = inFolder(top, QStringLiteral(".Trash-") + uid);
    // EEXIST here means that something other than the user's own real folder holds the name. It is
    // reported as ENOTDIR, since the item itself doesn't clash with anything.
    if (!makeTrashFolders(own))
        failTrashing(item, errno == EEXIST ? ENOTDIR : errno);
    return {own, top};
}

// "report.pdf", then "report 2.pdf", "report 3.pdf", …, shortened to fit the longest file name
// once ".trashinfo" is added.
QString candidateName(const QString& name, int attempt)
{
    // The search starts at index 1, so ".profile" counts as all stem. The tail begins at the first
    // later dot, so "a.tar.gz" becomes "a 2.tar.gz". An ending of more than 64 bytes is treated as
    // part of the stem and may be shortened with it.
    qsizetype dot = name.indexOf(u'.', 1);
    if (dot < 0 || nativePath(name.mid(dot)).size() > 64)
        dot = name.size();
    QString stem = name.left(dot);
    const QString tail = (attempt > 1 ? u' ' + QString::number(attempt) : QString()) + name.mid(dot);
    // The limit counts encoded bytes, not characters, so the name is measured again after each
    // cut. A surrogate pair goes as a whole, because half of one can't be encoded.
    while (!stem.isEmpty() && nativePath(stem + tail + QLatin1String(".trashinfo")).size() > NAME_MAX)
        stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() && stem[stem.size() - 2].isHighSurrogate()
                ? 2
                : 1);
    return stem + tail;
}

QByteArray trashInfo(const QString& canonicalItem, const QString& top)
{
    QString recorded = canonicalItem;
    // With the top /mnt/usb, /mnt/usb/docs/a.txt is recorded as docs/a.txt: the 8 characters of
    // the top and the slash are dropped. For the top "/" the path stays absolute.
    if (!top.isEmpty() && top != QLatin1String("/"))
        recorded = canonicalItem.mid(top.size() + 1);
    // The recorded path is the item's bytes, percent-encoded, whatever their encoding.
    return QByteArrayLiteral("[Trash Info]\nPath=") + nativePath(recorded).toPercentEncoding("/")
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

// Returns false with an errno value in `error`. EEXIST from O_EXCL tells the caller that the name
// is taken; after a failed write or close the partial file is removed, so it doesn't keep the name
// claimed.
bool writeExclusively(const QString& path, const QByteArray& contents, int& error)
{
    const QByteArray encoded = nativePath(path);
    const int descriptor = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    const bool written
        = ::write(descriptor, contents.constData(), size_t(contents.size())) == contents.size();
    error = written ? 0 : (errno ? errno : EIO);
    if (::close(descriptor) != 0 && written)
        error = errno;
    if (error == 0)
        return true;
    ::unlink(encoded.constData());
    return false;
}

} // namespace

QString homeTrashFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of the default folder.
    if (dataHome.startsWith(u'/'))
        return inFolder(cleanPath(dataHome), QStringLiteral("Trash"));
    return QDir::homePath() + QLatin1String("/.local/share/Trash");
}

// For example, Trash/files/a.pdf gives Trash/info/a.pdf.trashinfo.
QString trashInfoPath(const QString& trashPath)
{
    return parentOf(parentOf(trashPath)) + QLatin1String("/info/") + nameOf(trashPath)
        + QLatin1String(".trashinfo");
}

namespace {

// An item on its way to the Trash, and the Trash it goes to.
struct TrashTarget
{
    QString item;
    TrashFolder trash;
    QByteArray info; // the .trashinfo's contents
};

TrashTarget locateTrash(const QString& path)
{
    const QString item = cleanPath(path);
    const auto attributes = itemAttributes(item);
    if (!attributes)
        failTrashing(item, errno);
    // Only the parent folder is resolved. Resolving the item too would record a symbolic link's
    // target instead of the link that is being trashed.
    const QString canonicalItem = inFolder(canonicalFolder(parentOf(item), item), nameOf(item));
    TrashFolder trash = trashFolderFor(item, canonicalItem, attributes->st_dev);
    QByteArray info = trashInfo(canonicalItem, trash.top);
    return {item, std::move(trash), std::move(info)};
}

QString filesPlace(const TrashFolder& trash, const QString& name)
{
    return trash.path + QLatin1String("/files/") + name;
}

QString infoPlace(const TrashFolder& trash, const QString& name)
{
    return trash.path + QLatin1String("/info/") + name + QLatin1String(".trashinfo");
}

} // namespace

QString trashPlace(const QString& path)
{
    const TrashTarget target = locateTrash(path);
    for (int attempt = 1; attempt <= maximumAttempts; ++attempt) {
        const QString name = candidateName(nameOf(target.item), attempt);
        // A name is free only when both its .trashinfo and its item are absent. Nothing is
        // reserved here, so another program may still take the name before the move.
        if (!itemAttributes(infoPlace(target.trash, name)) && !itemAttributes(filesPlace(target.trash, name)))
            return filesPlace(target.trash, name);
    }
    failTrashing(target.item, EEXIST);
}

QString moveItemToTrash(
    const QString& path, const QString& preferredPlace, const std::function<void(const QString&)>& beforeRenaming)
{
    const TrashTarget target = locateTrash(path);
    // The preferred place counts only when it lies directly in the files folder of the Trash
    // chosen now; otherwise its name is dropped. The empty name gives a path ending in a slash,
    // which chopped(1) removes.
    const QString preferred = !preferredPlace.isEmpty() && parentOf(preferredPlace) == filesPlace(target.trash, {}).chopped(1)
        ? nameOf(preferredPlace)
        : QString();

    // The .trashinfo claims the name first, so two programs trashing at once never share one.
    for (int attempt = 0; attempt <= maximumAttempts; ++attempt) {
        const QString name = attempt == 0 ? preferred : candidateName(nameOf(target.item), attempt);
        // Attempt 0 is skipped when there is no preferred name, and a later candidate equal to it
        // is skipped because it has already been tried.
        if (name.isEmpty() || (attempt > 0 && name == preferred))
            continue;
        const QString infoPath = infoPlace(target.trash, name);
        int error = 0;
        if (!writeExclusively(infoPath, target.info, error)) {
            if (error == EEXIST)
                continue;
            failTrashing(target.item, error);
        }
        const QString trashed = filesPlace(target.trash, name);
        // The callback runs after the name is claimed and before the item moves. If it throws, the
        // claim is withdrawn and the item is still in its old place.
        try {
            if (beforeRenaming)
                beforeRenaming(trashed);
        } catch (...) {
            ::unlink(nativePath(infoPath).constData());
            throw;
        }
        error = renameWithoutReplacing(target.item, trashed);
        if (error == 0)
            return trashed;
        ::unlink(nativePath(infoPath).constData());
        // An item can lie in the files folder without a .trashinfo. The rename then reports
        // EEXIST, the new claim is removed and the next number is tried; other errors end the
        // move.
        if (error != EEXIST)
            failTrashing(target.item, error);
    }
    failTrashing(target.item, EEXIST);
}

void forgetTrashedItem(const QString& trashPath)
{
    if (nameOf(parentOf(trashPath)) != QLatin1String("files"))
        return;
    ::unlink(nativePath(trashInfoPath(trashPath)).constData());
}

void forgetUnusedTrashPlace(const QString& trashPath)
{
    // Only ENOENT proves that the place is empty. After another error, such as a denied lookup,
    // the .trashinfo stays, since an item may still need it.
    if (nameOf(parentOf(trashPath)) == QLatin1String("files") && !itemAttributes(trashPath) && errno == ENOENT)
        ::unlink(nativePath(trashInfoPath(trashPath)).constData());
}
