#pragma once

#include "model/FileOperations.h"
#include "model/MoveRecord.h"

#include <QSet>

#include <memory>

// A move happens on the disk first and gets its line in the moves log after: a process killed
// between the two would leave a move that happened off the record. So the steps of an action are
// first announced, in one synced line of `intended` steps; each step then gets its own line as it
// is done (as always), or a `notDone` line when it isn't. The next start looks up on the disk each
// step that an earlier run announced and left without a line, and writes the line it lacks.
//
// A step's line answers the announcement that names the same kind of step from the same place
// (an undo's line names the step it undid), so lines written before announcements existed, and
// readers that don't know them, read as they always did: announcements record no steps.

// This process, as its announcements name it, so that the next start tells its own apart.
QUuid currentRun();

// The steps of one action announced before any of them starts, and what became of them. One
// thread at a time (the worker that carries the steps out).
class AnnouncedSteps
{
public:
    // Announces `steps` in one synced line with the action's id and summary (nothing when empty).
    // Throws JournalFailure when the log can't take the line: nothing may move then.
    AnnouncedSteps(const QUuid& id, const QString& summary, const QList<IntendedStep>& steps);

    // The recorder `record`, noting each step it is told of as done.
    StepRecorder noting(StepRecorder record);
    // Writes one notDone line for the announced steps that have had no line: the action is over
    // without them.
    void retractRest();

private:
    QUuid m_id;
    QString m_summary;
    QList<IntendedStep> m_steps;
    std::shared_ptr<QSet<std::pair<int, QString>>> m_done;
};

// Writes the line that each step announced by an earlier run still lacks, as the disk shows it:
// the step's own line when its item lies where the step takes it, else a notDone line. A move
// across volumes that was killed after its verified copy took its final name is finished first:
// its original is removed when it still matches the copy. Reads only what the log gained since
// the last time (its length then is kept in "moves.jsonl.checked"). Blocking: off the main
// thread, once at start.
void completeInterruptedSteps();
QString checkedJournalPath();
