#include "app/AppModel.h"

#include "app/Inbox.h"

#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOpsError.h"
#include "model/PartialCopies.h"
#include "model/ProjectLocation.h"
#include "model/StateWriter.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"
#include "platform/Updates.h"

#include <QJSEngine>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>

#include <algorithm>

void registerSortingDefaults()
{
    Preferences::shared().registerDefaults({
        {QStringLiteral("groupRelatedFiles"), true},
        {QStringLiteral("batchDownloads"), QStringLiteral("sitting")},
        {QStringLiteral("showInMenuBar"), true},
    });
}

namespace {

QPointer<AppModel> currentModel;

} // namespace

AppModel* AppModel::instance()
{
    return currentModel;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*)
{
    // The program owns the model; the engine must not delete it.
    QJSEngine::setObjectOwnership(currentModel, QJSEngine::CppOwnership);
    return currentModel;
}

AppModel::AppModel(std::optional<AppState> given, QObject* parent)
    : QObject(parent)
    , m_volumes(std::make_unique<VolumeMonitor>())
{
    currentModel = this;
    m_persistsState = !given.has_value();
    if (m_persistsState)
        m_writer = std::make_unique<StateWriter>();
    m_state = given ? *given : AppState::load();
    const AppState loaded = m_state;
    if (m_persistsState)
        m_updates = Updates::make();

    selectFirstSource();

    QMap<QString, QDateTime> seen = m_state.lastSeen.value_or(QMap<QString, QDateTime>());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Source& source : m_state.sources) {
        const QString key = stored::uuidText(source.id);
        if (!seen.contains(key))
            seen.insert(key, now);
    }
    m_state.lastSeen = seen;
    if (!m_state.onboarded && !m_state.projects.isEmpty())
        m_state.onboarded = true;
    m_isOnboarding = !m_state.onboarded.value_or(false);

    m_volumes->setOnChange([self = QPointer(this)] {
        if (!self)
            return;
        self->refreshProjectDrives();
        // A drive that is back may hold partial copies of a run that died while writing to it.
        if (self->m_persistsState)
            sweepPartialCopiesInBackground();
    });
    refreshDrives();
    if (m_persistsState)
        sweepPartialCopiesInBackground();
    // Saving waits for the disk; a launch that changed nothing need not.
    if (m_state != loaded)
        save();

    m_inbox = std::make_unique<Inbox>(*this, m_persistsState ? Inbox::defaultSeenFile() : QString());
    if (!m_isOnboarding)
        startSortingModels();
}

AppModel::~AppModel()
{
    // A change noted for a later save is written now; the writer then waits for the disk.
    if (m_unsaved)
        save();
}

void AppModel::sweepPartialCopiesInBackground()
{
    // Nothing waits for it: a note it can't handle now stays for the next sweep.
    static_cast<void>(QtConcurrent::run(&sweepPartialCopies));
}

// State and saving

void AppModel::save()
{
    if (m_savesHeld > 0) {
        m_unsaved = true;
        return;
    }
    m_unsaved = false;
    if (m_writer)
        m_writer->save(m_state);
}

void AppModel::waitForSaves() const
{
    if (m_writer)
        m_writer->waitUntilWritten();
}

int AppModel::savesRequested() const
{
    return m_writer ? m_writer->requested() : 0;
}

void AppModel::setState(const AppState& state)
{
    m_state = state;
    emit stateChanged();
    save();
}

void AppModel::changeState(const std::function<void(AppState&)>& change)
{
    change(m_state);
    emit stateChanged();
    save();
}

void AppModel::setAccessProblem(const std::optional<QString>& problem)
{
    if (m_accessProblem == problem)
        return;
    m_accessProblem = problem;
    emit accessProblemChanged();
}

void AppModel::setAccessProblemText(const QString& text)
{
    setAccessProblem(text.isEmpty() ? std::nullopt : std::optional(text));
}

void AppModel::setSelection(const std::optional<SidebarItem>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void AppModel::setProjectDraft(const std::optional<ProjectDraft>& draft)
{
    m_projectDraft = draft;
    emit projectDraftChanged();
}

void AppModel::setLastCreation(const std::optional<ProjectCreation>& creation)
{
    if (m_lastCreation == creation)
        return;
    m_lastCreation = creation;
    emit lastCreationChanged();
}

void AppModel::setProjectNotice(const std::optional<ProjectNotice>& notice)
{
    if (m_projectNotice == notice)
        return;
    m_projectNotice = notice;
    emit projectNoticeChanged();
}

void AppModel::setOnboarding(bool onboarding)
{
    if (m_isOnboarding == onboarding)
        return;
    m_isOnboarding = onboarding;
    emit isOnboardingChanged();
}

void AppModel::selectFirstSource()
{
    setSelection(m_state.sources.isEmpty() ? std::nullopt
                                           : std::optional(SidebarItem::source(m_state.sources.first().id)));
}

// Sources and their sorting models

TriageModel* AppModel::triageModel(const QUuid& sourceID)
{
    const auto found = m_triageModels.find(sourceID);
    if (found != m_triageModels.end() && found->second)
        return found->second;
    for (const Source& source : m_state.sources) {
        if (source.id == sourceID) {
            auto* model = new TriageModel(source, this, this);
            m_triageModels[sourceID] = model;
            return model;
        }
    }
    return nullptr;
}

TriageModel* AppModel::activeTriageModel()
{
    if (m_isOnboarding || !m_selection || m_selection->kind != SidebarItem::Kind::source)
        return nullptr;
    return triageModel(m_selection->sourceID);
}

QCoro::Task<> AppModel::startSortingModels()
{
    // One source after another, so that first scans never run at the same time.
    QPointer self(this);
    const QList<Source> sources = m_state.sources;
    for (const Source& source : sources) {
        if (!self)
            co_return;
        QPointer model = self->triageModel(source.id);
        if (model && !model->isStarted())
            co_await model->start();
    }
}

QCoro::Task<> AppModel::startSortingModel(QUuid sourceID)
{
    QPointer model = triageModel(sourceID);
    if (model)
        co_await model->start();
}

void AppModel::addSource(const QString& folder)
{
    for (const Source& source : m_state.sources) {
        if (source.path == folder) {
            setSelection(SidebarItem::source(source.id));
            if (QPointer model = triageModel(source.id))
                model->rescan(false);
            return;
        }
    }
    Source source {
        QUuid::createUuid(), displayText(lastPathComponent(folder)), folder, QStringLiteral("folder")};
    m_state.sources.append(source);
    if (m_state.lastSeen)
        m_state.lastSeen->insert(stored::uuidText(source.id), QDateTime::currentDateTimeUtc());
    emit stateChanged();
    setSelection(SidebarItem::source(source.id));
    save();
    startSortingModel(source.id);
}

void AppModel::removeSource(const QUuid& sourceID)
{
    m_state.sources.removeIf([&](const Source& source) { return source.id == sourceID; });
    if (m_state.lastSeen)
        m_state.lastSeen->remove(stored::uuidText(sourceID));
    retireSortingModel(sourceID);
    emit stateChanged();
    if (m_selection && m_selection->kind == SidebarItem::Kind::source && m_selection->sourceID == sourceID)
        selectFirstSource();
    save();
}

QCoro::Task<> AppModel::retireSortingModel(QUuid sourceID)
{
    const auto found = m_triageModels.find(sourceID);
    if (found == m_triageModels.end())
        co_return;
    QPointer model = found->second;
    m_triageModels.erase(found);
    // Its file tasks still record their undo steps and landings in it: it goes once they end.
    while (model && model->isBusy())
        co_await qCoro(model.get(), &TriageModel::isBusyChanged);
    if (model)
        model->deleteLater();
}

void AppModel::startWelcomeTour()
{
    setProjectDraft(std::nullopt);
    setOnboarding(true);
}

void AppModel::finishOnboarding(const QList<Source>& chosen)
{
    QList<Source> sources;
    for (const Source& source : chosen) {
        const auto existing = std::find_if(m_state.sources.cbegin(), m_state.sources.cend(),
            [&](const Source& s) { return s.normalizedPath() == source.normalizedPath(); });
        sources.append(existing != m_state.sources.cend() ? *existing : source);
    }
    for (const Source& old : std::as_const(m_state.sources)) {
        const bool kept
            = std::any_of(sources.cbegin(), sources.cend(), [&](const Source& s) { return s.id == old.id; });
        if (kept)
            continue;
        retireSortingModel(old.id);
        if (m_state.lastSeen)
            m_state.lastSeen->remove(stored::uuidText(old.id));
    }
    m_state.sources = sources;
    if (m_state.lastSeen) {
        for (const Source& source : std::as_const(m_state.sources)) {
            const QString key = stored::uuidText(source.id);
            if (!m_state.lastSeen->contains(key))
                m_state.lastSeen->insert(key, QDateTime::currentDateTimeUtc());
        }
    }
    m_state.onboarded = true;
    emit stateChanged();
    selectFirstSource();
    save();
    setOnboarding(false);
    startSortingModels();
}

void AppModel::rescanAll()
{
    for (const Source& source : std::as_const(m_state.sources)) {
        if (QPointer model = triageModel(source.id))
            model->rescan(true);
    }
}

QCoro::Task<> AppModel::untilSortingIdle()
{
    RunningFileTasks& running = RunningFileTasks::shared();
    while (running.count() > 0)
        co_await qCoro(&running, &RunningFileTasks::countChanged);
}

QDateTime AppModel::lastSeen(const QUuid& sourceID) const
{
    static const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(0, Qt::UTC).addYears(-2000);
    if (!m_state.lastSeen)
        return distantPast;
    return m_state.lastSeen->value(stored::uuidText(sourceID), distantPast);
}

void AppModel::markSeen(const QUuid& sourceID)
{
    if (m_state.lastSeen) {
        m_state.lastSeen->insert(stored::uuidText(sourceID), QDateTime::currentDateTimeUtc());
        emit stateChanged();
    }
    save();
}

// Projects, slots and suggestions

QList<Project> AppModel::slotProjects() const
{
    QList<Project> slotted;
    for (const Project& project : m_state.projects) {
        if (project.isPinned && !project.offloaded)
            slotted.append(project);
        if (slotted.size() == 9)
            break;
    }
    return slotted;
}

void AppModel::beginNewProject()
{
    setProjectDraft(ProjectDraft {
        Project {QUuid::createUuid(), {}, {}, nextColorIndex(), {}, true, std::nullopt, std::nullopt}, true});
}

int AppModel::nextColorIndex() const
{
    QSet<int> used;
    for (const Project& project : m_state.projects)
        used.insert(project.colorIndex);
    for (int index = 0; index < 8; ++index) {
        if (!used.contains(index))
            return index;
    }
    return int(m_state.projects.size() % 8);
}

QCoro::Task<bool> AppModel::saveProject(Project project)
{
    const QPointer self(this);
    const bool available = projectLocation(project, m_volumes->mounted()).isAvailable();
    const auto stored = std::find_if(m_state.projects.cbegin(), m_state.projects.cend(),
        [&](const Project& p) { return p.id == project.id; });
    const bool findsDrive
        = stored == m_state.projects.cend() || stored->rootPath != project.rootPath || !project.drive;
    const auto prepare = [project, available, findsDrive]() mutable {
        if (findsDrive)
            project.drive = projectDriveForFolder(project.rootPath);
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
            self->setAccessProblem(failure.message());
        co_return false;
    }
    if (!self)
        co_return false;

    // Looked up again: the list may have changed while the folders were made.
    QList<Project>& projects = self->m_state.projects;
    const auto index = std::find_if(
        projects.begin(), projects.end(), [&](const Project& p) { return p.id == project.id; });
    if (index == projects.end())
        projects.append(project);
    else
        *index = project;
    emit self->stateChanged();
    self->save();
    co_return true;
}

void AppModel::deleteProject(const QUuid& projectID)
{
    changeState([&](AppState& state) {
        state.projects.removeIf([&](const Project& project) { return project.id == projectID; });
    });
}

void AppModel::togglePinned(const QUuid& projectID)
{
    for (Project& project : m_state.projects) {
        if (project.id == projectID) {
            project.isPinned = !project.isPinned;
            emit stateChanged();
            save();
            return;
        }
    }
}

void AppModel::moveProjects(const QList<int>& offsets, int destination)
{
    // As a list moves items from offsets to an offset: the moved items keep their order and land
    // before the item that stood at the destination.
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<Project> moved;
    QList<Project> rest;
    int insertion = destination;
    for (int index = 0; index < m_state.projects.size(); ++index) {
        if (sorted.contains(index)) {
            moved.append(m_state.projects[index]);
            if (index < destination)
                --insertion;
        } else {
            rest.append(m_state.projects[index]);
        }
    }
    insertion = std::clamp(insertion, 0, int(rest.size()));
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(insertion + i, moved[i]);
    m_state.projects = rest;
    emit stateChanged();
    save();
}

void AppModel::markOffloaded(const QUuid& projectID, const OffloadNote& note)
{
    for (Project& project : m_state.projects) {
        if (project.id == projectID) {
            project.offloaded = note;
            project.isPinned = false;
            emit stateChanged();
            save();
            return;
        }
    }
}

void AppModel::clearOffloaded(const QUuid& projectID)
{
    for (Project& project : m_state.projects) {
        if (project.id == projectID) {
            project.offloaded.reset();
            emit stateChanged();
            save();
            return;
        }
    }
}

void AppModel::restoreOffloaded(const QUuid& projectID, bool wasPinned)
{
    for (Project& project : m_state.projects) {
        if (project.id == projectID) {
            project.offloaded.reset();
            project.isPinned = wasPinned;
            emit stateChanged();
            save();
            rescanAll();
            return;
        }
    }
}

void AppModel::refreshProjectDrives()
{
    if (refreshDrives())
        save();
}

bool AppModel::refreshDrives()
{
    if (m_state.projects.isEmpty())
        return false;
    // Read once for all projects: reading the table probes devices.
    const QList<Mount> table = Mounts::current()->read();
    QList<Project> refreshed;
    for (const Project& project : std::as_const(m_state.projects))
        refreshed.append(refreshingDrive(project, m_volumes->mounted(), table));
    if (refreshed == m_state.projects)
        return false;
    m_state.projects = refreshed;
    emit stateChanged();
    return true;
}

std::optional<Suggestion> AppModel::suggestion(const FileItem& item) const
{
    QList<Project> reachable;
    QSet<QUuid> allowed;
    for (const Project& project : slotProjects()) {
        if (projectLocation(project, m_volumes->mounted()).isAvailable()) {
            reachable.append(project);
            allowed.insert(project.id);
        }
    }
    const std::optional<QUuid> best = m_state.hints.suggestion(item, allowed);
    if (!best)
        return std::nullopt;
    for (const Project& project : std::as_const(reachable)) {
        if (project.id == *best)
            return Suggestion {project, project.roleForKind(item.kind)};
    }
    return std::nullopt;
}

QString AppModel::offloadDestination(const Volume& volume) const
{
    const QString root = volume.url == QLatin1StringView("/") ? QString() : volume.url;
    const auto found = m_state.driveDestinations.constFind(volume.id);
    if (found == m_state.driveDestinations.constEnd())
        return root + QStringLiteral("/Projects");
    // An absolute path was written before folders were kept relative to the drive's root.
    if (found->startsWith(u'/'))
        return *found;
    return found->isEmpty() ? (root.isEmpty() ? QStringLiteral("/") : root) : root + u'/' + *found;
}

void AppModel::setOffloadDestination(const QString& folder, const Volume& volume)
{
    const QString clean = cleanPath(folder);
    const QString root = cleanPath(volume.url);
    if (!isPathWithin(clean, root))
        return;
    const QString relative = clean == root ? QString() : clean.mid(root == QLatin1StringView("/") ? 1 : root.size() + 1);
    changeState([&](AppState& state) { state.driveDestinations.insert(volume.id, relative); });
}

void AppModel::setOffloading(const QUuid& projectID, bool offloading)
{
    if (offloading == m_offloading.contains(projectID))
        return;
    if (offloading)
        m_offloading.insert(projectID);
    else
        m_offloading.remove(projectID);
    emit offloadingChanged();
}

void AppModel::learnHints(const QList<FileItem>& items, const QUuid& projectID)
{
    if (items.isEmpty() && !m_unsaved)
        return;
    changeState([&](AppState& state) {
        for (const FileItem& item : items)
            state.hints.learn(item, projectID);
    });
}

void AppModel::noteBatchesHandled(int count)
{
    noteBatchesFiled(count);
    if (m_unsaved)
        save();
}

void AppModel::noteBatchesFiled(int count)
{
    if (count < 1)
        return;
    if (m_state.batchesHandled && *m_state.batchesHandled > 4)
        return;
    m_state.batchesHandled = m_state.batchesHandled.value_or(0) + count;
    m_unsaved = true;
    emit stateChanged();
}
