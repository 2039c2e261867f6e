#pragma once

#include "model/MoveRecord.h"
#include "model/Project.h"
#include "model/ProjectLocation.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

class PartialCopy;

// The only code that moves, copies, trashes or restores the user's files. Items keep their names,
// nothing is ever replaced (a clash is FileOpsError::conflict), and every operation returns the
// steps it carried out so that undoSteps can reverse them.
//
// A move within one volume is a rename. Across volumes the item is copied beside the target under
// ".<UUID>.varnholt-partial", made durable, verified against the original from the device, renamed
// into place, and only then is the original removed. A file still being written (open for writing
// in any process, or changed since its move began) is not: it stays, its copy goes again, and the
// move fails with stillBeingWritten, since what the writer wrote after would be lost with it. The
// partial copy never outlives a failure; one left by a killed process is found again and removed
// (see PartialCopies.h).
//
// No folder is ever made where a drive belongs but is not mounted: that is driveDisconnected.

// Told of each step on the worker thread the moment it has been carried out (`undone` false) or
// undone (true), before the next one starts: the caller records it in the moves log there, so a
// process killed part-way leaves every move it made on record. When it throws, the operation
// stops there: it throws JournalFailure with the steps it carried out (an undo, FileOperationFailure
// with the steps still to undo).
using StepRecorder = std::function<void(const MoveStep& step, bool undone)>;

// Moves the item into the folder (created when missing) under its own name: one `moved` step.
// Throws FileOpsError missing, driveDisconnected, conflict, invalidDestination (a folder into
// itself), verificationFailed, stillBeingWritten, driveLost (a drive pulled out mid-move), or a
// SystemError.
QCoro::Task<QList<MoveStep>> fileIntoFolder(
    QString item, QString folder, std::optional<ProjectDrive> drive, StepRecorder record = {});

// Trashes `existing` and moves `incoming` into its place: the trash step, then one `moved` step.
// When the move fails the trashed item is put back and the move's error is thrown; when that fails
// too, a FileOperationFailure carries the move's error and the steps still to undo.
QCoro::Task<QList<MoveStep>> replaceExisting(
    QString existing, QString incoming, std::optional<ProjectDrive> drive, StepRecorder record = {});

// Moves the item to the Trash: one `trashed` step with the item's place in the Trash.
QCoro::Task<QList<MoveStep>> moveToTrash(QString item, StepRecorder record = {});

// Undoes the steps from last to first. A step whose item is back at its place already (another
// program put it back) counts as undone. Offloaded names of one file come back as names of one
// file; an offloaded item whose copy is gone fails with missing (naming the copy), one whose copy
// is not what was verified when it went fails with copyChanged. A step that would take an item
// from, or put it back on, one of `volumes` while that volume is not mounted where it was fails
// with driveDisconnected, naming the item; one whose volume goes while the item is copied fails
// with driveLost.
// Throws FileOperationFailure with the underlying error and the steps not yet undone (the failed
// one included), so a retry continues where this stopped.
QCoro::Task<> undoSteps(QList<MoveStep> steps, QList<VolumeInfo> volumes = {}, StepRecorder record = {});

// The volumes (not the system's own disks) that hold the places the steps would take items from
// and put them back to, for undoSteps to require later. Reads the file system: off the main thread.
QList<VolumeInfo> restoringVolumes(const QList<MoveStep>& steps);

// The folder of a project's subfolder. Throws FileOpsError::outsideProject when the subfolder
// leads out of the project's folder ("../x"): nothing is ever written there through a subfolder.
QString roleFolder(const Project& project, const Role& role);

// The operations on the calling thread, for work that already runs off the main thread (one pass
// over all the files of a card). `expected` is the item as it was listed: one swapped in under its
// name since is refused with FileOpsError::replaced, checked again right before the rename and as a
// copy opens it. `place` is where trashing should put the item (from plannedTrashing).
QList<MoveStep> fileIntoFolderBlocking(const QString& item, const QString& folder,
    const std::optional<ProjectDrive>& drive, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected = std::nullopt);
QList<MoveStep> moveToTrashBlocking(const QString& item, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected = std::nullopt, const QString& place = {});
QList<MoveStep> replaceExistingBlocking(const QString& existing, const QString& incoming,
    const std::optional<ProjectDrive>& drive, const StepRecorder& record,
    const std::optional<ItemIdentity>& expected = std::nullopt, const QString& place = {});
void undoStepsBlocking(const QList<MoveStep>& steps, const QList<VolumeInfo>& volumes, const StepRecorder& record);

// The step an operation is about to make, with the item it moves, for announcing it in the moves
// log before it starts (see MoveIntents.h); none when the item is not there to move. Read on the
// worker, right before the operation.
std::optional<IntendedStep> plannedFiling(
    const QString& item, const QString& folder, const std::optional<ItemIdentity>& expected);
std::optional<IntendedStep> plannedTrashing(const QString& item, const std::optional<ItemIdentity>& expected);
// The steps undoSteps would undo, in the order it undoes them.
QList<IntendedStep> plannedUndo(const QList<MoveStep>& steps);

// The synchronous building blocks, for work that already runs off the main thread.
void moveOrCopy(const QString& source, const QString& target);

// What a verified copy does besides copying.
struct CopyOptions
{
    // Called as each piece of a regular file is copied: what it throws stops the copy, the partial
    // is removed, and the error goes on to the caller.
    std::function<void()> whileCopying = {};
    // What the source must be (a drive's copy being put back): anything else throws copyChanged,
    // and nothing takes the target's name.
    std::optional<CopyCheck> expected = {};
    // Marks the copy of a file as one this program made and verified (see ownCopyMark). A mark the
    // source carries is never kept.
    bool markAsOwn = false;
    // The item at the target that the copy takes the place of. It must still be that item when the
    // copy, verified, takes its name in one swap; only then is it removed.
    std::optional<struct stat> replacing = {};
};

// Copies the item under a partial name beside the target, verifies the copy, and gives it the
// target's name, which must be free (unless `replacing`). Returns what the copy was verified to be
// (none for a folder).
std::optional<CopyCheck> copyVerified(
    const QString& source, const QString& target, const CopyOptions& options);
// The same with only a `whileCopying`.
std::optional<CopyCheck> copyAndVerify(
    const QString& source, const QString& target, const std::function<void()>& whileCopying = {});
// A verified copy of a regular file in two halves, so that many files share one sync of their
// drive: made, the copy is written under its partial name and left for the caller to put on the
// device (syncfs of the drive); `finish` then reads it back from the device, compares it with
// what was read of the source, and gives it the target's name, which is on the device once the
// drive is synced again. Throws as copyVerified does, UnsupportedItem for anything but a regular
// file; a copy never finished leaves no partial behind.
class StagedCopy
{
public:
    StagedCopy(const QString& source, const QString& target, const CopyOptions& options);
    ~StagedCopy();
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    CopyCheck finish();

private:
    QString m_source;
    QString m_target;
    CopyOptions m_options;
    struct stat m_before {};
    QByteArray m_digest;
    std::unique_ptr<PartialCopy> m_copy;
    bool m_finished = false;
};

// What the file or link at `path` is now; a file is read whole. None for any other kind of item.
// Throws SystemError.
std::optional<CopyCheck> checkOf(const QString& path);
// What this program verified the file at `path` to be when it made it there, as the file's mark
// says (an extended attribute, where the file system keeps them); none for an unmarked item. The
// mark alone proves nothing: compare it with checkOf.
std::optional<CopyCheck> ownCopyMark(const QString& path);
bool itemExists(const QString& path); // a dangling link exists
std::optional<quint64> volumeIdentifier(const QString& path); // of the nearest existing ancestor

// Moments that tests need to reach and can't time from outside. Set them only while no operation
// runs; default-constructed hooks restore the normal behaviour.
struct FileOperationHooks
{
    // Called with the finished temporary copy, before it is verified.
    std::function<void(const QString& partial)> beforeVerifying = {};
    // Called just before an item takes its final name.
    std::function<void(const QString& target)> beforeRenaming = {};
    // Called with an item's place in the Trash, claimed, just before the item is renamed into it.
    std::function<void(const QString& place)> beforeTrashing = {};
    // Called with the original once its copy across volumes has its final name, before the
    // original is looked at once more (still being written?) and removed.
    std::function<void(const QString& original)> beforeRemovingOriginal = {};
    // Called once a step has been carried out (or undone), before it is told to the recorder.
    std::function<void(const MoveStep& step, bool undone)> beforeRecording = {};
    // Stands in for requireDrive.
    std::function<void(const QString& target, const std::optional<ProjectDrive>& drive)> checkDrive = {};
};
void setFileOperationHooks(FileOperationHooks hooks);
