// Filing: a digit or a slot names a project, a letter its subfolder, Return what is suggested; the
// cards fly to the slot while one task per card moves its files and records the move.

#include "engine/TriageModel.h"

#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/SourceScanner.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/MoveIntents.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "motion/Feedback.h"
#include "platform/Background.h"
#include "platform/FolderListing.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QPointer>
#include <QPromise>

namespace {

QString joinedPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The path with symbolic links in its folder resolved; the last component is kept as it is, so
// a link is compared as the link and not as what it points to.
QString linkFreePath(const QString& path)
{
    const QString clean = cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    return joinedPath(
        resolvedPath(slash <= 0 ? QStringLiteral("/") : clean.left(slash)), clean.mid(slash + 1));
}

} // namespace

std::optional<Project> TriageModel::projectWithID(const QString& projectID) const
{
    if (!m_app)
        return std::nullopt;
    const QUuid id = stored::uuidFromText(projectID);
    for (const Project& project : m_app->state().projects) {
        if (project.id == id)
            return project;
    }
    return std::nullopt;
}

void TriageModel::pressDigit(int slotNumber)
{
    const QList<Project> slotted = m_app ? m_app->projects().slotProjects() : QList<Project>();
    if (slotNumber >= 1 && slotNumber <= slotted.size()) {
        pressSlot(slotted[slotNumber - 1]);
        return;
    }
    setToast(Toast::make(
        QStringLiteral("No project in slot %1 yet").arg(slotNumber), QStringLiteral("square.dashed"), true));
}

void TriageModel::pressSlot(const Project& project)
{
    if (!checkDrive(project))
        return;
    if (project.roles.isEmpty()) {
        const QList<FileItem> cards = targets();
        if (m_isGrid && cards.isEmpty()) {
            setToast(Toast::make(QStringLiteral("Select cards to file into ") + project.name,
                QStringLiteral("square.grid.2x2"), true));
            return;
        }
        file(cards, project, std::nullopt, std::nullopt);
        return;
    }
    if (m_pendingProjectID == project.id) {
        file(targets(), project, std::nullopt, std::nullopt);
        return;
    }
    setPendingProjectID(project.id);
    bump(FlightAnchor::slot(project.id));
}

void TriageModel::pressSlot(const QString& projectID)
{
    if (const auto project = projectWithID(projectID))
        pressSlot(*project);
}

bool TriageModel::pressLetter(const QString& key)
{
    const std::optional<Project> pending = pendingProject();
    if (!pending) {
        if (key == QLatin1String("s"))
            skip();
        else if (key == QLatin1String("g"))
            toggleGrid();
        else if (key == QLatin1String("u"))
            split();
        else
            return false;
        return true;
    }
    if (const auto role = pending->roleForKey(key.toLower())) {
        file(targets(), *pending, role, std::nullopt);
        return true;
    }
    setToast(Toast::make(pending->name + QStringLiteral(" has no subfolder on ") + key.toUpper(),
        QStringLiteral("keyboard"), true));
    return true;
}

void TriageModel::fileDraggedCard(const Project& project, const QRectF& frame)
{
    if (queue().isEmpty())
        return;
    file({queue().first()}, project, std::nullopt, frame);
}

void TriageModel::fileDraggedCard(const QString& projectID, const QRectF& frame)
{
    if (const auto project = projectWithID(projectID))
        fileDraggedCard(*project, frame);
}

bool TriageModel::checkDrive(const Project& project)
{
    const MountedTable mounted = m_app ? m_app->volumes().mounted() : MountedTable();
    const ProjectLocation location = projectLocation(project, mounted);
    if (location.isAvailable() && !(m_app && m_app->drives().isOffloading(project.id)))
        return true;
    setPendingProjectID(std::nullopt);
    // Its originals are being freed: a file filed now would keep its folder from being removed.
    if (location.isAvailable()) {
        setToast(Toast::make(project.name + QStringLiteral(" is being offloaded. File into it once that’s done."),
            QStringLiteral("externaldrive.badge.exclamationmark"), true));
        return false;
    }
    setToast(Toast::make(location.driveName() + QStringLiteral(" isn't connected. Plug it in to file into ")
            + project.name + u'.',
        QStringLiteral("externaldrive.badge.exclamationmark"), true));
    return false;
}

namespace {

// Whether filing puts a file where it already is, read on the worker.
bool isAlreadyThere(const QString& file, const QString& destination)
{
    return linkFreePath(destination) == linkFreePath(file);
}

// The confirmation of what was filed: one card by its title and subfolders, several by their count.
Toast filingToast(const QList<FileItem>& filed, const QString& lastSummary, const Project& project,
    const std::optional<Role>& role)
{
    QString name;
    QString label;
    if (filed.size() == 1) {
        name = filed.first().title();
        label = lastSummary;
    } else {
        qsizetype files = 0;
        for (const FileItem& card : filed)
            files += card.members().size();
        name = QStringLiteral("%1 files").arg(files);
        if (role && !role->folder.isEmpty())
            label = Role::labelForFolder(role->folder);
    }
    QString text = name + QStringLiteral(" → ") + project.name;
    if (!label.isEmpty())
        text += QStringLiteral(" / ") + label;
    return Toast::make(text, QStringLiteral("checkmark.circle"), false);
}

} // namespace

void TriageModel::file(const QList<FileItem>& offered, const Project& project,
    const std::optional<Role>& role, const std::optional<QRectF>& dragFrame)
{
    // A card whose name clash is still being compared or asked about stays put: filing it again
    // would check the same file twice and ask twice.
    QList<FileItem> cards = offered;
    cards.removeIf([&](const FileItem& card) { return card.hasMemberIn(checkingIDs()); });
    if (scanError() || cards.isEmpty())
        return;
    if (!checkDrive(project))
        return;

    // A group's files share one subfolder; a batch's member cards each find their own.
    QHash<QString, Role> roles;
    for (const FileItem& card : cards) {
        const QList<FileItem> units = card.isBatch ? card.companions : QList<FileItem> {card};
        for (const FileItem& unit : units) {
            const Role chosen = role ? *role : roleForItem(unit, project);
            for (const FileItem& member : unit.members())
                roles.insert(member.url, chosen);
        }
    }
    // A subfolder that leads out of the project ("../x", written into the state file by hand) is
    // refused before anything is looked up there.
    for (const Role& chosen : std::as_const(roles)) {
        try {
            roleFolder(project, chosen);
        } catch (const FileOpsError& outside) {
            setToast(Toast::make(outside.message(), QStringLiteral("folder.badge.questionmark"), true));
            return;
        }
    }

    // What the disk says (a file already in the project, a name taken there) is read by the
    // filing's worker: the cards leave at once, and a refusal or a clash takes back what it must
    // once the check is in.
    Filing filing;
    filing.cards = cards;
    filing.project = project;
    filing.role = role;
    filing.roles = roles;
    filing.streak = m_streak;
    filing.lastActionAt = m_lastActionAt;
    filing.pendingProjectID = m_pendingProjectID;
    filing.toast = m_toast;
    filing.grid = m_isGrid;
    noteStreak();
    filing.actedAt = m_lastActionAt;
    const bool leaning = !m_isGrid && !dragFrame && m_pendingProjectID == project.id;
    setPendingProjectID(std::nullopt);

    const FlightAnchor target = FlightAnchor::slot(project.id);
    double delay = 0;
    QList<Flight> started;
    for (const FileItem& card : std::as_const(cards)) {
        const FlightAnchor start = m_isGrid ? FlightAnchor::cell(card.url) : FlightAnchor::deck();
        filing.positions.append(m_deck.indexOf(card.url).value_or(0));
        beginMoving(card);
        QList<std::pair<QUuid, FileItem>> flown;
        const QList<FileItem> pieces = card.isBatch ? card.companions : QList<FileItem> {card};
        for (const FileItem& piece : pieces) {
            const QUuid flightID = QUuid::createUuid();
            started.append({flightID, piece, start, target, false, delay, dragFrame, std::nullopt, leaning,
                std::nullopt});
            flown.append({flightID, piece});
            delay += card.isBatch ? 0.07 : 0.04;
        }
        filing.flights.append(flown);
    }
    launch(started);
    const Toast confirmation = filingToast(cards, roleSummary(cards.last(), roles), project, role);
    setToast(confirmation);
    filing.confirmation = confirmation;
    ++m_filingsBeingChecked;
    runFiling(std::move(filing));
}

void TriageModel::applyFilingCheck(const Filing& filing, const FilingCheck& check)
{
    --m_filingsBeingChecked;
    if (check.alreadyThere) {
        refuseFiling(filing);
        return;
    }
    if (m_app) {
        m_app->projects().noteBatchesFiled(int(std::count_if(filing.cards.cbegin(), filing.cards.cend(),
            [](const FileItem& card) { return card.isBatch; })));
    }
    if (check.taken.isEmpty())
        return;

    // A clashing file stays in the deck where its card was, alone, and is compared with what is
    // there; the rest of its card flies on.
    QList<Flight> flights = this->flights();
    QList<QString> landedClashes;
    QList<FileItem> filed;
    QString filedSummary;
    QSet<QString> checking = checkingIDs();
    QList<std::pair<FileItem, Role>> clashes;
    qsizetype inserted = 0;
    for (qsizetype index = 0; index < filing.cards.size(); ++index) {
        const FileItem& card = filing.cards[index];
        QSet<QString> free;
        QList<FileItem> clashing;
        for (const FileItem& member : card.members()) {
            if (check.taken.contains(member.url))
                clashing.append(member);
            else
                free.insert(member.url);
        }
        const std::optional<FileItem> kept = card.keeping(free);
        if (kept) {
            filed.append(*kept);
            filedSummary = roleSummary(*kept, filing.roles);
        }
        if (clashing.isEmpty())
            continue;
        for (const auto& [flightID, piece] : filing.flights[index]) {
            const auto flight = std::find_if(
                flights.begin(), flights.end(), [id = flightID](const Flight& each) { return each.id == id; });
            if (flight == flights.end()) {
                // Landed already: its count is taken back.
                for (const FileItem& member : piece.members()) {
                    if (check.taken.contains(member.url))
                        landedClashes.append(member.url);
                }
            } else if (const std::optional<FileItem> flying = piece.keeping(free)) {
                flight->item = *flying;
            } else {
                flights.erase(flight);
            }
        }
        QList<FileItem> back = card.companions.isEmpty() ? QList<FileItem> {card} : clashing;
        back.removeIf([&](const FileItem& item) { return m_deck.indexHolding(item.url).has_value(); });
        insertCards(std::min(filing.positions[index] + inserted, m_deck.cards().size()), back);
        inserted += back.size();
        for (const FileItem& member : std::as_const(clashing)) {
            checking.insert(member.url);
            clashes.append({member, filing.roles.value(member.url)});
        }
    }
    queueEdited();
    setFlights(flights);
    if (!landedClashes.isEmpty())
        takeBackLandings(landedClashes);
    QList<FileItem> clashingFiles;
    for (const auto& clash : std::as_const(clashes))
        clashingFiles.append(clash.first);
    removeMoving(clashingFiles);
    if (m_toast == filing.confirmation) {
        setToast(filed.isEmpty() ? filing.toast
                                 : std::optional(filingToast(filed, filedSummary, filing.project, filing.role)));
    }
    setCheckingIDs(checking);
    for (const auto& [file, role] : std::as_const(clashes)) {
        handleClash(file,
            joinedPath(filing.project.urlForRole(role), file.name()), filing.project, role);
    }
}

void TriageModel::refuseFiling(const Filing& filing)
{
    QList<Flight> flights = this->flights();
    QList<QString> landed;
    QList<FileItem> moving;
    qsizetype inserted = 0;
    for (qsizetype index = 0; index < filing.cards.size(); ++index) {
        for (const auto& [flightID, piece] : filing.flights[index]) {
            const qsizetype removed = flights.removeIf([id = flightID](const Flight& each) { return each.id == id; });
            if (removed == 0) {
                for (const FileItem& member : piece.members())
                    landed.append(member.url);
            }
        }
        const FileItem& card = filing.cards[index];
        moving += card.members();
        if (!m_deck.indexHolding(card.url)) {
            insertCards(std::min(filing.positions[index] + inserted, m_deck.cards().size()), {card});
            ++inserted;
        }
    }
    queueEdited();
    setFlights(flights);
    if (!landed.isEmpty())
        takeBackLandings(landed);
    removeMoving(moving);
    if (filing.grid && m_isGrid) {
        QSet<QString> selection = m_selection;
        for (const FileItem& card : filing.cards)
            selection.insert(card.url);
        setSelection(selection);
    }
    // Nothing was done: the streak and the pending project are as they were, unless another
    // action has changed them since.
    if (m_lastActionAt == filing.actedAt) {
        m_lastActionAt = filing.lastActionAt;
        setStreak(filing.streak);
        if (filing.streak == 0)
            m_streakEnd.stop();
    }
    if (!m_pendingProjectID)
        setPendingProjectID(filing.pendingProjectID);
    setToast(Toast::make(QStringLiteral("These files are already in ") + filing.project.name
            + QStringLiteral(". Give it a subfolder to file into."),
        QStringLiteral("folder.badge.questionmark"), true));
}

void TriageModel::acceptSuggestions()
{
    if (const std::optional<Project> pending = pendingProject()) {
        file(targets(), *pending, std::nullopt, std::nullopt);
        return;
    }
    // A card whose name clash is being checked says so; Return has nothing to add to it.
    const QList<FileItem> cards = targets();
    if (std::all_of(cards.cbegin(), cards.cend(),
            [&](const FileItem& card) { return card.hasMemberIn(checkingIDs()); }))
        return;
    if (std::all_of(cards.cbegin(), cards.cend(),
            [](const FileItem& card) { return card.duplicateOf.has_value(); })) {
        trashCards(std::nullopt, true);
        return;
    }
    // Filed in the order the suggestions were first met.
    QList<std::pair<Suggestion, QList<FileItem>>> groups;
    int unsuggested = 0;
    for (const FileItem& card : cards) {
        const std::optional<Suggestion> suggested = suggestion(card);
        if (!suggested) {
            ++unsuggested;
            continue;
        }
        const auto found = std::find_if(
            groups.begin(), groups.end(), [&](const auto& group) { return group.first == *suggested; });
        if (found != groups.end())
            found->second.append(card);
        else
            groups.append({*suggested, {card}});
    }
    if (groups.isEmpty()) {
        setToast(Toast::make(QStringLiteral("No suggestion yet. Press 1–9 to pick a project."),
            QStringLiteral("lightbulb"), true));
        return;
    }
    for (const auto& [suggested, suggestedCards] : std::as_const(groups))
        file(suggestedCards, suggested.project, std::nullopt, std::nullopt);
    if (unsuggested > 0) {
        setToast(Toast::make(QStringLiteral("%1 without a suggestion stayed selected").arg(unsuggested),
            QStringLiteral("lightbulb"), false));
    }
}

StepRecorder TriageModel::journalSteps(
    const QUuid& actionID, const QString& summary, std::shared_ptr<QList<VolumeInfo>> volumes)
{
    return [actionID, summary, volumes](const MoveStep& step, bool undone) {
        // Noted first: a step whose line fails still stays undoable.
        if (volumes && !undone) {
            for (const VolumeInfo& volume : restoringVolumes({step})) {
                if (!volumes->contains(volume))
                    volumes->append(volume);
            }
        }
        writeToJournal({actionID, QDateTime::currentDateTimeUtc(),
            undone ? QStringLiteral("Undo: ") + summary : summary, {step}});
    };
}

TriageModel::CardMoves TriageModel::prepareMoves(const FileItem& card,
    const std::function<QString(const FileItem&)>& summary, const QUuid& actionID, bool wholeAction)
{
    CardMoves moves {card, card.members(), actionID, wholeAction ? actionID : QUuid::createUuid(),
        std::make_shared<QList<VolumeInfo>>(), {}};
    // Each file's line names that file alone: the log never lists a file that didn't move.
    moves.recorders.reserve(moves.members.size());
    for (const FileItem& member : std::as_const(moves.members))
        moves.recorders.append(journalSteps(moves.actionID, summary(member), moves.volumes));
    return moves;
}

QList<std::optional<IntendedStep>> TriageModel::planMoves(
    const CardMoves& moves, const Planner& plan, const QSet<QString>& taken)
{
    QList<std::optional<IntendedStep>> planned;
    planned.reserve(moves.members.size());
    for (const FileItem& member : moves.members)
        planned.append(taken.contains(member.url) ? std::nullopt : plan(member));
    return planned;
}

namespace {

QList<IntendedStep> announcedOf(const QList<std::optional<IntendedStep>>& planned)
{
    QList<IntendedStep> steps;
    for (const std::optional<IntendedStep>& step : planned) {
        if (step)
            steps.append(*step);
    }
    return steps;
}

// The steps announced in the moves log, or none when the log can't take the line: then
// `journalFailure` says why, and nothing moves.
std::optional<AnnouncedSteps> announce(const QUuid& id, const QString& summary, const QList<IntendedStep>& steps,
    std::shared_ptr<const Failure>& journalFailure)
{
    try {
        return AnnouncedSteps(id, summary, steps);
    } catch (const JournalFailure& failure) {
        journalFailure = failure.clone();
        return std::nullopt;
    }
}

} // namespace

std::pair<bool, std::optional<FileItem>> TriageModel::lookAfterFailure(const QString& url, const Failure& failure)
{
    const auto* refusal = dynamic_cast<const FileOpsError*>(&failure);
    if (!refusal
        || (refusal->kind() != FileOpsError::Kind::replaced
            && refusal->kind() != FileOpsError::Kind::notACopy))
        return {itemExists(url), std::nullopt};
    // What lies under the file's name now, read as a scan reads it: a copy kept comes back unmarked.
    const std::optional<FolderEntry> entry = readFolderEntry(parentFolder(url), nativePath(lastPathComponent(url)));
    std::optional<FileItem> now = entry ? SourceScanner::makeItem(*entry) : std::nullopt;
    return {now.has_value(), now};
}

// On the worker: the files one after another, each in the moves log before the next one starts.
QList<TriageModel::MoveOutcome> TriageModel::performMoves(const CardMoves& moves,
    const QList<std::optional<IntendedStep>>& planned, const Operation& operation, const QSet<QString>& taken,
    std::optional<AnnouncedSteps>& announced, std::shared_ptr<const Failure>& journalFailure)
{
    QList<MoveOutcome> outcomes;
    outcomes.reserve(moves.members.size());
    for (qsizetype index = 0; index < moves.members.size(); ++index) {
        const FileItem& member = moves.members[index];
        MoveOutcome outcome;
        if (taken.contains(member.url)) {
            outcome.taken = true;
        } else if (journalFailure) {
            // Nothing moves that the log can't record.
            outcome.failure = journalFailure;
            outcome.stillThere = itemExists(member.url);
        } else {
            try {
                outcome.steps = operation(member, planned[index], announced->noting(moves.recorders[index]));
            } catch (const JournalFailure& failure) {
                outcome.steps = failure.carriedOut();
                outcome.failure = failure.clone();
                journalFailure = outcome.failure;
            } catch (const Failure& failure) {
                outcome.failure = failure.clone();
                std::tie(outcome.stillThere, outcome.now) = lookAfterFailure(member.url, failure);
            }
        }
        outcomes.append(std::move(outcome));
    }
    return outcomes;
}

// Back on the main thread. The file work goes on when the model is gone (its source was removed):
// what was moved is in the moves log already, and only the model's own bookkeeping is skipped.
std::optional<FileItem> TriageModel::finishMoves(TriageModel* self, const CardMoves& moves,
    const QList<MoveOutcome>& outcomes, const MoveLabels& labels, const FlightAnchor& target,
    const std::optional<Merge>& merge, const QDateTime& date)
{
    QList<MoveStep> steps;
    QSet<QString> done;
    QList<FileItem> ended;
    for (qsizetype index = 0; index < moves.members.size(); ++index) {
        const MoveOutcome& outcome = outcomes[index];
        if (outcome.taken)
            continue; // its clash is handled on its own
        ended.append(moves.members[index]);
        if (outcome.failure && !outcome.steps.isEmpty()) {
            // Moved, but its line isn't in the moves log: it stays undoable, and the person learns why.
            if (self) {
                playProblemFeedback();
                self->setToast(Toast::make(
                    outcome.failure->message(), QStringLiteral("exclamationmark.triangle"), true));
            }
        } else if (outcome.failure) {
            if (self)
                self->moveFailed(moves.members[index], *outcome.failure, outcome.stillThere, outcome.now);
            continue;
        }
        steps += outcome.steps;
        done.insert(moves.members[index].url);
    }
    if (self)
        self->removeMoving(ended);

    const std::optional<FileItem> kept = moves.card.keeping(done);
    if (!kept)
        return std::nullopt;
    QMap<QString, int> roleCounts;
    for (const FileItem& member : kept->members()) {
        if (const std::optional<QString> counted = labels.label(member))
            roleCounts[*counted] += 1;
    }
    const HistoryEntry entry {{moves.entryID, date, labels.summary(*kept), steps}, *kept, target, false,
        false, roleCounts, merge, *moves.volumes};
    if (self)
        self->pushHistory(entry);
    return kept;
}

QCoro::Task<std::optional<FileItem>> TriageModel::runMoves(FileItem card, FlightAnchor target,
    MoveLabels labels, std::optional<Merge> merge, Planner plan, Operation operation, QUuid actionID,
    bool wholeAction)
{
    const QPointer self(this);
    const std::function<QDateTime()> now = m_timing.now;
    const CardMoves moves = prepareMoves(card, labels.summary, actionID, wholeAction);
    // All files in one pass on one worker, in order, announced together before the first moves.
    const auto work = [moves, plan, operation, summary = labels.summary(card)] {
        const QList<std::optional<IntendedStep>> planned = planMoves(moves, plan, {});
        std::shared_ptr<const Failure> journalFailure;
        std::optional<AnnouncedSteps> announced = announce(moves.actionID, summary, announcedOf(planned), journalFailure);
        QList<MoveOutcome> outcomes = performMoves(moves, planned, operation, {}, announced, journalFailure);
        if (announced)
            announced->retractRest();
        return outcomes;
    };
    const QList<MoveOutcome> outcomes = co_await inBackground(work);
    co_return finishMoves(self.data(), moves, outcomes, labels, target, merge, now());
}

QCoro::Task<> TriageModel::runFiling(Filing filing)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    const QPointer<AppModel> app(m_app);
    const std::function<QDateTime()> now = m_timing.now;
    const Project project = filing.project;
    const QHash<QString, Role> roles = filing.roles;

    MoveLabels labels;
    labels.summary = [project, roles](const FileItem& kept) {
        QString text = kept.title() + QStringLiteral(" → ") + project.name;
        if (const QString subfolders = TriageModel::roleSummary(kept, roles); !subfolders.isEmpty())
            text += u'/' + subfolders;
        return text;
    };
    labels.label = [roles](const FileItem& file) -> std::optional<QString> {
        const auto found = roles.constFind(file.url);
        if (found == roles.constEnd() || found->folder.isEmpty())
            return std::nullopt;
        return Role::labelForFolder(found->folder);
    };
    const Planner plan = [project, roles](const FileItem& file) -> std::optional<IntendedStep> {
        try {
            return plannedFiling(file.url, roleFolder(project, roles.value(file.url)), file.identity);
        } catch (const Failure&) {
            return std::nullopt; // the move fails the same way, with its own message
        }
    };
    const Operation operation
        = [project, roles](const FileItem& file, const std::optional<IntendedStep>&, const StepRecorder& record) {
              return fileIntoFolderBlocking(
                  file.url, roleFolder(project, roles.value(file.url)), project.drive, record, file.identity);
          };
    // Every line of the filing carries its id, each file's line its own card's summary.
    const QUuid actionID = QUuid::createUuid();
    QList<CardMoves> moves;
    QList<std::pair<QString, QString>> destinations; // each file and where it goes
    for (const FileItem& card : std::as_const(filing.cards)) {
        moves.append(prepareMoves(card, labels.summary, actionID, filing.cards.size() == 1));
        for (const FileItem& member : std::as_const(moves.last().members))
            destinations.append({member.url, joinedPath(project.urlForRole(roles.value(member.url)), member.name())});
    }

    // One worker checks every file of the filing, tells the main thread what it found, and goes
    // on with the moves without waiting for it: the cards' files in order, each in the moves log
    // before the next one starts. Files already in the project stop the whole filing.
    const auto checked = std::make_shared<QPromise<FilingCheck>>();
    QFuture<FilingCheck> report = checked->future();
    checked->start();
    // One announcement for the whole filing: one card by its summary, several by a count.
    const QString announcement = moves.size() == 1
        ? labels.summary(moves.first().card)
        : QStringLiteral("%1 files → %2").arg(destinations.size()).arg(project.name);
    const auto work = [moves, destinations, plan, operation, checked, actionID, announcement] {
        FilingCheck check;
        for (const auto& [file, destination] : destinations) {
            if (isAlreadyThere(file, destination)) {
                check.alreadyThere = true;
                break;
            }
        }
        if (!check.alreadyThere) {
            for (const auto& [file, destination] : destinations) {
                if (itemExists(destination))
                    check.taken.insert(file);
            }
        }
        checked->addResult(check);
        checked->finish();
        QList<QList<MoveOutcome>> outcomes;
        if (check.alreadyThere)
            return outcomes;
        QList<QList<std::optional<IntendedStep>>> planned;
        QList<IntendedStep> steps;
        for (const CardMoves& card : moves) {
            planned.append(planMoves(card, plan, check.taken));
            steps += announcedOf(planned.last());
        }
        std::shared_ptr<const Failure> journalFailure;
        std::optional<AnnouncedSteps> announced = announce(actionID, announcement, steps, journalFailure);
        for (qsizetype index = 0; index < moves.size(); ++index) {
            outcomes.append(
                performMoves(moves[index], planned[index], operation, check.taken, announced, journalFailure));
        }
        if (announced)
            announced->retractRest();
        return outcomes;
    };
    const QCoro::Task<QList<QList<MoveOutcome>>> moving = inBackground(work);
    const FilingCheck check = co_await report;
    if (self)
        self->applyFilingCheck(filing, check);
    const QList<QList<MoveOutcome>> outcomes = co_await moving;
    if (check.alreadyThere)
        co_return;

    QList<FileItem> learnt;
    for (qsizetype index = 0; index < moves.size(); ++index) {
        const std::optional<FileItem> kept = finishMoves(
            self.data(), moves[index], outcomes[index], labels, FlightAnchor::slot(project.id), std::nullopt, now());
        if (!kept)
            continue;
        const QList<FileItem> members = kept->members();
        if (self)
            self->addFiled(project.id, int(members.size()));
        learnt += members;
    }
    // One save for the whole filing, with its batches counted.
    if (app)
        app->projects().learnHints(learnt, project.id);
    if (self)
        self->finishSittingIfClear();
}
