// Filing: a digit or a slot names a project, a letter its subfolder, Return what is suggested; the
// cards fly to the slot while one task per card moves its files and records the move.

#include "engine/TriageModel.h"

#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QPointer>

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

bool TriageModel::isAlreadyThere(
    const FileItem& file, const Project& project, const QHash<QString, Role>& roles) const
{
    const QString destination
        = joinedPath(project.urlForRole(roles.value(file.url, Role::topLevel())), file.name());
    return linkFreePath(destination) == linkFreePath(file.url);
}

void TriageModel::file(const QList<FileItem>& offered, const Project& project,
    const std::optional<Role>& role, const std::optional<QRectF>& dragFrame)
{
    // A card whose name clash is still being compared or asked about stays put: filing it again
    // would check the same file twice and ask twice.
    QList<FileItem> cards = offered;
    cards.removeIf([&](const FileItem& card) { return card.hasMemberIn(m_checkingIDs); });
    if (m_scanError || cards.isEmpty())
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
    for (const FileItem& card : cards) {
        for (const FileItem& member : card.members()) {
            if (isAlreadyThere(member, project, roles)) {
                setToast(Toast::make(QStringLiteral("These files are already in ") + project.name
                        + QStringLiteral(". Give it a subfolder to file into."),
                    QStringLiteral("folder.badge.questionmark"), true));
                return;
            }
        }
    }

    noteStreak();
    if (m_app) {
        m_app->projects().noteBatchesFiled(int(
            std::count_if(cards.cbegin(), cards.cend(), [](const FileItem& card) { return card.isBatch; })));
    }
    const bool leaning = !m_isGrid && !dragFrame && m_pendingProjectID == project.id;
    setPendingProjectID(std::nullopt);

    const FlightAnchor target = FlightAnchor::slot(project.id);
    double delay = 0;
    QList<FileItem> filed;
    QString filedSummary;
    // The tasks start once the deck, the flights and the toast are in place: a move that fails at
    // once must not have its message replaced by the confirmation.
    QList<std::function<void()>> tasks;
    QSet<QString> checking = m_checkingIDs;
    for (const FileItem& card : cards) {
        QSet<QString> free;
        QList<std::pair<FileItem, QString>> clashes;
        for (const FileItem& member : card.members()) {
            const QString destination
                = joinedPath(project.urlForRole(roles.value(member.url)), member.name());
            if (itemExists(destination))
                clashes.append({member, destination});
            else
                free.insert(member.url);
        }
        const std::optional<FileItem> kept = card.keeping(free);
        if (!clashes.isEmpty() && !card.companions.isEmpty()) {
            QList<FileItem> replacement;
            if (kept)
                replacement.append(*kept);
            for (const auto& clash : std::as_const(clashes))
                replacement.append(clash.first);
            replaceCard(card, replacement);
        }
        for (const auto& [clashing, destination] : std::as_const(clashes)) {
            checking.insert(clashing.url);
            tasks.append([this, clashing, destination, project, role = roles.value(clashing.url)] {
                handleClash(clashing, destination, project, role);
            });
        }
        if (!kept)
            continue;
        const FlightAnchor start = m_isGrid ? FlightAnchor::cell(card.url) : FlightAnchor::deck();
        beginMoving(*kept);
        const QList<FileItem> pieces = kept->isBatch ? kept->companions : QList<FileItem> {*kept};
        for (const FileItem& piece : pieces) {
            launch({QUuid::createUuid(), piece, start, target, false, delay, dragFrame, std::nullopt, leaning,
                std::nullopt});
            delay += kept->isBatch ? 0.07 : 0.04;
        }
        filed.append(*kept);
        const QString summary = roleSummary(*kept, roles);
        filedSummary = summary;
        tasks.append([this, card = *kept, project, roles] { runFiling(card, project, roles); });
    }

    if (!filed.isEmpty()) {
        QString name;
        QString label;
        if (filed.size() == 1) {
            name = filed.first().title();
            label = filedSummary;
        } else {
            qsizetype files = 0;
            for (const FileItem& card : std::as_const(filed))
                files += card.members().size();
            name = QStringLiteral("%1 files").arg(files);
            if (role && !role->folder.isEmpty())
                label = Role::labelForFolder(role->folder);
        }
        QString text = name + QStringLiteral(" → ") + project.name;
        if (!label.isEmpty())
            text += QStringLiteral(" / ") + label;
        setToast(Toast::make(text, QStringLiteral("checkmark.circle"), false));
    }
    setCheckingIDs(checking);
    for (const auto& task : std::as_const(tasks))
        task();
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
            [&](const FileItem& card) { return card.hasMemberIn(m_checkingIDs); }))
        return;
    if (std::all_of(cards.cbegin(), cards.cend(),
            [](const FileItem& card) { return card.duplicateOf.has_value(); })) {
        trash(std::nullopt);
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
        appendToJournal({actionID, QDateTime::currentDateTimeUtc(),
            undone ? QStringLiteral("Undo: ") + summary : summary, {step}});
        if (!volumes || undone)
            return;
        for (const VolumeInfo& volume : restoringVolumes({step})) {
            if (!volumes->contains(volume))
                volumes->append(volume);
        }
    };
}

// The file work goes on when the model is gone (its source was removed): what was moved is still
// written to the moves log. Only the model's own bookkeeping is skipped then.
QCoro::Task<std::optional<FileItem>> TriageModel::runMoves(FileItem card, FlightAnchor target,
    std::function<QString(const FileItem&)> summary,
    std::function<std::optional<QString>(const FileItem&)> label, std::optional<Merge> merge,
    Operation operation)
{
    const QPointer self(this);
    const std::function<QDateTime()> now = m_timing.now;
    const QList<FileItem> members = card.members();
    const QUuid actionID = QUuid::createUuid();
    const auto volumes = std::make_shared<QList<VolumeInfo>>();
    // Each file's line names that file alone: the log never lists a file that didn't move.
    QList<StepRecorder> recorders;
    recorders.reserve(members.size());
    for (const FileItem& member : members)
        recorders.append(journalSteps(actionID, summary(member), volumes));
    // All files in one pass on one worker, in order; each move is in the moves log before the next
    // one starts.
    struct Outcome
    {
        QList<MoveStep> steps;
        std::shared_ptr<const Failure> failure;
    };
    const auto work = [members, recorders, operation] {
        QList<Outcome> outcomes;
        outcomes.reserve(members.size());
        for (qsizetype index = 0; index < members.size(); ++index) {
            try {
                outcomes.append({operation(members[index], recorders[index]), nullptr});
            } catch (const Failure& failure) {
                outcomes.append({{}, failure.clone()});
            }
        }
        return outcomes;
    };
    const QList<Outcome> outcomes = co_await inBackground(work);
    QList<MoveStep> steps;
    QSet<QString> done;
    for (qsizetype index = 0; index < members.size(); ++index) {
        const Outcome& outcome = outcomes[index];
        if (outcome.failure) {
            if (self)
                self->moveFailed(members[index], *outcome.failure);
            continue;
        }
        steps += outcome.steps;
        done.insert(members[index].url);
    }
    if (self)
        self->removeMoving(members);

    const std::optional<FileItem> kept = card.keeping(done);
    if (!kept)
        co_return std::nullopt;
    QMap<QString, int> roleCounts;
    for (const FileItem& member : kept->members()) {
        if (const std::optional<QString> counted = label(member))
            roleCounts[*counted] += 1;
    }
    const HistoryEntry entry {
        {actionID, now(), summary(*kept), steps}, *kept, target, false, false, roleCounts, merge, *volumes};
    if (self)
        self->pushHistory(entry);
    co_return kept;
}

QCoro::Task<> TriageModel::runFiling(FileItem card, Project project, QHash<QString, Role> roles)
{
    const RunningFileTasks::Scope running;
    const QPointer self(this);
    const QPointer<AppModel> app(m_app);

    const std::function<QString(const FileItem&)> summary = [project, roles](const FileItem& kept) {
        QString text = kept.title() + QStringLiteral(" → ") + project.name;
        if (const QString subfolders = TriageModel::roleSummary(kept, roles); !subfolders.isEmpty())
            text += u'/' + subfolders;
        return text;
    };
    const std::function<std::optional<QString>(const FileItem&)> label
        = [roles](const FileItem& file) -> std::optional<QString> {
        const auto found = roles.constFind(file.url);
        if (found == roles.constEnd() || found->folder.isEmpty())
            return std::nullopt;
        return Role::labelForFolder(found->folder);
    };
    const Operation operation = [project, roles](const FileItem& file, const StepRecorder& record) {
        return fileIntoFolderBlocking(
            file.url, roleFolder(project, roles.value(file.url)), project.drive, record);
    };
    const std::optional<FileItem> kept
        = co_await runMoves(card, FlightAnchor::slot(project.id), summary, label, std::nullopt, operation);

    const QList<FileItem> members = kept ? kept->members() : QList<FileItem>();
    if (self && kept)
        self->addFiled(project.id, int(members.size()));
    // One save for the whole card, with the batch counted when it was filed.
    if (app)
        app->projects().learnHints(members, project.id);
    if (self)
        self->finishSittingIfClear();
}
