// Name clashes: a file whose name is taken at its destination is compared with what is there. An
// identical copy goes to the Trash; a different item asks the user, one prompt at a time.

#include "engine/TriageModel.h"

#include "engine/ConflictQueue.h"
#include "engine/RunningFileTasks.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "model/MoveIntents.h"
#include "model/StoredForm.h"
#include "motion/Feedback.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QPointer>

namespace {

// Settles filings whose destination name is occupied. handleClash has a worker compare the two
// items and then refuses the filing, trashes the incoming copy, or adds a prompt to the list that
// m_conflicts holds. An answer enters through resolveConflict, which clears the prompt, starts the
// flight and leaves the file work to runConflictAnswer, so the next prompt can appear while that
// work runs. Both coroutines announce their steps in the moves log first, collect what was carried
// out even when a failure follows, and turn it into a history entry that undo can use. The model
// may vanish during a wait and is tested afterwards.
enum class Verdict { different, identical, sameItem };

// An unreadable item counts as different: the user decides rather than a guess.
Verdict compareItems(const QString& incoming, const QString& existing)
{
    // Identity is tested before contents: one item reached by two paths would match itself, pass
    // for a spare copy and be trashed. If the attributes of either can't be read, the contents
    // decide.
    const auto incomingInfo = itemAttributes(incoming);
    const auto existingInfo = itemAttributes(existing);
    if (incomingInfo && existingInfo && isSameItem(*incomingInfo, *existingInfo))
        return Verdict::sameItem;
    try {
        return itemsMatch(incoming, existing) ? Verdict::identical : Verdict::different;
    } catch (const Failure&) {
        return Verdict::different;
    }
}


// The project's own folder has no label and gives an empty map; a subfolder gives its label with a
// count of one, as one file is filed at a time here.
QMap<QString, int> roleCountsFor(const Role& role)
{
    if (role.folder.isEmpty())
        return {};
    return {{Role::labelForFolder(role.folder), 1}};
}

} // namespace

// Started by applyFilingCheck for each clashing file and not awaited, hence the arguments by
// value. The file is back in the deck and marked as being checked at this point.
QCoro::Task<> TriageModel::handleClash(FileItem file, QString existing, Project project, Role role)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    const std::function<QDateTime()> now = m_timing.now;

    const auto compare = [incoming = file.url, existing] { return compareItems(incoming, existing); };
    const Verdict verdict = co_await inBackground(compare);
    if (!self)
        co_return; // nothing has moved yet; the file stays where it is

    // For a different item the mark stays until resolveConflict lifts it, so that file() goes on
    // leaving the card out while its prompt waits.
    if (verdict != Verdict::different)
        self->m_conflicts->stopChecking(file.url);
    if (verdict == Verdict::sameItem) {
        // The one item reached by two paths (a hard link, a bind mount): trashing "the copy" would
        // trash the file itself.
        self->moveFailed(file, FileOpsError::invalidDestination(existing), true);
        self->finishSittingIfClear();
        co_return;
    }
    if (verdict == Verdict::different) {
        playProblemFeedback();
        self->m_conflicts->waiting().append({QUuid::createUuid(), file, existing, project, role});
        self->showNextConflict(false);
        co_return;
    }

    const FlightAnchor slot = FlightAnchor::slot(project.id);
    // The flight is aimed at the slot but names the Trash too, where the file ends up. The history
    // entry has the Trash as its target, so undo lowers the trashed count and not the project's.
    const Merge merge {existing, file.kind, QStringLiteral("Already there"), slot};
    self->beginMoving(file);
    self->launch(
        {QUuid::createUuid(), file, self->m_isGrid ? FlightAnchor::cell(file.url) : FlightAnchor::deck(),
            slot, false, 0, std::nullopt, FlightAnchor::trash(), false, merge});

    std::shared_ptr<const Failure> failure;
    QList<MoveStep> steps;
    const QUuid actionID = QUuid::createUuid();
    // Shared between the recorder, which fills it on the worker, and this coroutine, which reads
    // it once the worker is done. Undo needs these volumes to put the file back.
    const auto volumes = std::make_shared<QList<VolumeInfo>>();
    const QString summary = file.displayName() + QStringLiteral(" was already in ")
        + project.labelForRole(role, QStringLiteral("/")) + QStringLiteral("; duplicate trashed");
    const auto trashing = [url = file.url, identity = file.identity, actionID, summary,
                              record = journalSteps(actionID, summary, volumes)] {
        // Planned on the worker as well, since it concerns the disk. If no step can be planned,
        // the announcement is empty and the move is still tried.
        const std::optional<IntendedStep> planned = plannedTrashing(url, identity);
        AnnouncedSteps announced(actionID, summary, planned ? QList {*planned} : QList<IntendedStep>());
        try {
            return moveToTrashBlocking(url, announced.noting(record), identity, planned ? planned->step.second : QString());
        } catch (...) {
            announced.retractRest();
            throw;
        }
    };
    try {
        steps = co_await inBackground(trashing);
    } catch (const JournalFailure& unlogged) {
        // Trashed, but its line isn't in the moves log: it stays undoable, and the error shows.
        steps = unlogged.carriedOut();
        failure = unlogged.clone();
    } catch (const Failure& caught) {
        failure = caught.clone();
    }
    // The steps and not the lack of a failure tell whether the file was trashed: with an unlogged
    // move both are set, and the entry is still needed for undo.
    if (!steps.isEmpty()) {
        const HistoryEntry entry {{actionID, now(), summary, steps}, file, FlightAnchor::trash(), false,
            false, {}, merge, *volumes};
        if (self)
            self->pushHistory(entry);
        if (self)
            self->setTrashedCount(self->m_trashedCount + 1);
    }
    if (!failure && self) {
        self->setToast(
            Toast::make(QStringLiteral("Already in ") + project.labelForRole(role, QStringLiteral(" / "))
                    + QStringLiteral(", so this copy went to the Trash"),
                QStringLiteral("square.on.square"), false));
    } else if (self) {
        // Looks at the disk, so it runs on a worker too. The model can disappear during this
        // second wait and is tested once more.
        const auto look = [url = file.url, failure] { return lookAfterFailure(url, *failure); };
        const auto [stillThere, now] = co_await inBackground(look);
        if (self)
            self->moveFailed(file, *failure, stillThere, now);
    }
    if (self) {
        self->removeMoving({file});
        self->finishSittingIfClear();
    }
}

// A newly found clash is shown without delay; after an answer the next prompt waits for
// conflictPause.
void TriageModel::showNextConflict(bool pause)
{
    m_conflicts->showNext(pause ? m_timing.conflictPause : std::chrono::milliseconds(0));
}

// Takes the prompt by value, because the first statement clears the shown conflict and a reference
// to it would be lost.
void TriageModel::resolveConflict(ConflictPrompt prompt, ConflictChoice choice)
{
    setConflict(std::nullopt);
    m_conflicts->stopChecking(prompt.item.url);
    if (choice == ConflictChoice::skip) {
        // Skips only if the file's card is the front one, since skip() acts on the front card.
        // Otherwise the card stays where it is and, no longer marked as being checked, can be
        // filed again.
        if (!queue().isEmpty() && queue().first().url == prompt.item.url)
            skip();
    } else {
        noteStreak();
        beginMoving(prompt.item);
        launch({QUuid::createUuid(), prompt.item,
            m_isGrid ? FlightAnchor::cell(prompt.item.url) : FlightAnchor::deck(),
            FlightAnchor::slot(prompt.project.id), false, 0, std::nullopt, std::nullopt, false,
            std::nullopt});
        // Not awaited: the flight is already under way and the next prompt doesn't wait for the
        // disk.
        runConflictAnswer(prompt, choice);
    }
    showNextConflict(true);
}

// The id must be that of the prompt on show, so a late answer to an earlier prompt can't settle
// the current one. An unknown choice changes nothing and leaves the prompt open.
void TriageModel::resolveConflict(const QString& promptID, const QString& choice)
{
    if (!conflict() || stored::uuidText(conflict()->id) != promptID)
        return;
    const ConflictPrompt prompt = *conflict();
    if (choice == QLatin1String("skip"))
        resolveConflict(prompt, ConflictChoice::skip);
    else if (choice == QLatin1String("replace"))
        resolveConflict(prompt, ConflictChoice::replace);
    else if (choice == QLatin1String("conflictsFolder"))
        resolveConflict(prompt, ConflictChoice::conflictsFolder);
}

// Ends in one of three ways: the file is filed and counted, only the old item was trashed and an
// entry for recovering it is kept, or nothing moved and no entry is made.
QCoro::Task<> TriageModel::runConflictAnswer(ConflictPrompt prompt, ConflictChoice choice)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    const std::function<QDateTime()> now = m_timing.now;
    const QString name = prompt.item.displayName();
    const QString place = prompt.project.labelForRole(prompt.role, QStringLiteral("/"));
    const FlightAnchor slot = FlightAnchor::slot(prompt.project.id);
    const bool replacing = choice == ConflictChoice::replace;

    std::shared_ptr<const Failure> failure;
    QList<MoveStep> steps;
    const QUuid actionID = QUuid::createUuid();
    const auto volumes = std::make_shared<QList<VolumeInfo>>();
    const QString summary = replacing ? name + QStringLiteral(" replaced the copy in ") + place
                                      : name + QStringLiteral(" → ") + place + QStringLiteral("/_conflicts");
    // What the answer moves is announced before anything moves.
    const auto answering = [prompt, replacing, actionID, summary, record = journalSteps(actionID, summary, volumes)] {
        const FileItem& item = prompt.item;
        QList<IntendedStep> planned;
        // A path in the Trash for the old item, unlike the label of the same name outside this
        // lambda.
        QString place;
        QString folder;
        if (replacing) {
            if (const std::optional<IntendedStep> trash = plannedTrashing(prompt.existing, std::nullopt)) {
                planned.append(*trash);
                place = trash->step.second;
            }
            if (std::optional<IntendedStep> move = plannedFiling(item.url, parentFolder(prompt.existing), item.identity)) {
                // The new file takes over the exact path of the old item, so the announced
                // destination is set to that path. Trashing is announced first because it has to
                // free the name.
                move->step.second = cleanPath(prompt.existing);
                planned.append(*move);
            }
        } else {
            // A file for /p/Docs goes to /p/Docs/_conflicts, which leaves the item already there
            // untouched.
            folder = roleFolder(prompt.project, prompt.role) + QStringLiteral("/_conflicts");
            if (const std::optional<IntendedStep> move = plannedFiling(item.url, folder, item.identity))
                planned.append(*move);
        }
        AnnouncedSteps announced(actionID, summary, planned);
        try {
            QList<MoveStep> done = replacing
                ? replaceExistingBlocking(prompt.existing, item.url, prompt.project.drive, announced.noting(record),
                      item.identity, place)
                : fileIntoFolderBlocking(item.url, folder, prompt.project.drive, announced.noting(record), item.identity);
            announced.retractRest();
            return done;
        } catch (...) {
            announced.retractRest();
            throw;
        }
    };
    try {
        steps = co_await inBackground(answering);
    } catch (const JournalFailure& unlogged) {
        steps = unlogged.carriedOut();
        // Caught ahead of the general handler, since only this failure carries the steps that were
        // done.
        failure = unlogged.clone();
    } catch (const Failure& caught) {
        failure = caught.clone();
    }
    // Carried out whole even when its last line isn't in the moves log: it is undone as usual.
    const bool carriedOut = !failure || (!steps.isEmpty() && steps.last().kind == MoveStep::Kind::moved);

    // The steps are in the moves log already, each written as it was done.
    std::optional<HistoryEntry> entry;
    // A replacement first trashes the old item and then moves the new one. A last step of kind
    // moved therefore means that the new file arrived, while an end after the first step leaves
    // only the old item to recover.
    if (carriedOut) {
        entry = HistoryEntry {{actionID, now(), summary, steps}, prompt.item, slot, false, false,
            roleCountsFor(prompt.role), std::nullopt, {}};
    } else if (const auto* partial = dynamic_cast<const FileOperationFailure*>(failure.get());
               partial && replacing && !partial->remainingSteps().isEmpty()) {
        // The old item is still in the Trash: undo can bring it back.
        entry = HistoryEntry {{actionID, now(), QStringLiteral("Recover failed replacement of ") + name,
                                  partial->remainingSteps()},
            prompt.item, slot, true, false, {}, std::nullopt, {}};
    } else if (!steps.isEmpty()) {
        // Stopped after trashing the old item, the log failing: undo brings it back.
        entry
            = HistoryEntry {{actionID, now(), QStringLiteral("Recover failed replacement of ") + name, steps},
                prompt.item, slot, true, false, {}, std::nullopt, {}};
    }
    // The two recovery entries have recoveryOnly set, so runUndo brings the old item back and
    // leaves the counts alone. The volumes are added here for all three forms, after the worker
    // has stopped writing to them.
    if (entry) {
        entry->volumes = *volumes;
        if (self)
            self->pushHistory(*entry);
    }
    if (!self)
        co_return;
    if (carriedOut) {
        self->addFiled(prompt.project.id, 1);
        // The file did arrive, so a failure at this point concerns the moves log alone: it is
        // shown, but the filing counts.
        if (failure) {
            playProblemFeedback();
            self->setToast(Toast::make(failure->message(), QStringLiteral("exclamationmark.triangle"), true));
        }
    } else {
        const auto look = [url = prompt.item.url, failure] { return lookAfterFailure(url, *failure); };
        const auto [stillThere, now] = co_await inBackground(look);
        if (!self)
            co_return;
        self->moveFailed(prompt.item, *failure, stillThere, now);
    }
    self->removeMoving({prompt.item});
    self->finishSittingIfClear();
}
