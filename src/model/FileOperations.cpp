#include "model/FileOperations.h"

#include "model/FileItem.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace {

FileOperationHooks hooks;

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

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
    throw SystemError::fromErrno(QString::fromLatin1(action).arg(lastPathComponent(path)), error);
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
    if (S_ISDIR(source.st_mode) && liesWithin(folderOf(target), source))
        throw FileOpsError::invalidDestination(target);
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

// Copies a regular file while hashing what it reads, so the original is read once; the copy is
// then read back from the device.
void copyVerifiedFile(const QString& source, const struct stat& before, const QString& partial)
{
    Sha256 hash;
    copyItem(source, partial, [&](const char* data, size_t size) { hash.add(data, size); });
    const QByteArray sourceDigest = hash.finish();
    if (hooks.beforeVerifying)
        hooks.beforeVerifying(partial);
    const auto now = itemAttributes(source);
    if (!now || !unchangedSince(before, *now) || fileDigest(partial) != sourceDigest)
        throw FileOpsError::verificationFailed(source);
}

void copyVerifiedItem(const QString& source, const QString& partial)
{
    copyItem(source, partial);
    if (hooks.beforeVerifying)
        hooks.beforeVerifying(partial);
    if (!itemsMatch(source, partial))
        throw FileOpsError::verificationFailed(source);
}

QList<MoveStep> moveToTrashNow(const QString& item)
{
    return {MoveStep::trashed(item, moveItemToTrash(item))};
}

void undoStep(const MoveStep& step)
{
    switch (step.kind) {
    case MoveStep::Kind::moved:
        if (itemExists(step.first))
            throw FileOpsError::undoBlocked(step.first);
        if (!itemExists(step.second))
            throw FileOpsError::missing(step.second);
        createFolders(folderOf(step.first));
        moveOrCopy(step.second, step.first);
        return;
    case MoveStep::Kind::trashed:
        if (itemExists(step.first))
            throw FileOpsError::undoBlocked(step.first);
        if (!itemExists(step.second))
            throw FileOpsError::missing(step.first); // named as the user knew it
        createFolders(folderOf(step.first));
        moveOrCopy(step.second, step.first);
        forgetTrashedItem(step.second);
        return;
    case MoveStep::Kind::offloaded:
        if (itemExists(step.first))
            throw FileOpsError::undoBlocked(step.first);
        createFolders(folderOf(step.first));
        copyAndVerify(step.second, step.first);
        return;
    case MoveStep::Kind::removedDirectory:
        if (const auto existing = itemAttributes(step.first)) {
            if (!S_ISDIR(existing->st_mode))
                throw FileOpsError::undoBlocked(step.first);
            return;
        }
        createFolders(step.first);
        return;
    }
}

void undoStepsNow(const QList<MoveStep>& steps)
{
    QList<MoveStep> remaining = steps;
    while (!remaining.isEmpty()) {
        try {
            undoStep(remaining.last());
        } catch (const Failure& failure) {
            throw FileOperationFailure(failure.clone(), remaining);
        }
        remaining.removeLast();
    }
}

QList<MoveStep> fileIntoFolderNow(
    const QString& item, const QString& folder, const std::optional<ProjectDrive>& drive)
{
    if (!itemExists(item))
        throw FileOpsError::missing(item);
    checkDrive(folder, drive);
    const QString target = joined(folder, lastPathComponent(item));
    // Before the folder is made, so that a folder filed into itself gains no new subfolders.
    if (const auto source = itemAttributes(item);
        source && S_ISDIR(source->st_mode) && liesWithin(folder, *source))
        throw FileOpsError::invalidDestination(target);
    createFolders(folder);
    if (itemExists(target))
        throw FileOpsError::conflict(target);
    moveOrCopy(item, target);
    return {MoveStep::moved(item, target)};
}

QList<MoveStep> replaceExistingNow(
    const QString& existing, const QString& incoming, const std::optional<ProjectDrive>& drive)
{
    if (!itemExists(incoming))
        throw FileOpsError::missing(incoming);
    checkDrive(existing, drive);
    if (existing == incoming)
        throw FileOpsError::invalidDestination(existing);
    // The same item by two paths, or one inside the other: trashing one would take the other along.
    const struct stat incomingInfo = attributesOf(incoming, "move %1");
    if (const auto existingInfo = itemAttributes(existing)) {
        if (isSameItem(incomingInfo, *existingInfo)
            || (S_ISDIR(existingInfo->st_mode) && liesWithin(folderOf(incoming), *existingInfo)))
            throw FileOpsError::invalidDestination(existing);
    }
    if (S_ISDIR(incomingInfo.st_mode) && liesWithin(folderOf(existing), incomingInfo))
        throw FileOpsError::invalidDestination(existing);

    const QList<MoveStep> trashSteps = moveToTrashNow(existing);
    try {
        moveOrCopy(incoming, existing);
    } catch (const Failure& moveError) {
        try {
            undoStepsNow(trashSteps);
        } catch (const FileOperationFailure& rollBack) {
            throw FileOperationFailure(moveError.clone(), rollBack.remainingSteps());
        } catch (const Failure&) {
            throw FileOperationFailure(moveError.clone(), trashSteps);
        }
        moveError.raise();
    }
    return trashSteps + QList<MoveStep> {MoveStep::moved(incoming, existing)};
}

} // namespace

bool itemExists(const QString& path)
{
    return itemAttributes(path).has_value();
}

std::optional<quint64> volumeIdentifier(const QString& path)
{
    QString current = QDir::cleanPath(path);
    struct stat info
    {
    };
    while (::stat(QFile::encodeName(current).constData(), &info) != 0) {
        if (current == QLatin1String("/") || !current.contains(u'/'))
            return std::nullopt;
        current = folderOf(current);
    }
    return quint64(info.st_dev);
}

void copyAndVerify(const QString& sourcePath, const QString& targetPath)
{
    const QString source = QDir::cleanPath(sourcePath);
    const QString target = QDir::cleanPath(targetPath);
    const struct stat before = attributesOf(source, "copy %1");
    // A pipe, socket or device has no contents that a copy could keep; it is never opened.
    const mode_t type = before.st_mode & S_IFMT;
    if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK)
        throw FileOpsError::verificationFailed(source);
    refuseOwnPlace(before, target);
    if (itemExists(target))
        throw FileOpsError::conflict(target);

    const QString folder = folderOf(target);
    const QString partial
        = joined(folder, QLatin1Char('.') + stored::uuidText(QUuid::createUuid()) + ".varnholt-partial");
    try {
        if (type == S_IFREG)
            copyVerifiedFile(source, before, partial);
        else
            copyVerifiedItem(source, partial);
        if (hooks.beforeRenaming)
            hooks.beforeRenaming(target);
        const int error = renameWithoutReplacing(partial, target);
        if (error == EEXIST)
            throw FileOpsError::conflict(target);
        if (error != 0)
            throw SystemError::fromErrno(QStringLiteral("copy %1").arg(lastPathComponent(source)), error);
        // The new name must be on the device before the original may go.
        syncFolder(folder);
    } catch (const UnsupportedItem&) {
        discard(partial);
        throw FileOpsError::verificationFailed(source);
    } catch (...) {
        discard(partial);
        throw;
    }
}

void moveOrCopy(const QString& sourcePath, const QString& targetPath)
{
    const QString source = QDir::cleanPath(sourcePath);
    const QString target = QDir::cleanPath(targetPath);
    // The item's own device decides: a link moves as a link, wherever it points.
    const struct stat info = attributesOf(source, "move %1");
    refuseOwnPlace(info, target);
    const auto targetVolume = volumeIdentifier(folderOf(target));
    if (targetVolume && *targetVolume == quint64(info.st_dev)) {
        if (hooks.beforeRenaming)
            hooks.beforeRenaming(target);
        const int error = renameWithoutReplacing(source, target);
        if (error == 0)
            return;
        if (error == EEXIST)
            throw FileOpsError::conflict(target);
        // One file system mounted at two places can't rename between them: copy instead.
        if (error != EXDEV)
            throw SystemError::fromErrno(QStringLiteral("move %1").arg(lastPathComponent(source)), error);
    }
    copyAndVerify(source, target);
    removeCopiedOriginal(source, target);
}

// Each work is named before it is awaited; see inBackground.
QCoro::Task<QList<MoveStep>> fileIntoFolder(QString item, QString folder, std::optional<ProjectDrive> drive)
{
    const auto work = [item = QDir::cleanPath(item), folder = QDir::cleanPath(folder), drive] {
        return fileIntoFolderNow(item, folder, drive);
    };
    co_return co_await inBackground(work);
}

QCoro::Task<QList<MoveStep>> replaceExisting(
    QString existing, QString incoming, std::optional<ProjectDrive> drive)
{
    const auto work = [existing = QDir::cleanPath(existing), incoming = QDir::cleanPath(incoming), drive] {
        return replaceExistingNow(existing, incoming, drive);
    };
    co_return co_await inBackground(work);
}

QCoro::Task<QList<MoveStep>> moveToTrash(QString item)
{
    const auto work = [item = QDir::cleanPath(item)] { return moveToTrashNow(item); };
    co_return co_await inBackground(work);
}

QCoro::Task<> undoSteps(QList<MoveStep> steps)
{
    const auto work = [steps] { undoStepsNow(steps); };
    co_await inBackground(work);
}

void setFileOperationHooks(FileOperationHooks newHooks)
{
    hooks = std::move(newHooks);
}
