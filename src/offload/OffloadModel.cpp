/*
 * Drives offloads of projects to a drive for the page that shows them, and keeps what is needed to
 * undo or finish them. start and finishInterrupted both lead into run, which takes the chosen
 * projects one after another through offloadProject and turns each outcome into progress, a
 * failure text, an undo record or an offloaded mark. Engine callbacks run on other threads, so
 * they write to the moves log or pass reports through a relay, while the model's members are
 * changed on its own thread. One action identifier ties together an offload's log entries, its
 * pending note and its undo record. A run and an undo exclude each other through m_isRunning and
 * m_restoring, and each coroutine checks after a wait that the model still exists.
 */
#include "offload/OffloadModel.h"

#include "app/AppModel.h"
#include "model/FileItem.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "motion/Feedback.h"
#include "offload/OffloadEngine.h"
#include "offload/OffloadUndo.h"
#include "offload/PendingOffloads.h"
#include "platform/Background.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/stat.h>

namespace offloadModel {

// Text that isn't a UUID gives the null QUuid rather than an error, so the lookups by text below
// simply find nothing for it.
QUuid uuidFrom(const QString& text)
{
    return QUuid::fromString(text);
}

// Writes each step to the moves log, synced, as the engine or the undo carries it out.
StepRecorder journalSteps(const QUuid& actionID, const QString& summary)
{
    // Each step becomes a log entry of its own with the same action identifier, so an undo that is
    // cut short leaves a line for what it had done. The flag picks the wording: a step taken back
    // is logged with "Undo: " before the summary.
    return [actionID, summary](const MoveStep& step, bool undone) {
        writeToJournal({actionID, QDateTime::currentDateTimeUtc(),
            undone ? QStringLiteral("Undo: ") + summary : summary, {step}});
    };
}

// The engine reports each file it copies or frees; the page is told a few times a second at most,
// the newest report each time, so that a project of many small files costs the main thread nothing
// per file.
struct ProgressRelay
{
    // Guards both members below: the engine's thread writes the report, the receiver's thread
    // takes it.
    std::mutex lock;
    std::optional<OffloadProgress> waiting; // taken by the next delivery, already on its way
    // Starts at the clock's epoch, normally long enough ago that the first report goes out without
    // delay.
    std::chrono::steady_clock::time_point lastDelivered;
};

constexpr std::chrono::milliseconds progressInterval {250};

// On the engine's thread: the report waits for the delivery on its way, or starts one.
void relayProgress(const std::shared_ptr<ProgressRelay>& relay, const OffloadProgress& report,
    QPointer<QObject> receiver, std::function<void(const OffloadProgress&)> deliver)
{
    // Worked out under the lock, but used after it is released, so that nothing is posted while
    // the lock is held.
    std::chrono::milliseconds delay {0};
    {
        const std::lock_guard guard(relay->lock);
        // A value still in `waiting` means a delivery is under way and will pick up whatever
        // stands there when it fires. Replacing the value is then enough; posting again would
        // queue one call per file.
        const bool onItsWay = relay->waiting.has_value();
        relay->waiting = report;
        if (onItsWay)
            return;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - relay->lastDelivered);
        // The rest of the interval since the last delivery: after 100 ms the report waits 150 ms
        // more, and after a second 250 - 1000 is negative, so it is clamped to 0 and goes at once.
        delay = std::clamp(progressInterval - since, std::chrono::milliseconds {0}, progressInterval);
    }
    QObject* context = receiver.data();
    if (!context)
        return;
    // Queued, so that the lambda runs on the receiver's thread. The timer has to be started there,
    // since it needs that thread's event loop.
    QMetaObject::invokeMethod(
        context,
        [relay, receiver, deliver = std::move(deliver), delay] {
            // The receiver may have gone between the posting and this call.
            if (!receiver)
                return;
            QTimer::singleShot(delay, receiver.data(), [relay, deliver] {
                std::optional<OffloadProgress> newest;
                {
                    const std::lock_guard guard(relay->lock);
                    // Emptying `waiting` lets the next report start a new delivery. Taking the
                    // value and setting the time under one lock means that a report arriving now
                    // is either taken here or starts its own delivery.
                    newest = std::exchange(relay->waiting, std::nullopt);
                    relay->lastDelivered = std::chrono::steady_clock::now();
                }
                // Delivered outside the lock, so the engine isn't held up by what the page does
                // with the report.
                if (newest)
                    deliver(*newest);
            });
        },
        Qt::QueuedConnection);
}

// The moves log's size now: a note of an offload reads the log from there.
qint64 journalSize()
{
    struct stat info
    {
    };
    // lstat gives the size of the item itself without following a link. A log that isn't there
    // yet, or can't be looked at, counts as 0, the start of the log.
    return ::lstat(nativePath(journalPath()).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

// Names relative to the project's folder, as the person knows them.
QStringList namesIn(const QList<MoveStep>& steps, const QString& projectFolder)
{
    const QString root = cleanPath(projectFolder);
    QStringList names;
    for (const MoveStep& step : steps) {
        // The "/" is part of the comparison so that a neighbour with a longer name isn't taken for
        // the project: "/home/p2/a" is not inside "/home/p". For "/home/p/raw/a.wav" the name
        // becomes "raw/a.wav"; a path outside the project is shown by its last component alone.
        const bool inside = !root.isEmpty() && step.first.startsWith(root + u'/');
        names.append(displayText(inside ? step.first.mid(root.size() + 1) : lastPathComponent(step.first)));
    }
    return names;
}

// Builds up to two sentences, one for copies that are gone and one for copies that changed, and
// gives an empty text when there are neither. Offloads of one project can have gone to several
// drives, so a drive is named only when they all share that name.
QString leftoversText(
    const UndoLeftovers& leftovers, const QString& projectFolder, const QList<OffloadDestination>& drives)
{
    // Copies on one drive are said to be on it by name.
    QString driveName = QStringLiteral("the drive");
    if (!drives.isEmpty()
        && std::all_of(drives.cbegin(), drives.cend(),
            [&](const OffloadDestination& drive) { return drive.volumeName == drives.first().volumeName; }))
        driveName = drives.first().volumeName;
    QStringList sentences;
    if (const QStringList missing = namesIn(leftovers.missing, projectFolder); !missing.isEmpty()) {
        // The drive's name is filled into the fixed wording before the file names are joined to
        // it, so a file name that contains "%1" stays as it is.
        sentences.append(listedNames(missing)
            + (missing.size() == 1 ? QStringLiteral(" is no longer on %1, so it wasn't put back.")
                                   : QStringLiteral(" are no longer on %1, so they weren't put back."))
                  .arg(driveName));
    }
    if (const QStringList changed = namesIn(leftovers.changed, projectFolder); !changed.isEmpty()) {
        sentences.append(listedNames(changed)
            + (changed.size() == 1
                    ? QStringLiteral(" changed on %1 since it was offloaded, so it wasn't put back.")
                    : QStringLiteral(" changed on %1 since they were offloaded, so they weren't put back."))
                  .arg(driveName));
    }
    return sentences.join(u' ');
}

// A drive that isn't there is named with what to do; any other failure can be retried as it is.
QString undoFailureText(const Failure& failure, const QString& projectName)
{
    // A failure part-way wraps the one that caused it, so the wrapper is opened first; otherwise a
    // drive unplugged in the middle of an undo would get the general message.
    const auto* partway = dynamic_cast<const FileOperationFailure*>(&failure);
    const auto* error = dynamic_cast<const FileOpsError*>(partway ? &partway->underlying() : &failure);
    if (error && error->kind() == FileOpsError::Kind::driveDisconnected)
        return error->value() + QStringLiteral(" isn't connected. Plug it in to put back ") + projectName
            + u'.';
    return failure.message() + QStringLiteral(" You can retry Undo.");
}

} // namespace offloadModel

using namespace offloadModel;

// The model is a direct child of the app, made on first use and owned by it, so later calls find
// the same one. A second instance would have its own idea of what is running and what can be
// undone.
OffloadModel& OffloadModel::of(AppModel& app)
{
    if (auto* model = app.findChild<OffloadModel*>(QString(), Qt::FindDirectChildrenOnly))
        return *model;
    return *new OffloadModel(&app);
}

// The projects now on this computer are noted before the signal is connected. Without that
// starting set, the first state change would treat each of them as having just come back.
OffloadModel::OffloadModel(AppModel* app)
    : QObject(app)
{
    for (const Project& project : app->state().projects) {
        if (!project.offloaded)
            m_candidates.insert(project.id);
    }
    connect(app, &AppModel::stateChanged, this, &OffloadModel::forgetStaleEntries);
}

AppModel& OffloadModel::app() const
{
    // The cast holds because the constructor takes an AppModel and makes it the parent; the model
    // must not be given another parent.
    return *static_cast<AppModel*>(parent());
}

// A project that comes back, or leaves for a drive, starts afresh: no old bar, message or size.
void OffloadModel::forgetStaleEntries()
{
    QSet<QUuid> candidates;
    for (const Project& project : app().state().projects) {
        if (!project.offloaded)
            candidates.insert(project.id);
    }
    // State changes that leave the set of projects on this computer alone stop here, so progress
    // and sizes survive them.
    if (candidates == m_candidates)
        return;
    // What is in one set but not in both. Going from {A, B} to {B, C} gives {C, A}: C has come and
    // A has left, whether to a drive or out of the list, while B keeps its entries.
    const QSet<QUuid> moved = (candidates - m_candidates) + (m_candidates - candidates);
    // Back on this computer: what the notes of its offloads say is done with.
    for (const QUuid& id : candidates - m_candidates)
        dropNotes(id);
    // Stored before the signals below go out, so that a state change set off by one of them is
    // compared with the new set and not handled twice.
    m_candidates = candidates;
    for (const QUuid& id : moved) {
        setProgress(id, std::nullopt);
        if (m_sizes.remove(id) > 0) {
            emit sizesChanged();
            emit incomingBytesChanged();
        }
        // A failure is kept while the project is being put back or can still be undone, because
        // its text may tell the person to retry Undo.
        if (m_restoring != id && !m_undoRecords.contains(id))
            setFailure(id, std::nullopt);
    }
}

void OffloadModel::setVolumeID(const std::optional<QString>& volumeID)
{
    if (m_volumeID == volumeID)
        return;
    m_volumeID = volumeID;
    emit volumeIDChanged();
}

void OffloadModel::setDestination(const std::optional<QString>& destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    emit destinationChanged();
}

void OffloadModel::setSelected(const QSet<QUuid>& selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    emit selectedChanged();
    emit incomingBytesChanged();
}

void OffloadModel::setSizes(const QHash<QUuid, qint64>& sizes)
{
    if (m_sizes == sizes)
        return;
    m_sizes = sizes;
    emit sizesChanged();
    emit incomingBytesChanged();
}

void OffloadModel::setKeepSkeleton(bool keep)
{
    if (m_keepSkeleton == keep)
        return;
    m_keepSkeleton = keep;
    emit keepSkeletonChanged();
}

void OffloadModel::setOriginals(OriginalsPolicy policy)
{
    if (m_originals == policy)
        return;
    m_originals = policy;
    emit originalsChanged();
}

qint64 OffloadModel::incomingBytes() const
{
    qint64 total = 0;
    // A selected project whose size isn't known yet counts as 0, so the total can grow as sizes
    // arrive.
    for (const QUuid& id : m_selected)
        total += m_sizes.value(id, 0);
    return total;
}

void OffloadModel::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

// Sets the text for one project, or clears it when given nothing. Clearing an entry that isn't
// there emits nothing; setting one emits even when the text is the same.
void OffloadModel::setFailure(const QUuid& projectID, const std::optional<QString>& failure)
{
    if (failure)
        m_failures.insert(projectID, *failure);
    else if (m_failures.remove(projectID) == 0)
        return;
    emit failuresChanged();
}

void OffloadModel::setProgress(const QUuid& projectID, const std::optional<OffloadProgress>& progress)
{
    if (progress)
        m_progress.insert(projectID, *progress);
    else if (m_progress.remove(projectID) == 0)
        return;
    emit progressChanged();
}

void OffloadModel::setFreedBytes(qint64 bytes)
{
    if (m_freedBytes == bytes)
        return;
    m_freedBytes = bytes;
    emit freedBytesChanged();
}

void OffloadModel::setRestoring(const std::optional<QUuid>& projectID)
{
    if (m_restoring == projectID)
        return;
    m_restoring = projectID;
    emit restoringChanged();
}

// Does nothing while a run or an undo is under way, since both change the same records. The
// selection and the destination are copied into the plan, so changing them on the page doesn't
// alter a run that has begun.
void OffloadModel::start(const Volume& drive)
{
    if (m_isRunning || m_restoring)
        return;
    if (!m_destination) {
        app().setAccessProblem(QStringLiteral("Choose the destination folder on the drive to allow access."));
        return;
    }
    setRunning(true);
    // Each run gets a flag of its own, so a stop meant for an earlier run can't reach this one.
    m_stop = std::make_shared<std::atomic_bool>(false);
    // Runs on by itself; the stop flag is its handle.
    run(drive, m_stop, {m_selected, *m_destination, std::nullopt});
}

// Only asks: the engine reads the flag until freeing begins, and run reads it between projects.
// isRunning stays true until the run has wound up.
void OffloadModel::stop()
{
    if (m_stop)
        m_stop->store(true);
}

// The parameters are taken by value because the caller doesn't wait: references would dangle after
// the first suspension.
QCoro::Task<> OffloadModel::run(Volume drive, std::shared_ptr<std::atomic_bool> stop, RunPlan plan)
{
    // The model can be destroyed while the coroutine is suspended. After each co_await this
    // pointer is checked before a member is touched.
    const QPointer self(this);
    if (plan.destination.isEmpty() || plan.projects.isEmpty()) {
        setRunning(false);
        co_return;
    }
    setRunning(true);
    setFreedBytes(0);
    if (!m_finished.isEmpty()) {
        m_finished.clear();
        emit finishedChanged();
    }
    if (!m_failures.isEmpty()) {
        m_failures.clear();
        emit failuresChanged();
    }

    // The folder is kept relative to the drive's root, so the drive is found again by its
    // identifier even when it comes back at another mount point.
    const QString root = cleanPath(drive.url);
    const QString folder = cleanPath(plan.destination);
    // The destination has to lie on the chosen drive. When it doesn't, the relative folder below
    // is left empty, and each project is refused in the loop before that value is used.
    const bool onDrive = isPathWithin(folder, root);
    // With the root "/media/usb" and the folder "/media/usb/Done/2024", 11 characters are dropped
    // and "Done/2024" is left. The root "/" already ends in its slash, so there just 1 character
    // goes.
    const OffloadDestination destination {drive.id, drive.name,
        !onDrive || folder == root ? QString() : folder.mid(root == QLatin1StringView("/") ? 1 : root.size() + 1)};

    // Copies, in the app's order: the state can change while the loop is suspended, and marking a
    // project offloaded changes it too. Identifiers that match no project are left out.
    QList<Project> targets;
    for (const Project& project : app().state().projects) {
        if (plan.projects.contains(project.id))
            targets.append(project);
    }

    for (const Project& project : std::as_const(targets)) {
        // A stop between two projects ends the run here; the projects not reached get no failure
        // and stay selected.
        if (stop->load())
            break;
        const ProjectLocation location = projectLocation(project, app().volumes().mounted());
        if (!location.isAvailable()) {
            // One project that can't be reached doesn't end the run: it gets its message and the
            // next one is tried.
            setFailure(project.id,
                location.driveName() + QStringLiteral(" isn't connected. Plug it in to offload this project."));
            continue;
        }
        std::optional<QString> refusal = co_await app().drives().offloadRefusal(project);
        if (!self)
            co_return;
        if (!onDrive)
            refusal = QStringLiteral("Choose a folder on ") + drive.name + u'.';
        if (refusal) {
            setProgress(project.id, std::nullopt);
            setFailure(project.id, *refusal);
            playProblemFeedback();
            continue;
        }

        // Names this try for progress reports only. The action identifier below is the one that
        // goes to the log and the pending note.
        const QUuid runID = QUuid::createUuid();
        m_progressRun = runID;
        // A bar left from an earlier try would make reportProgress turn down the new reports as a
        // step backwards.
        setProgress(project.id, std::nullopt);
        const QUuid actionID = QUuid::createUuid();
        // Used for the wording of the log entry. The place the project really went to is taken
        // from the result.
        const QString target = folder + u'/' + lastPathComponent(cleanPath(project.rootPath));
        const QString summary = QStringLiteral("Offloaded ") + project.name + QStringLiteral(" to ") + displayText(target);
        // Set on the engine's thread and read here after the wait, hence atomic, and shared so
        // that it lives as long as the callback.
        const auto noted = std::make_shared<std::atomic_bool>(false);
        const OffloadRequest request {
            .projectFolder = project.rootPath,
            .projectName = project.name,
            .destination = destination,
            .keepSkeleton = m_keepSkeleton,
            .originals = plan.originals.value_or(m_originals),
            .report =
                [self, runID, projectID = project.id, relay = std::make_shared<ProgressRelay>()](
                    const OffloadProgress& report) {
                    // Handed to the main thread; a report arriving after its project is done is dropped there.
                    relayProgress(relay, report, self.data(), [self, runID, projectID](const OffloadProgress& newest) {
                        if (self)
                            self->reportProgress(runID, projectID, newest);
                    });
                },
            .stop = stop,
            .record =
                [actionID, summary](const QList<MoveStep>& steps) {
                    // One entry for a batch, each under the same action identifier. If the writing
                    // throws, the engine ends the run, so originals don't go on being freed
                    // without a record.
                    writeToJournal({actionID, QDateTime::currentDateTimeUtc(), summary, steps});
                },
            .intend =
                [actionID, summary, projectID = project.id, drive, noted](const FreeingPlan& plan) {
                    const OffloadNote note {
                        drive.name, drive.id, plan.destination, QDateTime::currentDateTimeUtc()};
                    // The engine calls this before the first original goes, so the log size taken
                    // here lies ahead of the lines that this offload's steps will add.
                    notePendingOffload({actionID, summary, projectID, note, journalSize(), plan});
                    // Reached only when the note was written; if that throws, there is no note to
                    // keep or drop later.
                    noted->store(true);
                },
        };
        const OriginalsPolicy policy = request.originals;
        app().drives().setOffloading(project.id, true);
        std::optional<OffloadResult> result;
        std::shared_ptr<const Failure> failure;
        try {
            // The settings for folders and originals were read when the request was made, so
            // changing them during a run affects the projects still to come, not this one.
            result = co_await offloadProject(request);
        } catch (const Failure& error) {
            // Cloned because the exception ends with the handler, and a co_await isn't allowed
            // inside one; the failure is dealt with further down.
            failure = error.clone();
        }
        if (!self)
            co_return;
        app().drives().setOffloading(project.id, false);
        // From here on, reports still queued for this project match no run and are dropped, so
        // they can't overwrite the final state set below.
        m_progressRun.reset();

        if (result) {
            // Recorded before the project is marked offloaded, so the undo is in place, with the
            // pin as it was before, when the state changes.
            recordUndo(result->steps, project, {actionID, QDateTime::currentDateTimeUtc(), summary, {}},
                destination);
            // The pending note outlives a successful offload. Its identifier is kept so that
            // dropNotes can remove it once the project is back.
            if (noted->load())
                m_notes[project.id].append(actionID);
            setProgress(project.id, OffloadProgress {OffloadProgress::Phase::done, result->bytes, result->bytes, {}});
            m_finished.insert(project.id);
            emit finishedChanged();
            // Originals moved to the trash still take up room on this computer, so they aren't
            // counted as freed.
            if (policy == OriginalsPolicy::remove)
                setFreedBytes(m_freedBytes + result->freedBytes);
            if (m_selected.remove(project.id)) {
                emit selectedChanged();
                emit incomingBytesChanged();
            }
            app().drives().markOffloaded(project.id,
                OffloadNote {drive.name, drive.id, result->destination, QDateTime::currentDateTimeUtc()});
            // When this run finished an earlier interrupted offload, that offload no longer needs
            // an answer.
            setInterrupted(project.id, std::nullopt);
            playLandFeedback(std::nullopt, 0);
            continue;
        }
        // A stopped run has freed nothing, so there is nothing to undo; the projects after this
        // one aren't started either.
        if (dynamic_cast<const OffloadStopped*>(failure.get())) {
            setFailure(project.id, failure->message());
            setProgress(project.id, std::nullopt);
            break;
        }
        if (const auto* partway = dynamic_cast<const FileOperationFailure*>(failure.get());
            partway && !partway->remainingSteps().isEmpty()) {
            // Carries the action identifier of the offload itself and no steps of its own, so the
            // log doesn't list them twice.
            const MoveRecord recovery {actionID, QDateTime::currentDateTimeUtc(),
                QStringLiteral("Recover interrupted offload of ") + project.name, {}};
            // Some originals are gone already: their steps become an undo record, so Undo can put
            // them back although the offload failed.
            recordUndo(partway->remainingSteps(), project, recovery, destination);
            // The log says the offload stopped part-way: its steps are the lines above with its id.
            const auto note = [recovery] { appendToJournal(recovery); };
            // Written off the main thread, since the log is a file on disk.
            co_await inBackground(note);
            if (!self)
                co_return;
        }
        // Every step it took is in the moves log already, and the project is not marked offloaded.
        if (noted->load())
            static_cast<void>(QtConcurrent::run(&dropPendingOffload, actionID));
        setFailure(project.id, failure->message());
        setProgress(project.id, std::nullopt);
        playProblemFeedback();
        // No project's originals go while the moves log can't record them.
        if (const auto* partway = dynamic_cast<const FileOperationFailure*>(failure.get());
            partway && dynamic_cast<const JournalFailure*>(&partway->underlying()))
            break;
    }

    setRunning(false);
    // setRunning(false) has already told its listeners. If one of them started another run at
    // once, m_stop is that run's flag and has to stay.
    if (m_stop == stop)
        m_stop.reset();
    // Counts runs that reached the end of the loop, with or without failures. A run given no
    // projects or no destination returns before this.
    ++m_completedRuns;
    emit completedRunsChanged();
    app().volumes().refreshInBackground();
    if (m_failures.isEmpty())
        playClearFeedback({});
}

// Keeps the bar from moving back. A report is dropped when it belongs to another try, is of an
// earlier phase, or has fewer bytes than the one shown: with 500 bytes stored, one of 400 is
// ignored even in a later phase.
void OffloadModel::reportProgress(const QUuid& runID, const QUuid& projectID, const OffloadProgress& report)
{
    if (m_progressRun != runID)
        return;
    const auto stored = m_progress.constFind(projectID);
    if (stored != m_progress.cend()
        && (int(report.phase) < int(stored->phase) || report.copiedBytes < stored->copiedBytes))
        return;
    setProgress(projectID, report);
}

// The steps were written to the moves log one by one as they were done, under the record's id.
void OffloadModel::recordUndo(const QList<MoveStep>& steps, const Project& project, const MoveRecord& made,
    const OffloadDestination& drive)
{
    // Each destination is listed once, however many runs went there; the undo is handed the whole
    // list.
    if (QList<OffloadDestination>& drives = m_undoDrives[project.id]; !drives.contains(drive))
        drives.append(drive);
    auto existing = m_undoRecords.find(project.id);
    if (existing != m_undoRecords.end()) {
        // A project offloaded in two goes has one undo. If 3 steps were done before an
        // interruption and 7 when finishing, the record holds 10 in the order done, under the
        // identifier and summary of the first.
        existing->steps += steps;
    } else {
        MoveRecord record = made;
        record.steps = steps;
        m_undoRecords.insert(project.id, record);
        // Saved with the first record only, so that later steps don't replace the pin the project
        // had before it was offloaded.
        m_previousPins.insert(project.id, project.isPinned);
    }
    emit undoRecordsChanged();
}

void OffloadModel::undoOffload(const QUuid& projectID)
{
    // Turned away silently while a run or another undo is under way, or when there is nothing to
    // undo.
    if (m_isRunning || m_restoring || !m_undoRecords.contains(projectID))
        return;
    // Set before the coroutine starts, so that a second click or a new run is turned away from
    // this moment.
    setRestoring(projectID);
    undo(projectID);
}

QCoro::Task<> OffloadModel::undo(QUuid projectID)
{
    const QPointer self(this);
    // Copies, so the background work doesn't reach into members that the main thread may change.
    const MoveRecord record = m_undoRecords.value(projectID);
    const QList<OffloadDestination> drives = m_undoDrives.value(projectID);
    std::shared_ptr<const Failure> failure;
    UndoLeftovers leftovers;
    try {
        // Named, not a temporary of the co_await: GCC 12 would destroy it twice.
        const auto work = [steps = record.steps, drives, journal = journalSteps(record.id, record.summary),
                              summary = record.summary] {
            UndoLeftovers left = undoOffloadSteps(steps, drives, journal);
            // Once the steps are through, an entry without steps closes the undo in the log. It
            // isn't written when undoOffloadSteps throws.
            appendToJournal(MoveRecord::make(QStringLiteral("Undo: ") + summary, {}));
            return left;
        };
        leftovers = co_await inBackground(work);
    } catch (const Failure& error) {
        failure = error.clone();
    }
    if (!self)
        co_return;
    QString name;
    for (const Project& project : app().state().projects) {
        if (project.id == projectID)
            name = project.name;
    }
    if (failure) {
        if (const auto* partway = dynamic_cast<const FileOperationFailure*>(failure.get())) {
            if (auto kept = m_undoRecords.find(projectID); kept != m_undoRecords.end()) {
                // What is left to undo replaces the record, so a retry doesn't repeat the steps
                // already taken back. Another kind of failure leaves the record whole.
                kept->steps = partway->remainingSteps();
                emit undoRecordsChanged();
            }
        }
        setFailure(projectID, undoFailureText(*failure, name));
        // Released on failure too; otherwise no run or undo could start again.
        setRestoring(std::nullopt);
        co_return;
    }
    // From here the undo went through, so what was kept for the offload goes: record, drives,
    // notes, messages, progress and size.
    m_undoRecords.remove(projectID);
    m_undoDrives.remove(projectID);
    dropNotes(projectID);
    setInterrupted(projectID, std::nullopt);
    emit undoRecordsChanged();
    setFailure(projectID, std::nullopt);
    setProgress(projectID, std::nullopt);
    if (m_sizes.remove(projectID) > 0) {
        emit sizesChanged();
        emit incomingBytesChanged();
    }
    if (m_finished.remove(projectID))
        emit finishedChanged();
    // The whole counter is cleared, not just this project's share, which isn't kept separately.
    setFreedBytes(0);
    // take also removes the saved pin, so the next offload of this project saves a new one.
    // Without a saved value the project comes back pinned.
    const bool wasPinned = m_previousPins.contains(projectID) ? m_previousPins.take(projectID) : true;
    app().drives().restoreOffloaded(projectID, wasPinned);
    // Copies that were missing or changed don't make the undo fail: the project is back, and the
    // message names the files that weren't put back.
    if (!leftovers.isEmpty()) {
        QString folder;
        for (const Project& project : app().state().projects) {
            if (project.id == projectID)
                folder = project.rootPath;
        }
        setFailure(projectID, leftoversText(leftovers, folder, drives));
    }
    app().volumes().refreshInBackground();
    // Released last: until then other runs and undos are turned away, and forgetStaleEntries
    // leaves this project's message alone.
    setRestoring(std::nullopt);
}

void OffloadModel::dropNotes(const QUuid& projectID)
{
    // take empties the list, so each note is dropped once. The work goes to the thread pool and
    // isn't waited for.
    for (const QUuid& id : m_notes.take(projectID))
        static_cast<void>(QtConcurrent::run(&dropPendingOffload, id));
}

// Picks up offloads that were cut off before they ended. The background work sorts the pending
// notes into those whose project just needs marking as offloaded and those that need the person's
// decision, and the project list is looked at again afterwards.
QCoro::Task<> OffloadModel::completeInterruptedOffloads()
{
    const QPointer self(this);
    const auto work = [projects = app().state().projects] { return completePendingOffloads(projects); };
    const CompletedOffloads completed = co_await inBackground(work);
    if (!self)
        co_return;
    // Looks in the present state, because a project may have been removed or marked while the work
    // ran. The pointer leads into that state, so it is fetched anew for each entry and not kept.
    const auto waiting = [this](const QUuid& projectID) -> const Project* {
        for (const Project& project : app().state().projects) {
            if (project.id == projectID && !project.offloaded)
                return &project;
        }
        return nullptr;
    };
    for (const auto& [projectID, note] : completed.toMark) {
        if (waiting(projectID))
            app().drives().markOffloaded(projectID, note);
    }
    for (const InterruptedOffload& interrupted : completed.interrupted) {
        const Project* project = waiting(interrupted.pending.projectID);
        if (!project)
            continue;
        // What went is undone as an offload of this launch is; the note stays until the project
        // is finished or undone.
        const OffloadNote& note = interrupted.pending.note;
        // The step list comes from what had been freed before the interruption, under the original
        // action identifier and the date of its note.
        recordUndo(interrupted.freed, *project,
            {interrupted.pending.id, note.date,
                QStringLiteral("Recover interrupted offload of ") + project->name, {}},
            {note.volumeUUID.value_or(QString()), note.volumeName, {}});
        // Kept like the note of a finished offload, so that undoing the project drops it.
        m_notes[project->id].append(interrupted.pending.id);
        setInterrupted(project->id, interrupted);
    }
}

void OffloadModel::finishInterrupted(const QUuid& projectID)
{
    // The same exclusion as in start, and the project must have an interrupted offload waiting.
    if (m_isRunning || m_restoring || !m_interrupted.contains(projectID))
        return;
    setRunning(true);
    m_stop = std::make_shared<std::atomic_bool>(false);
    // Runs on by itself; the stop flag is its handle.
    finish(projectID, m_stop);
}

// Finishes by running the offload again for this one project, after two checks: the drive is
// connected, and the copies whose originals are gone are still as they were verified. A refusal
// leaves the interrupted entry and the undo record in place, so the person can plug in the drive
// and retry, or undo.
QCoro::Task<> OffloadModel::finish(QUuid projectID, std::shared_ptr<std::atomic_bool> stop)
{
    const QPointer self(this);
    const InterruptedOffload interrupted = m_interrupted.value(projectID);
    const OffloadNote note = interrupted.pending.note;
    QString name;
    QString folder;
    for (const Project& project : app().state().projects) {
        if (project.id == projectID) {
            name = project.name;
            folder = project.rootPath;
        }
    }
    // Gives back what finishInterrupted took, the running state and the stop flag, since run isn't
    // reached to do it.
    const auto refuse = [&](const QString& message) {
        setFailure(projectID, message);
        setRunning(false);
        if (m_stop == stop)
            m_stop.reset();
        playProblemFeedback();
    };
    // This copy of the list has to live to the end of the coroutine: `drive` points into it and is
    // used after the wait below.
    const QList<Volume> mounted = app().volumes().volumes();
    // The drive is matched by its identifier, not its name or mount point. A note without an
    // identifier matches none and is refused.
    const auto drive = std::find_if(mounted.cbegin(), mounted.cend(),
        [&](const Volume& volume) { return note.volumeUUID && volume.id == *note.volumeUUID; });
    if (drive == mounted.cend()) {
        refuse(note.volumeName + QStringLiteral(" isn't connected. Plug it in to finish offloading ") + name
            + u'.');
        co_return;
    }
    // The project is shown on the drive only when what went there already is still whole.
    const auto work = [freed = m_undoRecords.value(projectID).steps] { return copiesNotAsVerified(freed); };
    // Done off the main thread, since the copies on the drive have to be looked at.
    const UndoLeftovers unverified = co_await inBackground(work);
    if (!self)
        co_return;
    if (!unverified.isEmpty()) {
        // Missing and changed copies are named together, because either is reason enough not to
        // finish.
        const QStringList names = namesIn(unverified.missing + unverified.changed, folder);
        refuse(listedNames(names)
            + (names.size() == 1 ? QStringLiteral(" is no longer on %1 as it was verified")
                                 : QStringLiteral(" are no longer on %1 as they were verified"))
                  .arg(note.volumeName)
            + QStringLiteral(", so the offload wasn't finished. Undo Offload puts back the rest."));
        co_return;
    }
    // The note holds the project's own folder on the drive, while run expects the folder it goes
    // into, hence the parent: "/media/usb/Done/Film" gives "/media/usb/Done". What happens to the
    // originals follows the interrupted plan, not the present setting, so one project isn't partly
    // removed and partly trashed.
    co_await run(
        *drive, stop, {{projectID}, parentFolder(cleanPath(note.path)), interrupted.pending.plan.originals});
}

void OffloadModel::setInterrupted(
    const QUuid& projectID, const std::optional<InterruptedOffload>& interrupted)
{
    if (interrupted)
        m_interrupted.insert(projectID, *interrupted);
    else if (m_interrupted.remove(projectID) == 0)
        return;
    emit interruptedChanged();
}

// Gives the first one in the app's order that wasn't put off, so several interrupted offloads are
// asked about one at a time.
QString OffloadModel::interruptedProject() const
{
    for (const Project& project : app().state().projects) {
        if (m_interrupted.contains(project.id) && !m_postponed.contains(project.id))
            return stored::uuidText(project.id);
    }
    return {};
}

QString OffloadModel::interruptedText() const
{
    return interruptedTextOf(uuidFrom(interruptedProject()));
}

QString OffloadModel::interruptedTextOf(const QUuid& projectID) const
{
    const auto interrupted = m_interrupted.constFind(projectID);
    if (interrupted == m_interrupted.cend())
        return {};
    QString name;
    for (const Project& project : app().state().projects) {
        if (project.id == projectID)
            name = project.name;
    }
    const QList<MoveStep> freed = m_undoRecords.value(projectID).steps;
    // Emptied folders are steps too but aren't files: 5 steps of which 2 removed folders are told
    // as "3 files are".
    const qsizetype files = std::count_if(freed.cbegin(), freed.cend(),
        [](const MoveStep& step) { return step.kind != MoveStep::Kind::removedDirectory; });
    const QString drive = interrupted->pending.note.volumeName;
    // Both names are filled in by one call, so a project name that contains "%2" isn't replaced by
    // the drive's name.
    return QStringLiteral("Varnholt was stopped while it offloaded %1 to %2: ").arg(name, drive)
        + (files == 1 ? QStringLiteral("1 file is") : QStringLiteral("%1 files are").arg(files))
        + QStringLiteral(" only on ") + drive + QStringLiteral(" now")
        + QStringLiteral(", the rest are still on this computer.");
}

// Only stops the question from being asked again by this model. The interrupted entry stays, so
// the offload can still be finished or undone.
void OffloadModel::postponeInterrupted(const QString& projectID)
{
    if (!m_postponed.contains(uuidFrom(projectID))) {
        m_postponed.insert(uuidFrom(projectID));
        emit interruptedChanged();
    }
}

void OffloadModel::answerInterrupted(const QString& projectID, bool finish)
{
    // The offload page is shown first, so that the progress or the message of either answer can be
    // seen there.
    app().setSelection(SidebarItem::offload());
    if (finish)
        finishInterrupted(uuidFrom(projectID));
    else
        undoOffload(uuidFrom(projectID));
}

bool OffloadModel::isSelected(const QString& projectID) const
{
    return m_selected.contains(uuidFrom(projectID));
}

void OffloadModel::setProjectSelected(const QString& projectID, bool selected)
{
    // Changed on a copy and handed to setSelected, which compares it with the present set and
    // emits only when something differs.
    QSet<QUuid> changed = m_selected;
    if (selected)
        changed.insert(uuidFrom(projectID));
    else
        changed.remove(uuidFrom(projectID));
    setSelected(changed);
}

qint64 OffloadModel::sizeOf(const QString& projectID) const
{
    // -1 stands for a size not known yet, which keeps it apart from an empty project of 0 bytes;
    // incomingBytes counts the unknown one as 0.
    return m_sizes.value(uuidFrom(projectID), -1);
}

void OffloadModel::setSize(const QString& projectID, qint64 bytes)
{
    QHash<QUuid, qint64> changed = m_sizes;
    changed.insert(uuidFrom(projectID), bytes);
    setSizes(changed);
}

bool OffloadModel::hasProgress(const QString& projectID) const
{
    return m_progress.contains(uuidFrom(projectID));
}

OffloadProgress OffloadModel::progressOf(const QString& projectID) const
{
    // Gives a default report when there is none, so hasProgress is needed to tell that from a real
    // one.
    return m_progress.value(uuidFrom(projectID));
}

QString OffloadModel::failureOf(const QString& projectID) const
{
    return m_failures.value(uuidFrom(projectID));
}

bool OffloadModel::isFinished(const QString& projectID) const
{
    return m_finished.contains(uuidFrom(projectID));
}

bool OffloadModel::hasUndoRecord(const QString& projectID) const
{
    return m_undoRecords.contains(uuidFrom(projectID));
}

void OffloadModel::undoOffloadOf(const QString& projectID)
{
    undoOffload(uuidFrom(projectID));
}

void OffloadModel::setVolumeIDText(const QString& id)
{
    // The page passes plain text, where an empty one means that no drive is chosen.
    setVolumeID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void OffloadModel::setDestinationText(const QString& folder)
{
    // Emptying the text clears the choice, and start then asks for a folder instead of running.
    setDestination(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
}

void OffloadModel::setOriginalsName(const QString& name)
{
    // A name that matches no policy is ignored and the present one stays, so a wrong name can't
    // change what happens to the originals.
    if (const auto policy = originalsPolicyFromName(name))
        setOriginals(*policy);
}

QString OffloadModel::restoringText() const
{
    return m_restoring ? stored::uuidText(*m_restoring) : QString();
}
