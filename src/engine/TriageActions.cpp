// Trash, undo, reveal and the grid toggle.

#include "engine/TriageModel.h"

#include "engine/Duplicates.h"
#include "engine/RunningFileTasks.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/MoveIntents.h"
#include "motion/Feedback.h"
#include "platform/Background.h"
#include "platform/FileManager.h"
#include "platform/FileSystem.h"

#include <QPointer>

namespace {

// Runs the two ways a card leaves for the Trash and comes back. trashCards starts the flights and
// one runTrash per card; runTrash gives runMoves a plan and an operation, which a worker carries
// out file by file, and gets back the part of the card that really moved. undo takes the newest
// history entry: a skip is reversed in the deck at once, anything else goes to runUndo, which
// reverses the recorded steps on a worker and then rebuilds deck, counts and history. The model
// may be destroyed while a coroutine waits, so both hold it by QPointer and test it after each
// wait before touching it.
FileItem withIdentities(FileItem card, const QHash<QString, ItemIdentity>& identities)
{
    // A card without an entry in the map keeps the identity it had. The recursion below reaches
    // the groups inside a batch as well.
    if (const auto found = identities.constFind(card.url); found != identities.cend())
        card.identity = *found;
    for (FileItem& companion : card.companions)
        companion = withIdentities(companion, identities);
    return card;
}

} // namespace

void TriageModel::trashCards(const std::optional<QRectF>& dragFrame, bool asDuplicates)
{
    const QList<FileItem> cards = targets();
    if (cards.isEmpty())
        return;
    noteStreak();
    setPendingProjectID(std::nullopt);

    double delay = 0;
    qsizetype files = 0;
    QList<Flight> started;
    for (const FileItem& card : cards) {
        const FlightAnchor start = m_isGrid ? FlightAnchor::cell(card.url) : FlightAnchor::deck();
        beginMoving(card);
        // A group flies apart file by file; a batch by its member cards.
        const QList<FileItem> pieces = card.isBatch ? card.companions : card.members();
        // The delay runs on across cards. A batch of three followed by a single card starts its
        // pieces at 0, 0.09 and 0.18, and the single card at 0.27.
        const double step = card.companions.isEmpty() ? 0.04 : 0.09;
        for (const FileItem& piece : pieces) {
            started.append({QUuid::createUuid(), piece, start, FlightAnchor::trash(), false, delay, dragFrame,
                std::nullopt, false, duplicateMerge(piece)});
            delay += step;
        }
        // Counted by files and not by flights, because one piece of a batch can be a group of
        // several files.
        files += card.members().size();
    }
    launch(started);
    const QString text = files == 1 ? cards.first().displayName() + QStringLiteral(" → Trash")
                                    : QStringLiteral("%1 files → Trash").arg(files);
    setToast(Toast::make(text, QStringLiteral("trash"), false));
    // Started last, so that a trash failing at once shows its own message. The cards' lines in the
    // moves log share the action's id.
    const QUuid actionID = QUuid::createUuid();
    // With one card, its history entry takes the id of the action. With several, prepareMoves
    // gives each entry an id of its own, so undo brings back one card at a time.
    for (const FileItem& card : cards)
        runTrash(card, asDuplicates, actionID, cards.size() == 1);
}

// Gives none for a card that isn't marked as a duplicate. The same value serves the flight out
// and, through the history entry, the flight back on undo.
std::optional<Merge> TriageModel::duplicateMerge(const FileItem& card)
{
    if (!card.duplicateOf)
        return std::nullopt;
    return Merge {*card.duplicateOf, card.kind, QStringLiteral("Same file"), std::nullopt};
}

// Nobody awaits this task, so its arguments are taken by value: references into the caller's list
// of cards would dangle after the first suspension.
QCoro::Task<> TriageModel::runTrash(FileItem card, bool asDuplicate, QUuid actionID, bool wholeAction)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    // A group or batch has no single original to merge with, so its history entry gets no merge;
    // its pieces still show theirs in flight.
    const std::optional<Merge> merge = card.companions.isEmpty() ? duplicateMerge(card) : std::nullopt;
    MoveLabels labels;
    labels.summary = [](const FileItem& kept) { return kept.title() + QStringLiteral(" → Trash"); };
    labels.label = [](const FileItem&) -> std::optional<QString> { return std::nullopt; };
    const Planner plan = [](const FileItem& file) { return plannedTrashing(file.url, file.identity); };
    const Operation operation = [asDuplicate](const FileItem& file,
                                    const std::optional<IntendedStep>& planned, const StepRecorder& record) {
        // Checked here, on the worker, just before the move: the original may have left or changed
        // since the card was marked.
        if (asDuplicate && file.duplicateOf && !SourceScanner::isStillCopyOf(file.url, *file.duplicateOf))
            throw FileOpsError::notACopy(file.url, *file.duplicateOf);
        // The move is asked for the very place that the plan announced in the moves log. A refusal
        // thrown above comes before anything has moved; performMoves catches it for this file and
        // goes on to the next.
        return moveToTrashBlocking(
            file.url, record, file.identity, planned ? planned->step.second : QString());
    };
    const FlightAnchor target = FlightAnchor::trash();
    const std::optional<FileItem> kept
        = co_await runMoves(card, target, labels, merge, plan, operation, actionID, wholeAction);
    if (!self)
        co_return;
    // Only files that reached the Trash are in the kept card. If two of a group's three files
    // moved, the count rises by two.
    if (kept)
        self->setTrashedCount(self->m_trashedCount + int(kept->members().size()));
    self->finishSittingIfClear();
}

// Runs one undo at a time: m_isUndoing stays set until runUndo has finished or failed, and calls
// made meanwhile do nothing.
void TriageModel::undo()
{
    if (m_isUndoing)
        return;
    QList<HistoryEntry> history = this->history();
    // A skip whose card has left the deck has nothing to bring back, so it is dropped. With a
    // filing followed by two such skips, both go and the filing is what gets undone.
    while (!history.isEmpty() && history.last().isSkip && !queueIndex(history.last().item))
        history.removeLast();
    setHistory(history);
    if (history.isEmpty()) {
        setToast(
            Toast::make(QStringLiteral("Nothing to undo"), QStringLiteral("arrow.uturn.backward"), false));
        return;
    }
    const HistoryEntry entry = history.last();
    if (entry.isSkip) {
        history.removeLast();
        setHistory(history);
        setPendingProjectID(std::nullopt);
        // The loop above leaves a skip at the end only if its card is still queued, so the index
        // has a value here.
        const qsizetype index = *queueIndex(entry.item);
        const FileItem card = queue()[index];
        if (index != 0) {
            moveCard(index, 0);
            queueEdited();
        }
        setToast(Toast::make(
            QStringLiteral("Brought back ") + card.title(), QStringLiteral("arrow.uturn.backward"), false));
        return;
    }
    // Set before the task starts, so that a second call is turned away at once. The entry stays in
    // the history until its steps are reversed, which is what makes a retry possible.
    setUndoing(true);
    if (m_streak != 0)
        setStreak(0);
    setPendingProjectID(std::nullopt);
    runUndo(entry);
}

// Looks for the card by its own url first. Failing that, its files may sit in other cards by now,
// after a split or a regrouping; if they are found at positions 5 and 2, the result is 2.
std::optional<qsizetype> TriageModel::queueIndex(const FileItem& card) const
{
    if (const auto index = m_deck.indexOf(card.url))
        return index;
    // The first card that holds one of its files.
    std::optional<qsizetype> first;
    for (const FileItem& member : card.members()) {
        const auto index = m_deck.indexHolding(member.url);
        if (index && (!first || *index < *first))
            first = index;
    }
    return first;
}

// The order matters: files go back first, then the entry leaves the history, then the disk is
// asked which files are there, and only those change the counts and the deck.
QCoro::Task<> TriageModel::runUndo(HistoryEntry entry)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    const std::function<QDateTime()> now = m_timing.now;

    std::shared_ptr<const Failure> failure;
    const QUuid undoID = QUuid::createUuid();
    // The steps to undo are announced together before the first goes back.
    const auto undoing = [steps = entry.record.steps, volumes = entry.volumes, undoID,
                             summary = entry.record.summary] {
        AnnouncedSteps announced(undoID, QStringLiteral("Undo: ") + summary, plannedUndo(steps));
        try {
            // journalSteps gets the plain summary because it puts "Undo: " in front itself for a
            // step reported as undone. The announcement has no such help and is given the full
            // text.
            undoStepsBlocking(steps, volumes, announced.noting(journalSteps(undoID, summary)));
        } catch (...) {
            announced.retractRest();
            throw;
        }
    };
    try {
        co_await inBackground(undoing);
    } catch (const Failure& caught) {
        // Copied out of the handler, because the reaction to the failure awaits a rescan and C++
        // allows no co_await inside a catch block.
        failure = caught.clone();
    }

    if (failure) {
        if (!self)
            co_return;
        // Some steps may have been reversed before the failure. The stored entry keeps only what
        // remains, so a retry doesn't repeat the finished ones. It is found by id in a fresh copy
        // of the history, which may have changed during the wait.
        if (const auto* partial = dynamic_cast<const FileOperationFailure*>(failure.get())) {
            QList<HistoryEntry> history = self->history();
            for (HistoryEntry& stored : history) {
                if (stored.record.id == entry.record.id) {
                    stored.record.steps = partial->remainingSteps();
                    break;
                }
            }
            self->setHistory(history);
        }
        playProblemFeedback();
        // After the rescan, whose note of the files it finds would hide the failure.
        co_await self->rescan(false);
        if (!self)
            co_return;
        // A missing drive's message, and a file's still being written, already say what to do
        // before Undo is tried again.
        const auto* partial = dynamic_cast<const FileOperationFailure*>(failure.get());
        // A partial failure wraps its cause, so the kind is read from the underlying failure in
        // that case.
        const auto* refusal
            = dynamic_cast<const FileOpsError*>(partial ? &partial->underlying() : failure.get());
        const bool saysWhatToDo = refusal
            && (refusal->kind() == FileOpsError::Kind::driveDisconnected
                || refusal->kind() == FileOpsError::Kind::stillBeingWritten);
        self->setToast(Toast::make(
            failure->message() + (saysWhatToDo ? QString() : QStringLiteral(" You can retry Undo.")),
            QStringLiteral("exclamationmark.triangle"), true));
        self->setUndoing(false);
        co_return;
    }

    if (self) {
        QList<HistoryEntry> history = self->history();
        // Removed by id and not as the last entry, since another action may have been added while
        // the worker ran.
        history.removeIf([&](const HistoryEntry& stored) { return stored.record.id == entry.record.id; });
        self->setHistory(history);
    }
    // The undone steps are in the moves log already, one line each; an action without steps
    // still gets its line.
    if (entry.record.steps.isEmpty())
        appendToJournal({undoID, now(), QStringLiteral("Undo: ") + entry.record.summary, {}});
    if (!self)
        co_return;

    // Such an entry comes from a replacement that failed after the old item was trashed. The new
    // file was never counted as filed, so there is no count to lower and no card to put back; a
    // rescan is enough.
    if (entry.recoveryOnly) {
        co_await self->rescan(false);
        if (!self)
            co_return;
        self->setToast(Toast::make(
            QStringLiteral("Recovered the previous file"), QStringLiteral("arrow.uturn.backward"), false));
        self->setUndoing(false);
        co_return;
    }

    // Only files that are back at their place return to the deck: one moved to the Trash without
    // a place to restore it from stays there, and stays counted.
    // Each with the item it is now: one copied back from another volume is a new one.
    const auto findReturned = [members = entry.item.members()] {
        // Runs on a worker with its own copy of the members, so it needs nothing from the model. A
        // file without an identity is taken as not being back.
        QHash<QString, ItemIdentity> found;
        for (const FileItem& member : members) {
            if (const auto identity = itemIdentity(member.url))
                found.insert(member.url, *identity);
        }
        return found;
    };
    const QHash<QString, ItemIdentity> back = co_await inBackground(findReturned);
    if (!self)
        co_return;
    QSet<QString> returned;
    for (auto found = back.cbegin(); found != back.cend(); ++found)
        returned.insert(found.key());
    // Keeps the files that are back and drops the others; none remain if no file returned. The
    // entry has left the history by then, so that case ends with a message and not with an offer
    // to retry.
    std::optional<FileItem> card = entry.item.keeping(returned);
    if (card)
        card = withIdentities(*card, back);
    if (!card) {
        playProblemFeedback();
        self->setToast(Toast::make(FileOpsError::missing(entry.item.url).message(),
            QStringLiteral("exclamationmark.triangle"), true));
        self->setUndoing(false);
        co_return;
    }
    const QList<FileItem> members = card->members();
    QList<QString> urls;
    for (const FileItem& member : members)
        urls.append(member.url);

    self->takeBackLandings(urls);
    // Lowered by the returned files only: if two of three came back from the Trash, one stays
    // counted. Skips don't get this far, as undo handles them itself.
    if (entry.target.kind == FlightAnchor::Kind::slot)
        self->addFiled(entry.target.projectID, -int(members.size()));
    else if (entry.target.kind == FlightAnchor::Kind::trash)
        self->setTrashedCount(self->m_trashedCount - int(members.size()));

    // A rescan may already have queued some of the files; they join the card instead.
    for (const QString& url : returned) {
        // Looked up anew for each file, since removals shift positions. If a queued group holds a,
        // b and c, and a and b returned, the group is cut down to c at the same place, and b is
        // then no longer found.
        const auto index = self->m_deck.indexHolding(url);
        if (!index)
            continue;
        const FileItem queued = self->queue()[*index];
        QSet<QString> others;
        for (const FileItem& member : queued.members()) {
            if (!returned.contains(member.url))
                others.insert(member.url);
        }
        self->removeCardAt(*index);
        if (const auto reduced = queued.keeping(others))
            self->insertCards(*index, {*reduced});
    }
    self->insertCards(0, {*card});
    self->queueEdited();
    QSet<QString> returning = self->m_returningIDs;
    returning.insert(card->url);
    self->setReturningIDs(returning);
    // The flight names the same ends in the same order as on the way out; the true after them is
    // what sets the return apart.
    self->launch({QUuid::createUuid(), *card, FlightAnchor::deck(), entry.target, true, 0, std::nullopt,
        std::nullopt, false, entry.merge});
    playUndoFeedback(self->slotNumber(entry.target));
    self->setToast(Toast::make(
        QStringLiteral("Put back ") + card->title(), QStringLiteral("arrow.uturn.backward"), false));
    self->setUndoing(false);
}

// Without given items it takes the current targets. Groups and batches are spread into their
// files, and an empty list makes no call to the file manager.
void TriageModel::revealInFinder(const std::optional<QList<FileItem>>& items)
{
    QStringList paths;
    for (const FileItem& card : items ? *items : targets()) {
        for (const FileItem& member : card.members())
            paths.append(member.url);
    }
    if (!paths.isEmpty())
        revealInFileManager(paths);
}

void TriageModel::revealCard(const QString& url)
{
    if (const auto card = queuedCard(url))
        revealInFinder(QList<FileItem> {*card});
}

// The selection is replaced in both directions: entering a grid that has cards selects the first
// one, while an empty grid or a return to the deck leaves nothing selected.
void TriageModel::toggleGrid()
{
    const bool grid = !m_isGrid;
    setGrid(grid);
    setPendingProjectID(std::nullopt);
    if (grid && !queue().isEmpty())
        setSelection({queue().first().url});
    else
        setSelection({});
}

void TriageModel::clearSelection()
{
    if (!m_isGrid)
        return;
    setSelection({});
    // Without an anchor, the next range request in extendSelection acts as a plain toggle and
    // doesn't reach from a card chosen earlier.
    m_anchorForSelection.reset();
}
