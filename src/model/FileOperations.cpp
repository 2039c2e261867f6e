#include "model/FileOperations.h"

#include "model/FileItem.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "model/PartialCopies.h"
#include "model/ProjectLocation.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/OpenWriters.h"
#include "platform/Trash.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <typeinfo>
#include <unistd.h>

namespace {

FileOperationHooks hooks;

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

void checkDrive(const QString& target, const std::optional<ProjectDrive>& drive)
{
    if (hooks.checkDrive)
        hooks.checkDrive(target, drive);
    else
        requireDrive(target, drive);
}

struct stat attributesOf(const QString& path, const char* action)
{
    if (const auto attributes = itemAttributes(path))
        return *attributes;
    const int error = errno;
    throw SystemError::fromErrno(
        QString::fromLatin1(action).arg(displayText(lastPathComponent(path))), error);
}

ItemIdentity identityAt(const QString& path, const char* action)
{
    if (const auto identity = itemIdentity(path))
        return *identity;
    const int error = errno;
    throw SystemError::fromErrno(
        QString::fromLatin1(action).arg(displayText(lastPathComponent(path))), error);
}

// The item at `path` must still be the one the caller saw: one swapped in since is never moved in
// its place.
void requireItem(const QString& path, const ItemIdentity& expected)
{
    const auto now = itemIdentity(path);
    if (!now)
        throw FileOpsError::missing(path);
    if (*now != expected)
        throw FileOpsError::replaced(path);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchangedSince(const struct stat& before, const struct stat& now)
{
    return isSameItem(before, now) && before.st_size == now.st_size && sameTime(before.st_mtim, now.st_mtim)
        && sameTime(before.st_ctim, now.st_ctim);
}

// An item put onto itself (the same item by another path), or a folder put inside itself, would
// be copied onto itself and then removed.
void refuseOwnPlace(const struct stat& source, const QString& target)
{
    if (const auto existing = itemAttributes(target); existing && isSameItem(source, *existing))
        throw FileOpsError::invalidDestination(target);
    if (S_ISDIR(source.st_mode) && liesWithin(parentFolder(target), source))
        throw FileOpsError::invalidDestination(target);
}

// A failure in the system's words (no such file, an I/O error), or one a drive gone from under a
// copy also gives: when a drive did go meanwhile, naming it says what happened. Our own sentences
// for other cases (a link in the way, an item swapped, half a folder removed) stay as they are.
bool mayBeADriveGone(const Failure& failure)
{
    if (const auto* error = dynamic_cast<const FileOpsError*>(&failure)) {
        return error->kind() == FileOpsError::Kind::missing
            || error->kind() == FileOpsError::Kind::verificationFailed;
    }
    return typeid(failure) == typeid(SystemError);
}

// After a move of `item` into `folder` failed: when a drive on the way went away meanwhile, throws
// driveLost naming it (the project's drive by its record, else the folder it was mounted at).
void requireDrivesStayed(const Failure& failure, const QString& item, const QString& folder,
    const std::optional<ProjectDrive>& drive)
{
    if (!mayBeADriveGone(failure))
        return;
    if (drive) {
        try {
            checkDrive(folder, drive);
        } catch (const FileOpsError&) {
            throw FileOpsError::driveLost(drive->name, item);
        }
    }
    const std::shared_ptr<const Mounts> mounts = Mounts::current();
    for (const QString& place : {folder, parentFolder(item)}) {
        if (const std::optional<MediaFolder> missing = mounts->missingDrive(place))
            throw FileOpsError::driveLost(missing->name, item);
    }
}

// A step the moves log can't take stops the operation: the error carries what was done so far.
void record(const StepRecorder& recorder, const MoveStep& step, bool undone = false,
    const QList<MoveStep>& before = {})
{
    if (hooks.beforeRecording)
        hooks.beforeRecording(step, undone);
    if (!recorder)
        return;
    try {
        recorder(step, undone);
    } catch (const Failure& failure) {
        throw JournalFailure(failure.message(), undone ? QList<MoveStep>() : before + QList<MoveStep> {step});
    }
}

// Makes the folder and its missing parents for filing into it, or for putting `restored` back.
void makeFolders(const QString& folder, const std::optional<QString>& restored = std::nullopt)
{
    try {
        createFolders(folder);
    } catch (const DriveNotMounted& missing) {
        if (restored)
            throw FileOpsError::driveDisconnected(missing.driveName(), *restored);
        throw FileOpsError::driveDisconnected(missing.driveName());
    }
}

void discard(const QString& partial)
{
    try {
        if (itemExists(partial))
            removeItem(partial, true);
    } catch (const Failure&) {
        // Best effort: the failure that got us here is the one to report.
    }
}

// The mark of a copy this program made and verified: "<size> <SHA-256 in hex>".
constexpr char ownCopyAttribute[] = "user.varnholt.copy";

// A mark copied along from the source says nothing about the copy: it goes, and a new one is made
// where asked. A file system without extended attributes simply keeps no mark.
void settleMark(const QString& partial, const CopyCheck& made, bool markAsOwn)
{
    const QByteArray path = nativePath(partial);
    ::lremovexattr(path.constData(), ownCopyAttribute);
    if (!markAsOwn || made.type != CopyCheck::Type::file)
        return;
    const QByteArray mark = QByteArray::number(made.size) + ' ' + made.sha256.toHex();
    ::lsetxattr(path.constData(), ownCopyAttribute, mark.constData(), size_t(mark.size()), 0);
}

// A drive's copy put back must still be what was verified when its original went: checked by type,
// size and link text before anything is written, by digest as it is copied.
void requireExpected(const QString& source, const struct stat& info, const CopyCheck& expected)
{
    const bool same = expected.type == CopyCheck::Type::link
        ? S_ISLNK(info.st_mode) && linkTextOf(source) == expected.linkText
        : S_ISREG(info.st_mode) && qint64(info.st_size) == expected.size;
    if (!same)
        throw FileOpsError::copyChanged(source);
}

// The verified partial takes the place of the item it replaces, in one swap where the file system
// can, so that the target's name always holds one of the two; the replaced item goes only then.
void takePlaceOf(
    const QString& partial, const QString& target, const struct stat& replaced, PartialCopy& copy)
{
    const auto now = itemAttributes(target);
    if (!now || !unchangedSince(replaced, *now) || (now->st_mode & S_IFMT) != (replaced.st_mode & S_IFMT))
        throw FileOpsError::conflict(target);
    const auto fail = [&](int error) {
        throw SystemError::fromErrno(
            QStringLiteral("copy %1").arg(displayText(lastPathComponent(target))), error);
    };
    // The replaced item is no longer needed once the copy has its name; one that can't be removed
    // now keeps its note, and the next sweep of partial copies takes it.
    const auto removeReplaced = [](const QString& path, PartialCopy& holder) {
        try {
            removeItem(path, true);
            holder.renamed();
        } catch (const Failure&) { }
    };
    const int error = exchangeItems(partial, target);
    if (error == 0) {
        // The partial's name now holds the replaced item.
        removeReplaced(partial, copy);
        return;
    }
    if (error != EINVAL && error != ENOTSUP)
        fail(error);
    // No swap here: the replaced item steps aside under a partial name of its own first.
    PartialCopy aside(parentFolder(target));
    if (const int moved = renameWithoutReplacing(target, aside.path()); moved != 0)
        fail(moved);
    if (const int placed = renameWithoutReplacing(partial, target); placed != 0) {
        renameWithoutReplacing(aside.path(), target);
        fail(placed);
    }
    copy.renamed();
    removeReplaced(aside.path(), aside);
}

// Copies a regular file while hashing what it reads, so the original is read once; returns the
// digest. Unless `durable`, the copy is left for the caller to put on the device.
QByteArray copyRegularFile(const QString& source, const ItemIdentity& identity, PartialCopy& copy,
    const std::function<void()>& whileCopying, bool durable)
{
    Sha256 hash;
    copyItem(
        source, copy.path(),
        [&](const char* data, size_t size) {
            if (whileCopying)
                whileCopying();
            hash.add(data, size);
        },
        [&](int descriptor) { copy.lock(descriptor); }, identity, durable);
    return hash.finish();
}

// The copy, on the device, read back from there: it must hold what was read of the source, and
// the source must not have changed since.
CopyCheck verifyFileCopy(const QString& source, const struct stat& before, const QString& partial,
    const QByteArray& sourceDigest)
{
    if (hooks.beforeVerifying)
        hooks.beforeVerifying(partial);
    const auto now = itemAttributes(source);
    if (!now || !unchangedSince(before, *now) || fileDigest(partial) != sourceDigest)
        throw FileOpsError::verificationFailed(source);
    return {CopyCheck::Type::file, qint64(before.st_size), sourceDigest, {}};
}

void copyVerifiedItem(const QString& source, const ItemIdentity& identity, PartialCopy& copy)
{
    const QString& partial = copy.path();
    copyItem(source, partial, {}, [&](int descriptor) { copy.lock(descriptor); }, identity);
    if (hooks.beforeVerifying)
        hooks.beforeVerifying(partial);
    if (!itemsMatch(source, partial))
        throw FileOpsError::verificationFailed(source);
}

QList<MoveStep> moveToTrashNow(const QString& item, const StepRecorder& recorder,
    const std::optional<ItemIdentity>& expected = std::nullopt, const QString& place = {})
{
    const ItemIdentity identity = identityAt(item, "move %1 to the Trash");
    if (expected && *expected != identity)
        throw FileOpsError::replaced(item);
    const QString trashed = moveItemToTrash(item, place, [&](const QString& into) {
        if (hooks.beforeTrashing)
            hooks.beforeTrashing(into);
        requireItem(item, identity);
    });
    const MoveStep step = MoveStep::trashed(item, trashed);
    record(recorder, step);
    return {step};
}

// The checks before a copy is made of `source`, the item `expected` (when given): returns the
// source's attributes.
struct stat startCopy(const QString& source, const QString& target, const CopyOptions& options,
    const std::optional<ItemIdentity>& expected)
{
    const ItemIdentity identity = identityAt(source, "copy %1");
    const struct stat before = attributesOf(source, "copy %1");
    if ((expected && identity != *expected) || identity != ItemIdentity {before.st_mode & S_IFMT, before.st_dev, before.st_ino})
        throw FileOpsError::replaced(source);
    // A pipe, socket or device has no contents that a copy could keep; it is never opened.
    const mode_t type = before.st_mode & S_IFMT;
    if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK)
        throw UnsupportedItem(source);
    if (options.expected)
        requireExpected(source, before, *options.expected);
    refuseOwnPlace(before, target);
    if (!options.replacing && itemExists(target))
        throw FileOpsError::conflict(target);
    return before;
}

// The verified partial takes the target's name.
void placeCopy(const QString& source, const QString& target, const struct stat& before,
    const std::optional<CopyCheck>& made, const CopyOptions& options, PartialCopy& copy)
{
    const QString& partial = copy.path();
    if (options.expected && made != options.expected)
        throw FileOpsError::copyChanged(source);
    if (S_ISREG(before.st_mode))
        settleMark(partial, *made, options.markAsOwn);
    if (hooks.beforeRenaming)
        hooks.beforeRenaming(target);
    if (options.replacing) {
        takePlaceOf(partial, target, *options.replacing, copy);
        return;
    }
    const int error = renameWithoutReplacing(partial, target);
    if (error == EEXIST)
        throw FileOpsError::conflict(target);
    if (error != 0)
        throw SystemError::fromErrno(QStringLiteral("copy %1").arg(displayText(lastPathComponent(source))), error);
    copy.renamed();
}

ItemIdentity identityOf(const struct stat& info)
{
    return {info.st_mode & S_IFMT, info.st_dev, info.st_ino};
}

// A verified copy under the target's name.
struct PlacedCopy
{
    std::optional<CopyCheck> check; // what it was verified to be (none for a folder)
    std::optional<struct stat> copy; // the item that took the name
};

// copyVerified of the item `expected` (when given): a copy is only ever made of the item that was
// looked at, however fast another one takes its name.
PlacedCopy copyChecked(const QString& source, const QString& target, const CopyOptions& options,
    const std::optional<ItemIdentity>& expected)
{
    const struct stat before = startCopy(source, target, options, expected);
    const ItemIdentity identity = identityOf(before);
    const QString folder = parentFolder(target);
    PartialCopy copy(folder);
    const QString& partial = copy.path();
    PlacedCopy placed;
    try {
        if (S_ISREG(before.st_mode)) {
            const QByteArray digest = copyRegularFile(source, identity, copy, options.whileCopying, true);
            placed.check = verifyFileCopy(source, before, partial, digest);
        } else {
            copyVerifiedItem(source, identity, copy);
            if (S_ISLNK(before.st_mode))
                placed.check = CopyCheck {CopyCheck::Type::link, 0, {}, linkTextOf(partial)};
        }
        placed.copy = itemAttributes(partial);
        placeCopy(source, target, before, placed.check, options, copy);
        // The new name must be on the device before the original may go.
        syncFolder(folder);
    } catch (const ItemReplaced&) {
        discard(partial);
        throw FileOpsError::replaced(source);
    } catch (...) {
        discard(partial);
        throw;
    }
    return placed;
}

// Whether the regular file is still the one it was and has been written to since.
bool writtenSince(const QString& path, const struct stat& before)
{
    if (!S_ISREG(before.st_mode))
        return false;
    const auto now = itemAttributes(path);
    return now && isSameItem(before, *now) && !unchangedSince(before, *now);
}

// The copy that took the target's name goes again, for an original that stays after all; only that
// copy, and as far as it can: what can't go is one copy too many, never a loss.
void withdrawCopy(const QString& target, const std::optional<struct stat>& copy)
{
    const auto now = itemAttributes(target);
    if (!copy || !now || !isSameItem(*copy, *now))
        return;
    try {
        removeItem(target, true);
        syncFolder(parentFolder(target));
    } catch (const Failure&) { }
}

// A file that another program is still writing would go on being written into the removed original,
// and all it writes from then on would be lost. So right before the original goes: the file must be
// open for writing nowhere, and unchanged since the move began (by a writer that has closed it too).
// Otherwise it stays where it is and its copy goes again.
void refuseWhileBeingWritten(const QString& source, const struct stat& before, const QString& target,
    const std::optional<struct stat>& copy)
{
    if (!S_ISREG(before.st_mode))
        return;
    const bool open = isOpenForWriting(source, {quint64(before.st_dev), quint64(before.st_ino)});
    // Looked at last, closest to the removal.
    const auto now = itemAttributes(source);
    if (!now || !isSameItem(before, *now))
        return; // gone or swapped for another item: requireItem says so, and the copy stays
    if (open || !unchangedSince(before, *now)) {
        withdrawCopy(target, copy);
        throw FileOpsError::stillBeingWritten(source);
    }
}

// moveOrCopy of the item `expected` (when given). Whatever is given, the item moved is the one
// first looked at here, checked again right before the rename, as the copy is opened, and before
// the original is removed.
void moveChecked(const QString& source, const QString& target, const std::optional<ItemIdentity>& expected)
{
    // The item's own device decides: a link moves as a link, wherever it points.
    const ItemIdentity identity = identityAt(source, "move %1");
    const struct stat info = attributesOf(source, "move %1");
    if (expected && *expected != identity)
        throw FileOpsError::replaced(source);
    refuseOwnPlace(info, target);
    const auto targetVolume = volumeIdentifier(parentFolder(target));
    if (targetVolume && *targetVolume == quint64(info.st_dev)) {
        if (hooks.beforeRenaming)
            hooks.beforeRenaming(target);
        requireItem(source, identity);
        const int error = renameWithoutReplacing(source, target);
        if (error == 0)
            return;
        if (error == EEXIST)
            throw FileOpsError::conflict(target);
        // One file system mounted at two places can't rename between them: copy instead.
        if (error != EXDEV)
            throw SystemError::fromErrno(
                QStringLiteral("move %1").arg(displayText(lastPathComponent(source))), error);
    }
    PlacedCopy placed;
    try {
        placed = copyChecked(source, target, {}, identity);
    } catch (const FileOpsError& failed) {
        // The copy didn't match because the file changed while it was read: it is being written.
        if (failed.kind() == FileOpsError::Kind::verificationFailed && writtenSince(source, info))
            throw FileOpsError::stillBeingWritten(source);
        throw;
    }
    if (hooks.beforeRemovingOriginal)
        hooks.beforeRemovingOriginal(source);
    refuseWhileBeingWritten(source, info, target, placed.copy);
    // The verified copy stays where it is: what took the original's name may be all there is left.
    requireItem(source, identity);
    removeCopiedOriginal(source, target);
}

// The volumes the steps take items from and put them back to, each required mounted where it was.
class VolumeCheck
{
public:
    explicit VolumeCheck(const QList<VolumeInfo>& volumes)
        : m_volumes(volumes)
    { }

    // Throws driveDisconnected, naming `item`, when `place` lies on one of the volumes and that
    // volume is not mounted at its place now: an item put back there would land on the disk below,
    // and one taken from there is simply not there to take.
    void require(const QString& place, const QString& item)
    {
        if (!m_tableRead) {
            if (!std::any_of(m_volumes.cbegin(), m_volumes.cend(),
                    [&](const VolumeInfo& volume) { return isPathWithin(place, volume.url); }))
                return;
            m_table = Mounts::current()->read();
            m_tableRead = true;
        }
        if (const std::optional<QString> drive = absentVolume(place, m_table))
            throw FileOpsError::driveDisconnected(*drive, item);
    }

    // The name of the volume holding `place` when it is no longer mounted where it was, read
    // afresh: after an undo step failed, to tell a drive pulled out meanwhile.
    std::optional<QString> departed(const QString& place) const
    {
        if (!std::any_of(m_volumes.cbegin(), m_volumes.cend(),
                [&](const VolumeInfo& volume) { return isPathWithin(place, volume.url); }))
            return std::nullopt;
        return absentVolume(place, Mounts::current()->read());
    }

private:
    std::optional<QString> absentVolume(const QString& place, const QList<Mount>& table) const
    {
        for (const VolumeInfo& volume : std::as_const(m_volumes)) {
            if (!isPathWithin(place, volume.url))
                continue;
            const bool mounted = std::any_of(table.cbegin(), table.cend(), [&](const Mount& mount) {
                return mount.mountPoint == volume.url && mount.uuid == volume.uuid;
            });
            if (!mounted)
                return volume.name;
        }
        return std::nullopt;
    }

    QList<VolumeInfo> m_volumes;
    QList<Mount> m_table; // read once, when first needed
    bool m_tableRead = false;
};

// Puts the item at `from` back at `to`, where it was; false when it is back there already (put
// back by another program: nothing is left at `from`, and something is at `to`). A copy must be
// what `expected` says, when it says anything.
bool putBack(const QString& from, const QString& to, bool copy, const std::optional<CopyCheck>& expected = {})
{
    if (itemExists(to)) {
        if (!copy && !itemExists(from))
            return false;
        throw FileOpsError::undoBlocked(to);
    }
    makeFolders(parentFolder(to), to);
    if (copy)
        copyVerified(from, to, {.expected = expected});
    else
        moveOrCopy(from, to);
    return true;
}

// Names of one file on a drive that an undo brings back: the first is copied, the others are
// linked to that copy, as the originals were.
class RestoredLinks
{
public:
    // True when the item at `step.first` was made a further name of a file this undo put back already.
    bool linkBack(const MoveStep& step)
    {
        const std::optional<struct stat> copy = itemAttributes(step.second);
        if (!copy || !S_ISREG(copy->st_mode) || copy->st_nlink < 2)
            return false;
        const auto restored = m_restored.constFind({copy->st_dev, copy->st_ino});
        if (restored == m_restored.cend())
            return false;
        const std::optional<struct stat> now = itemAttributes(restored->path);
        if (!now || !isSameItem(*now, restored->info) || now->st_size != copy->st_size
            || !sameTime(now->st_mtim, restored->info.st_mtim))
            return false;
        if (itemExists(step.first))
            throw FileOpsError::undoBlocked(step.first);
        makeFolders(parentFolder(step.first), step.first);
        if (::link(nativePath(restored->path).constData(), nativePath(step.first).constData()) != 0) {
            if (errno == EEXIST)
                throw FileOpsError::undoBlocked(step.first);
            return false; // copied instead
        }
        syncFolder(parentFolder(step.first));
        return true;
    }

    void remember(const MoveStep& step)
    {
        const std::optional<struct stat> copy = itemAttributes(step.second);
        const std::optional<struct stat> restored = itemAttributes(step.first);
        if (copy && restored && S_ISREG(copy->st_mode) && copy->st_nlink > 1)
            m_restored.insert({copy->st_dev, copy->st_ino}, {step.first, *restored});
    }

private:
    struct Restored
    {
        QString path;
        struct stat info;
    };
    QHash<QPair<dev_t, ino_t>, Restored> m_restored; // by the copy's identity
};

void undoStepThere(const MoveStep& step, VolumeCheck& volumes, RestoredLinks& links)
{
    volumes.require(step.first, step.first);
    if (step.kind != MoveStep::Kind::removedDirectory)
        volumes.require(step.second, step.first);
    switch (step.kind) {
    case MoveStep::Kind::moved:
        if (!itemExists(step.second) && !itemExists(step.first))
            throw FileOpsError::missing(step.second);
        putBack(step.second, step.first, false);
        return;
    case MoveStep::Kind::trashed:
        if (!itemExists(step.second) && !itemExists(step.first))
            throw FileOpsError::missing(step.first); // named as the user knew it
        if (putBack(step.second, step.first, false))
            forgetTrashedItem(step.second);
        return;
    case MoveStep::Kind::offloaded:
        if (links.linkBack(step))
            return;
        if (!itemExists(step.first) && !itemExists(step.second))
            throw FileOpsError::missing(step.second);
        putBack(step.second, step.first, true, step.check);
        links.remember(step);
        return;
    case MoveStep::Kind::removedDirectory:
        if (const auto existing = itemAttributes(step.first)) {
            if (!S_ISDIR(existing->st_mode))
                throw FileOpsError::undoBlocked(step.first);
            return;
        }
        makeFolders(step.first, step.first);
        return;
    }
}

void undoStep(const MoveStep& step, VolumeCheck& volumes, RestoredLinks& links)
{
    try {
        undoStepThere(step, volumes, links);
    } catch (const Failure& failure) {
        if (!mayBeADriveGone(failure))
            throw;
        const QString from = step.kind == MoveStep::Kind::removedDirectory ? step.first : step.second;
        for (const QString& place : {from, step.first}) {
            if (const std::optional<QString> drive = volumes.departed(place))
                throw FileOpsError::driveLost(*drive, step.first);
        }
        throw;
    }
}

void undoStepsNow(
    const QList<MoveStep>& steps, const QList<VolumeInfo>& volumes, const StepRecorder& recorder)
{
    VolumeCheck check(volumes);
    RestoredLinks links;
    QList<MoveStep> remaining = steps;
    // The step undone leaves the list; a line the log can't take stops the undo before the next.
    const auto recordUndone = [&] {
        const MoveStep undone = remaining.takeLast();
        try {
            record(recorder, undone, true);
        } catch (const JournalFailure& failure) {
            throw FileOperationFailure(failure.clone(), remaining);
        }
    };
    while (!remaining.isEmpty()) {
        try {
            undoStep(remaining.last(), check, links);
        } catch (const PartlyRemoved& partly) {
            // The item is back; what stayed behind is only what its copy lacked.
            recordUndone();
            throw FileOperationFailure(partly.clone(), remaining);
        } catch (const Failure& failure) {
            throw FileOperationFailure(failure.clone(), remaining);
        }
        recordUndone();
    }
}

QList<MoveStep> fileIntoFolderNow(const QString& item, const QString& folder,
    const std::optional<ProjectDrive>& drive, const StepRecorder& recorder,
    const std::optional<ItemIdentity>& expected)
{
    if (!itemExists(item))
        throw FileOpsError::missing(item);
    if (expected)
        requireItem(item, *expected);
    checkDrive(folder, drive);
    const QString target = joined(folder, lastPathComponent(item));
    // Before the folder is made, so that a folder filed into itself gains no new subfolders.
    if (const auto source = itemAttributes(item);
        source && S_ISDIR(source->st_mode) && liesWithin(folder, *source))
        throw FileOpsError::invalidDestination(target);
    makeFolders(folder);
    if (itemExists(target))
        throw FileOpsError::conflict(target);
    const MoveStep step = MoveStep::moved(item, target);
    try {
        moveChecked(item, target, expected);
    } catch (const PartlyRemoved&) {
        record(recorder, step); // it moved, and what stayed behind is reported
        throw;
    } catch (const Failure& failure) {
        requireDrivesStayed(failure, item, folder, drive);
        throw;
    }
    record(recorder, step);
    return {step};
}

QList<MoveStep> replaceExistingNow(const QString& existing, const QString& incoming,
    const std::optional<ProjectDrive>& drive, const StepRecorder& recorder,
    const std::optional<ItemIdentity>& expected, const QString& place)
{
    if (!itemExists(incoming))
        throw FileOpsError::missing(incoming);
    if (expected)
        requireItem(incoming, *expected);
    checkDrive(existing, drive);
    if (existing == incoming)
        throw FileOpsError::invalidDestination(existing);
    // The same item by two paths, or one inside the other: trashing one would take the other along.
    const ItemIdentity incomingIdentity = identityAt(incoming, "move %1");
    const struct stat incomingInfo = attributesOf(incoming, "move %1");
    if (const auto existingInfo = itemAttributes(existing)) {
        if (isSameItem(incomingInfo, *existingInfo)
            || (S_ISDIR(existingInfo->st_mode) && liesWithin(parentFolder(incoming), *existingInfo)))
            throw FileOpsError::invalidDestination(existing);
    }
    if (S_ISDIR(incomingInfo.st_mode) && liesWithin(parentFolder(existing), incomingInfo))
        throw FileOpsError::invalidDestination(existing);

    const QList<MoveStep> trashSteps = moveToTrashNow(existing, recorder, std::nullopt, place);
    const MoveStep moved = MoveStep::moved(incoming, existing);
    try {
        moveChecked(incoming, existing, incomingIdentity);
    } catch (const PartlyRemoved& partly) {
        record(recorder, moved, false, trashSteps);
        throw FileOperationFailure(partly.clone(), trashSteps + QList<MoveStep> {moved});
    } catch (const Failure& failed) {
        std::shared_ptr<const Failure> moveError = failed.clone();
        try {
            requireDrivesStayed(failed, incoming, parentFolder(existing), drive);
        } catch (const FileOpsError& lost) {
            moveError = lost.clone();
        }
        try {
            undoStepsNow(trashSteps, {}, recorder);
        } catch (const FileOperationFailure& rollBack) {
            throw FileOperationFailure(moveError, rollBack.remainingSteps());
        } catch (const Failure&) {
            throw FileOperationFailure(moveError, trashSteps);
        }
        moveError->raise();
    }
    record(recorder, moved, false, trashSteps);
    return trashSteps + QList<MoveStep> {moved};
}

} // namespace

bool itemExists(const QString& path)
{
    return itemAttributes(path).has_value();
}

std::optional<quint64> volumeIdentifier(const QString& path)
{
    QString current = cleanPath(path);
    struct stat info
    {
    };
    while (::stat(nativePath(current).constData(), &info) != 0) {
        if (current == QLatin1String("/") || !current.contains(u'/'))
            return std::nullopt;
        current = parentFolder(current);
    }
    return quint64(info.st_dev);
}

std::optional<CopyCheck> copyVerified(
    const QString& source, const QString& target, const CopyOptions& options)
{
    return copyChecked(cleanPath(source), cleanPath(target), options, std::nullopt).check;
}

std::optional<CopyCheck> copyAndVerify(
    const QString& source, const QString& target, const std::function<void()>& whileCopying)
{
    return copyVerified(source, target, {.whileCopying = whileCopying});
}

StagedCopy::StagedCopy(const QString& source, const QString& target, const CopyOptions& options)
    : m_source(cleanPath(source))
    , m_target(cleanPath(target))
    , m_options(options)
{
    m_before = startCopy(m_source, m_target, m_options, std::nullopt);
    if (!S_ISREG(m_before.st_mode))
        throw UnsupportedItem(m_source);
    m_copy = std::make_unique<PartialCopy>(parentFolder(m_target));
    try {
        m_digest = copyRegularFile(m_source, identityOf(m_before), *m_copy, m_options.whileCopying, false);
    } catch (const ItemReplaced&) {
        discard(m_copy->path());
        m_copy.reset();
        throw FileOpsError::replaced(m_source);
    } catch (...) {
        discard(m_copy->path());
        m_copy.reset();
        throw;
    }
}

StagedCopy::~StagedCopy()
{
    if (m_copy && !m_finished)
        discard(m_copy->path());
}

CopyCheck StagedCopy::finish()
{
    const QString& partial = m_copy->path();
    try {
        // Written back by now, so its pages in memory are clean and go: what is read next comes
        // from the device.
        const QByteArray path = nativePath(partial);
        const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            throw SystemError::fromErrno(
                QStringLiteral("copy %1").arg(displayText(lastPathComponent(m_source))), errno);
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        ::close(descriptor);
        const CopyCheck made = verifyFileCopy(m_source, m_before, partial, m_digest);
        placeCopy(m_source, m_target, m_before, made, m_options, *m_copy);
        m_finished = true;
        return made;
    } catch (...) {
        discard(partial);
        m_finished = true;
        throw;
    }
}

std::optional<CopyCheck> checkOf(const QString& path)
{
    const struct stat info = attributesOf(path, "read %1");
    if (S_ISREG(info.st_mode))
        return CopyCheck {CopyCheck::Type::file, qint64(info.st_size), fileDigest(path), {}};
    if (S_ISLNK(info.st_mode))
        return CopyCheck {CopyCheck::Type::link, 0, {}, linkTextOf(path)};
    return std::nullopt;
}

std::optional<CopyCheck> ownCopyMark(const QString& path)
{
    const auto info = itemAttributes(path);
    if (!info || !S_ISREG(info->st_mode))
        return std::nullopt;
    char value[128];
    const ssize_t length = ::lgetxattr(nativePath(path).constData(), ownCopyAttribute, value, sizeof value);
    if (length <= 0)
        return std::nullopt;
    const QList<QByteArray> fields = QByteArray(value, length).split(' ');
    bool isNumber = false;
    const qint64 size = fields.value(0).toLongLong(&isNumber);
    const QByteArray sha256 = QByteArray::fromHex(fields.value(1));
    if (fields.size() != 2 || !isNumber || size < 0 || sha256.size() != 32 || sha256.toHex() != fields[1])
        return std::nullopt;
    return CopyCheck {CopyCheck::Type::file, size, sha256, {}};
}

void moveOrCopy(const QString& source, const QString& target)
{
    moveChecked(cleanPath(source), cleanPath(target), std::nullopt);
}

QList<VolumeInfo> restoringVolumes(const QList<MoveStep>& steps)
{
    QList<VolumeInfo> volumes;
    QSet<QString> folders;
    const QList<Mount> table = Mounts::current()->read();
    for (const MoveStep& step : steps) {
        for (const QString& place : {step.first, step.second}) {
            const QString folder = parentFolder(place);
            if (place.isEmpty() || folders.contains(folder))
                continue;
            folders.insert(folder);
            if (const std::optional<VolumeInfo> volume = volumeInfo(folder, table);
                volume && !volumes.contains(*volume))
                volumes.append(*volume);
        }
    }
    return volumes;
}

QString roleFolder(const Project& project, const Role& role)
{
    const QString folder = cleanPath(project.urlForRole(role));
    if (!isPathWithin(folder, cleanPath(project.rootPath)))
        throw FileOpsError::outsideProject(role.folder);
    return folder;
}

QList<MoveStep> fileIntoFolderBlocking(const QString& item, const QString& folder,
    const std::optional<ProjectDrive>& drive, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected)
{
    return fileIntoFolderNow(cleanPath(item), cleanPath(folder), drive, record, expected);
}

QList<MoveStep> moveToTrashBlocking(const QString& item, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected, const QString& place)
{
    return moveToTrashNow(cleanPath(item), record, expected, place);
}

QList<MoveStep> replaceExistingBlocking(const QString& existing, const QString& incoming,
    const std::optional<ProjectDrive>& drive, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected, const QString& place)
{
    return replaceExistingNow(cleanPath(existing), cleanPath(incoming), drive, record, expected, place);
}

void undoStepsBlocking(const QList<MoveStep>& steps, const QList<VolumeInfo>& volumes, const StepRecorder& record)
{
    undoStepsNow(steps, volumes, record);
}

std::optional<IntendedStep> plannedFiling(
    const QString& item, const QString& folder, const std::optional<ItemIdentity>& expected)
{
    const QString path = cleanPath(item);
    const auto identity = itemIdentity(path);
    if (!identity || (expected && *identity != *expected))
        return std::nullopt;
    return IntendedStep {MoveStep::moved(path, joined(cleanPath(folder), lastPathComponent(path))), false, identity};
}

std::optional<IntendedStep> plannedTrashing(const QString& item, const std::optional<ItemIdentity>& expected)
{
    const QString path = cleanPath(item);
    const auto identity = itemIdentity(path);
    if (!identity || (expected && *identity != *expected))
        return std::nullopt;
    try {
        return IntendedStep {MoveStep::trashed(path, trashPlace(path)), false, identity};
    } catch (const Failure&) {
        return std::nullopt; // the trashing fails the same way, with its own message
    }
}

QList<IntendedStep> plannedUndo(const QList<MoveStep>& steps)
{
    QList<IntendedStep> planned;
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        if (step->kind == MoveStep::Kind::removedDirectory)
            continue; // makes a folder; moves nothing
        if (const auto identity = itemIdentity(step->second))
            planned.append({*step, true, identity});
    }
    return planned;
}

// Each work is named before it is awaited; see inBackground.
QCoro::Task<QList<MoveStep>> fileIntoFolder(
    QString item, QString folder, std::optional<ProjectDrive> drive, StepRecorder record)
{
    const auto work
        = [item, folder, drive, record] { return fileIntoFolderBlocking(item, folder, drive, record); };
    co_return co_await inBackground(work);
}

QCoro::Task<QList<MoveStep>> replaceExisting(
    QString existing, QString incoming, std::optional<ProjectDrive> drive, StepRecorder record)
{
    const auto work = [existing = cleanPath(existing), incoming = cleanPath(incoming), drive, record] {
        return replaceExistingNow(existing, incoming, drive, record, std::nullopt, {});
    };
    co_return co_await inBackground(work);
}

QCoro::Task<QList<MoveStep>> moveToTrash(QString item, StepRecorder record)
{
    const auto work = [item, record] { return moveToTrashBlocking(item, record); };
    co_return co_await inBackground(work);
}

QCoro::Task<> undoSteps(QList<MoveStep> steps, QList<VolumeInfo> volumes, StepRecorder record)
{
    const auto work = [steps, volumes, record] { undoStepsNow(steps, volumes, record); };
    co_await inBackground(work);
}

void setFileOperationHooks(FileOperationHooks newHooks)
{
    hooks = std::move(newHooks);
}
