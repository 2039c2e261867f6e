#pragma once

#include "model/Project.h"
#include "offload/OffloadRecords.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

// Before an offload frees the first original, it notes in the home folder everything freeing will
// do. A run that ends normally has its outcome applied by the offload model; a run killed part-way
// leaves its note behind, and the next start completes it from what is on the disk: each original
// that went, and each folder removed, is put in the moves log if it is not there yet, and a project
// whose originals all went is marked as offloaded. A project of which only some originals went is
// handed back as interrupted, for the person to finish or undo. A note stays until nothing is left
// to complete or decide.

struct PendingOffload
{
    QUuid id; // of the moves log's record that the steps are written under
    QString summary; // that record's summary
    QUuid projectID;
    OffloadNote note; // where the project went
    // The moves log's size when the note was made: the run's steps are logged after it.
    qint64 journalSize = 0;
    FreeingPlan plan;

    friend bool operator==(const PendingOffload&, const PendingOffload&) = default;
};

// The folder of the notes, in the home folder.
QString pendingOffloadsFolder();
// Notes the offload, on the disk before it returns. Throws SystemError.
void notePendingOffload(const PendingOffload& pending);
// The note is no longer needed; none there is no error.
void dropPendingOffload(const QUuid& id);
// Every note there, oldest first; one that can't be read (a run killed while writing it had not
// begun freeing) is dropped.
QList<PendingOffload> pendingOffloads();

// An offload killed after freeing some of a project's originals and before the last: the rest are
// still on this computer, the freed ones only on the drive.
struct InterruptedOffload
{
    PendingOffload pending;
    // What freeing did, in its order, as undo takes it back: originals removed (each with what its
    // copy was verified to be), trashed (where the Trash holds them now) and folders removed.
    QList<MoveStep> freed;

    friend bool operator==(const InterruptedOffload&, const InterruptedOffload&) = default;
};

struct CompletedOffloads
{
    QList<std::pair<QUuid, OffloadNote>> toMark; // projects whose originals all went, with where
    QList<InterruptedOffload> interrupted; // oldest first
};

// Completes the notes left by earlier runs, `projects` being the stored projects as they are now:
// appends what happened but is not logged to the moves log, drops the notes with nothing left to
// do, and returns the projects to mark as offloaded and the offloads left half done. Blocking.
CompletedOffloads completePendingOffloads(const QList<Project>& projects);
