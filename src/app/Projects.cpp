/*
 * Edits the project list held in the app model's state and keeps the draft, last creation and
 * notice that views follow through signals. Direct edits of the list emit stateChanged and then
 * save, while deletion and learning go through changeState. Saving a project is a coroutine: the
 * folder work runs in the background, and the list is touched only after it succeeds. Suggestions
 * draw on the same pinned projects that fill the slots.
 */
#include "app/Projects.h"

#include "app/AppModel.h"
#include "model/FileOpsError.h"
#include "model/ProjectLocation.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"

#include <QPointer>

#include <algorithm>

Projects::Projects(AppModel& app)
    : m_app(app)
{ }

// Takes pinned projects that are not offloaded, in list order, and stops at nine, so reordering or
// unpinning can change which projects suggestion() considers.
QList<Project> Projects::slotProjects() const
{
    QList<Project> slotted;
    for (const Project& project : m_app.m_state.projects) {
        if (project.isPinned && !project.offloaded)
            slotted.append(project);
        if (slotted.size() == 9)
            break;
    }
    return slotted;
}

void Projects::beginNewProject()
{
    // The fresh id matches no stored project, so saving this draft appends it; until then the list
    // is unchanged.
    setProjectDraft(ProjectDraft {
        Project {QUuid::createUuid(), {}, {}, nextColorIndex(), {}, true, std::nullopt, std::nullopt}, true});
}

// Picks the lowest colour index from 0 to 7 that no project uses: with 0, 1 and 3 taken it gives
// 2. Once all eight are taken it goes by the list's length, so ten projects give 10 % 8 = 2.
int Projects::nextColorIndex() const
{
    QSet<int> used;
    for (const Project& project : m_app.m_state.projects)
        used.insert(project.colorIndex);
    for (int index = 0; index < 8; ++index) {
        if (!used.contains(index))
            return index;
    }
    return int(m_app.m_state.projects.size() % 8);
}

QCoro::Task<bool> Projects::saveProject(Project project)
{
    // This object can be destroyed while the coroutine waits, so members are reached through this
    // guarded pointer afterwards.
    const QPointer self(this);
    const bool available = projectLocation(project, m_app.m_volumes->mounted()).isAvailable();
    const auto stored = std::find_if(m_app.m_state.projects.cbegin(), m_app.m_state.projects.cend(),
        [&](const Project& p) { return p.id == project.id; });
    // The drive is looked up for a new project, a changed root or a project without a drive;
    // otherwise the one already recorded is kept and checked against.
    const bool findsDrive
        = stored == m_app.m_state.projects.cend() || stored->rootPath != project.rootPath || !project.drive;
    // Captures copies, so the background work neither reads the model's list nor depends on
    // iterators into it.
    const auto prepare = [project, available, findsDrive]() mutable {
        if (findsDrive)
            project.drive = projectDriveForFolder(project.rootPath);
        // A project whose location is unavailable is still saved, only without its folders being
        // made. The drive check comes first, so a failure there leaves no role folder created.
        if (available) {
            requireDrive(project.rootPath, project.drive);
            for (const Role& role : std::as_const(project.roles))
                createFolders(project.urlForRole(role));
        }
        return project;
    };
    try {
        project = co_await inBackground(prepare);
    } catch (const Failure& failure) {
        if (self)
            self->m_app.setAccessProblem(failure.message());
        co_return false;
    }
    if (!self)
        co_return false;

    // Looked up again: the list may have changed while the folders were made.
    QList<Project>& projects = self->m_app.m_state.projects;
    const auto index = std::find_if(
        projects.begin(), projects.end(), [&](const Project& p) { return p.id == project.id; });
    if (index == projects.end())
        projects.append(project);
    else
        *index = project;
    emit self->m_app.stateChanged();
    self->m_app.save();
    co_return true;
}

std::optional<QString> Projects::folderRefusal(
    const Project& project, const QList<Source>& sources, const FolderPlaces& places)
{
    QStringList sorted;
    for (const Source& source : sources)
        sorted.append(source.path);
    const auto breach = projectFolderBreach(project.rootPath, sorted, places, &resolvedFolder);
    if (!breach)
        return std::nullopt;
    // The breach's index refers to the path list built above in the order of the sources, so it
    // also selects the source; a negative index means no source is involved.
    const QString name = breach->sorted >= 0 ? sources[breach->sorted].name : QString();
    switch (breach->kind) {
    case FolderBreach::Kind::notAbsolute:
    case FolderBreach::Kind::notClean:
        return QStringLiteral("Choose the project's folder.");
    case FolderBreach::Kind::root:
        return QStringLiteral("The whole disk can’t be a project, so pick a folder inside it.");
    case FolderBreach::Kind::userHome:
        return QStringLiteral("Your home folder can’t be a project, so pick a folder inside it.");
    case FolderBreach::Kind::ownFiles:
        return QStringLiteral("This folder holds Varnholt’s own files, so pick another folder.");
    case FolderBreach::Kind::sorted:
        return QStringLiteral("You chose to sort this folder, so pick another folder.");
    case FolderBreach::Kind::insideSorted:
        return QStringLiteral("This folder is inside %1, which you chose to sort, so pick another folder.")
            .arg(name);
    case FolderBreach::Kind::holdsSorted:
        return QStringLiteral("This folder holds %1, which you chose to sort, so pick another folder.")
            .arg(name);
    }
    return std::nullopt;
}

void Projects::deleteProject(const QUuid& projectID)
{
    m_app.changeState([&](AppState& state) {
        state.projects.removeIf([&](const Project& project) { return project.id == projectID; });
    });
}

void Projects::togglePinned(const QUuid& projectID)
{
    for (Project& project : m_app.m_state.projects) {
        if (project.id == projectID) {
            project.isPinned = !project.isPinned;
            emit m_app.stateChanged();
            m_app.save();
            return;
        }
    }
}

void Projects::moveProjects(const QList<int>& offsets, int destination)
{
    // As a list moves items from offsets to an offset: the moved items keep their order and land
    // before the item that stood at the destination.
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<Project> moved;
    QList<Project> rest;
    // The destination counts positions in the full list, so it drops by one for each moved item
    // before it. Moving offset 0 of A B C D to destination 3 gives insertion 2 in B C D, hence B C
    // A D.
    int insertion = destination;
    for (int index = 0; index < m_app.m_state.projects.size(); ++index) {
        if (sorted.contains(index)) {
            moved.append(m_app.m_state.projects[index]);
            if (index < destination)
                --insertion;
        } else {
            rest.append(m_app.m_state.projects[index]);
        }
    }
    // Keeps a destination that is negative or past the end within the remaining items, where
    // insert() is valid.
    insertion = std::clamp(insertion, 0, int(rest.size()));
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(insertion + i, moved[i]);
    m_app.m_state.projects = rest;
    emit m_app.stateChanged();
    m_app.save();
}

std::optional<Suggestion> Projects::suggestion(const FileItem& item) const
{
    QList<Project> reachable;
    QSet<QUuid> allowed;
    for (const Project& project : slotProjects()) {
        if (projectLocation(project, m_app.m_volumes->mounted()).isAvailable()) {
            reachable.append(project);
            allowed.insert(project.id);
        }
    }
    // Hints may choose only among slot projects that can be reached now, so a project on an absent
    // drive is not suggested.
    const std::optional<QUuid> best = m_app.m_state.hints.suggestion(item, allowed);
    if (!best)
        return std::nullopt;
    for (const Project& project : std::as_const(reachable)) {
        if (project.id == *best)
            return Suggestion {project, project.roleForKind(item.kind)};
    }
    return std::nullopt;
}

void Projects::learnHints(const QList<FileItem>& items, const QUuid& projectID)
{
    // An empty list still goes on when a change is pending, such as a count left by
    // noteBatchesFiled(), so that it passes through changeState().
    if (items.isEmpty() && !m_app.m_unsaved)
        return;
    m_app.changeState([&](AppState& state) {
        for (const FileItem& item : items)
            state.hints.learn(item, projectID);
    });
}

// Saves at once, whereas noteBatchesFiled() alone only marks the state unsaved and leaves saving
// to a later step.
void Projects::noteBatchesHandled(int count)
{
    noteBatchesFiled(count);
    if (m_app.m_unsaved)
        m_app.save();
}

void Projects::noteBatchesFiled(int count)
{
    if (count < 1)
        return;
    // Counting stops once the total exceeds 4, but the last addition is not capped: 3 plus 4 gives
    // 7, and later calls change nothing.
    if (m_app.m_state.batchesHandled && *m_app.m_state.batchesHandled > 4)
        return;
    m_app.m_state.batchesHandled = m_app.m_state.batchesHandled.value_or(0) + count;
    m_app.m_unsaved = true;
    emit m_app.stateChanged();
}

void Projects::setProjectDraft(const std::optional<ProjectDraft>& draft)
{
    // Announced even when the draft equals the previous one, unlike the two setters below, which
    // stay silent on an equal value.
    m_projectDraft = draft;
    emit projectDraftChanged();
}

void Projects::setLastCreation(const std::optional<ProjectCreation>& creation)
{
    if (m_lastCreation == creation)
        return;
    m_lastCreation = creation;
    emit lastCreationChanged();
}

void Projects::setProjectNotice(const std::optional<ProjectNotice>& notice)
{
    if (m_projectNotice == notice)
        return;
    m_projectNotice = notice;
    emit projectNoticeChanged();
}
