/*
 * Puts offloaded originals back from their copies on a drive, and separately checks such copies
 * against the record made when they were verified. An undo first makes sure the drive is mounted,
 * then sets aside steps whose copy is already seen to be gone or changed, and hands the rest to
 * undoStepsBlocking, again after each failure that can be passed over. The set of undone steps
 * lets a failure report what is left.
 */
#include "offload/OffloadUndo.h"

#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QSet>

#include <algorithm>

#include <cerrno>

namespace offloadUndo {

// A copy that is plainly not what was verified, by its type, size or link text, is known without
// reading it; its contents are compared as it is copied back.
bool plainlyChanged(const MoveStep& step, const struct stat& copy)
{
    // Without a check there is nothing to compare with, so the step goes on to the undo.
    if (!step.check)
        return false;
    if (step.check->type == CopyCheck::Type::link)
        return !S_ISLNK(copy.st_mode) || linkTextOf(step.second) != step.check->linkText;
    return !S_ISREG(copy.st_mode) || qint64(copy.st_size) != step.check->size;
}

// A copy is missing only where its drive is mounted: on an empty mount point every copy would be.
void requireDrives(const QList<MoveStep>& steps, const QList<OffloadDestination>& drives)
{
    std::optional<QList<Mount>> table;
    for (const MoveStep& step : steps) {
        if (step.kind != MoveStep::Kind::offloaded)
            continue;
        if (!table)
            table = Mounts::current()->read();
        const std::optional<Mount> holding = Mounts::mountHolding(cleanPath(step.second), *table);
        // A bind mount of a subfolder has a root other than "/" and doesn't count as the drive.
        const bool mounted = holding && holding->root == QLatin1StringView("/")
            && std::any_of(drives.cbegin(), drives.cend(), [&](const OffloadDestination& drive) {
                   return holding->uuid.value_or(holding->mountPoint) == drive.volumeID;
               });
        if (!mounted)
            throw FileOpsError::driveDisconnected(
                drives.isEmpty() ? QString() : drives.last().volumeName, step.first);
    }
}

bool passedOver(const MoveStep& step, const Failure& underlying)
{
    const auto* error = dynamic_cast<const FileOpsError*>(&underlying);
    // A missing item other than the copy itself still stops the undo.
    return step.kind == MoveStep::Kind::offloaded && error
        && (error->kind() == FileOpsError::Kind::copyChanged
            || (error->kind() == FileOpsError::Kind::missing && error->value() == cleanPath(step.second)));
}

} // namespace offloadUndo

using namespace offloadUndo;

UndoLeftovers undoOffloadSteps(
    const QList<MoveStep>& steps, const QList<OffloadDestination>& drives, const StepRecorder& record)
{
    QSet<MoveStep> undone;
    const StepRecorder noting = [&](const MoveStep& step, bool isUndone) {
        if (isUndone)
            undone.insert(step);
        if (record)
            record(step, isUndone);
    };
    const auto notUndone = [&] {
        QList<MoveStep> left;
        // Filtered from the full list, so passed-over steps stay in it, in their original order.
        for (const MoveStep& step : steps) {
            if (!undone.contains(step))
                left.append(step);
        }
        return left;
    };
    try {
        requireDrives(steps, drives);
    } catch (const Failure& failure) {
        throw FileOperationFailure(failure.clone(), steps);
    }

    UndoLeftovers leftovers;
    QList<MoveStep> toUndo;
    for (const MoveStep& step : steps) {
        if (step.kind == MoveStep::Kind::offloaded && !itemExists(step.first)) {
            const std::optional<struct stat> copy = itemAttributes(step.second);
            // These two errors mean the copy is absent; after another, such as EACCES, the step
            // stays in the undo. The test reads errno, so no call may come between it and the
            // lookup.
            if (!copy && (errno == ENOENT || errno == ENOTDIR)) {
                leftovers.missing.append(step);
                continue;
            }
            if (copy && plainlyChanged(step, *copy)) {
                leftovers.changed.append(step);
                continue;
            }
        }
        toUndo.append(step);
    }
    const QList<VolumeInfo> volumes = restoringVolumes(steps);
    for (;;) {
        try {
            undoStepsBlocking(toUndo, volumes, noting);
            return leftovers;
        } catch (const FileOperationFailure& failure) {
            // Undoing runs from the end, so the last remaining step is the one that failed.
            const MoveStep failed = failure.remainingSteps().last();
            if (!passedOver(failed, failure.underlying()))
                throw FileOperationFailure(failure.underlyingPointer(), notUndone());
            const auto* error = dynamic_cast<const FileOpsError*>(&failure.underlying());
            (error->kind() == FileOpsError::Kind::copyChanged ? leftovers.changed : leftovers.missing)
                .append(failed);
            toUndo = failure.remainingSteps();
            // With steps a, b, c and d, where d is undone and c fails, a, b and c remain: c joins
            // the leftovers and the next round gets a and b. Each such round drops a step, so the
            // loop ends.
            toUndo.removeLast();
        }
    }
}

UndoLeftovers copiesNotAsVerified(const QList<MoveStep>& steps)
{
    UndoLeftovers leftovers;
    for (const MoveStep& step : steps) {
        if (step.kind != MoveStep::Kind::offloaded)
            continue;
        if (!itemExists(step.second)) {
            leftovers.missing.append(step);
            continue;
        }
        std::optional<CopyCheck> now;
        try {
            now = checkOf(step.second);
        } catch (const Failure&) {
            // Unreadable is not verified.
        }
        // Two empty checks would compare equal, so a step without one is caught first. A copy that
        // couldn't be read leaves the new check empty and counts as changed.
        if (!step.check || now != step.check)
            leftovers.changed.append(step);
    }
    return leftovers;
}
