#pragma once

#include "model/FileOperations.h"
#include "offload/OffloadEngine.h"

#include <QList>

// What an undo of an offload passed over: originals whose copy is gone from the drive, and those
// whose copy is no longer what was verified when they went (changed, replaced by a folder, a link
// pointed elsewhere). Nothing was written in their place.
struct UndoLeftovers
{
    QList<MoveStep> missing;
    QList<MoveStep> changed;

    bool isEmpty() const { return missing.isEmpty() && changed.isEmpty(); }
};

// Undoes an offload's steps from last to first, as undoSteps does, except that an original whose
// copy can't be put back (see UndoLeftovers) is passed over and the rest go on. The copies are
// looked for only while the drives they were made on (one of `drives`) are mounted: else
// driveDisconnected, nothing undone.
// Throws FileOperationFailure with what stopped it and every step not undone, the passed-over ones
// included, so a retry starts again with them. Blocking.
UndoLeftovers undoOffloadSteps(
    const QList<MoveStep>& steps, const QList<OffloadDestination>& drives, const StepRecorder& record);

// Which of the steps' copies on the drive are no longer what was verified when their originals
// went (a copy without a record of that counts as changed). Reads every copy whole. Blocking.
UndoLeftovers copiesNotAsVerified(const QList<MoveStep>& steps);
