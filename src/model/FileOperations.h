#pragma once

#include "model/MoveRecord.h"
#include "model/Project.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The only code that moves, copies, trashes or restores the user's files. Items keep their names,
// nothing is ever replaced (a clash is FileOpsError::conflict), and every operation returns the
// steps it carried out so that undoSteps can reverse them.
//
// A move within one volume is a rename. Across volumes the item is copied beside the target under
// ".<UUID>.varnholt-partial", made durable, verified against the original from the device, renamed
// into place, and only then is the original removed. The partial copy never outlives a failure.

// Moves the item into the folder (created when missing) under its own name: one `moved` step.
// Throws FileOpsError missing, driveDisconnected, conflict, invalidDestination (a folder into
// itself), verificationFailed, or a SystemError.
QCoro::Task<QList<MoveStep>> fileIntoFolder(QString item, QString folder, std::optional<ProjectDrive> drive);

// Trashes `existing` and moves `incoming` into its place: the trash step, then one `moved` step.
// When the move fails the trashed item is put back and the move's error is thrown; when that fails
// too, a FileOperationFailure carries the move's error and the steps still to undo.
QCoro::Task<QList<MoveStep>> replaceExisting(
    QString existing, QString incoming, std::optional<ProjectDrive> drive);

// Moves the item to the Trash: one `trashed` step with the item's place in the Trash.
QCoro::Task<QList<MoveStep>> moveToTrash(QString item);

// Undoes the steps from last to first. Throws FileOperationFailure with the underlying error and
// the steps not yet undone (the failed one included), so a retry continues where this stopped.
QCoro::Task<> undoSteps(QList<MoveStep> steps);

// The synchronous building blocks, for work that already runs off the main thread.
void moveOrCopy(const QString& source, const QString& target);
void copyAndVerify(const QString& source, const QString& target); // the target must not exist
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
    // Stands in for requireDrive.
    std::function<void(const QString& target, const std::optional<ProjectDrive>& drive)> checkDrive = {};
};
void setFileOperationHooks(FileOperationHooks hooks);
