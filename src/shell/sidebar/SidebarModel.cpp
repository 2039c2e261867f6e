/*
 * Mirrors the application model's sources, projects, volumes and selection for the sidebar, and
 * carries the sidebar's operations back. Each followed signal leads to update methods that read
 * their part of the state afresh instead of applying a difference. The operations leave the lists
 * alone; these change when the application model or its volume monitor signals. Ids arrive as text
 * and are looked up in the current state first, so one that is gone does nothing.
 */
#include "shell/sidebar/SidebarModel.h"

#include "app/AppModel.h"
#include "cards/DesignPalette.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "shell/menus/MenuCommands.h"

SidebarModel::SidebarModel(QObject* parent)
    : SidebarModel(AppModel::instance(), parent)
{ }

SidebarModel::SidebarModel(AppModel* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_sources(new SourceListModel)
    , m_projects(new ProjectListModel)
    , m_volumes(new VolumeListModel)
{
    // Without an application model the lists stay empty and nothing is followed. The update
    // methods use m_app unchecked, so they must only be reached past this point.
    if (!app)
        return;
    connect(app, &AppModel::stateChanged, this, [this] {
        updateSources();
        updateProjects();
    });
    connect(app, &AppModel::selectionChanged, this, &SidebarModel::updateSelection);
    // A mount can make a project's folder reachable before its drive record is refreshed.
    connect(&app->volumes(), &VolumeMonitor::mountedChanged, this, &SidebarModel::updateProjects);
    connect(&app->volumes(), &VolumeMonitor::volumesChanged, this, &SidebarModel::updateVolumes);
    updateSources();
    updateProjects();
    updateVolumes();
    updateSelection();
}

QString SidebarModel::sourceKey(const QUuid& id)
{
    return QStringLiteral("source:") + stored::uuidText(id);
}

void SidebarModel::updateSources()
{
    m_sources->setItems(m_app->state().sources);
}

void SidebarModel::updateProjects()
{
    const QList<Project> slotted = m_app->projects().slotProjects();
    const MountedTable& mounted = m_app->volumes().mounted();
    QList<ProjectRowData> rows;
    for (const Project& project : m_app->state().projects)
        rows.append(projectRowData(project, slotted, mounted));
    m_projects->setItems(rows);

    // Asked again whenever the projects may have changed. The member starts as an invalid colour,
    // so the first valid one is signalled.
    const QColor next = design::projectColor(m_app->projects().nextColorIndex());
    if (next != m_nextProjectColor) {
        m_nextProjectColor = next;
        emit nextProjectColorChanged();
    }
}

void SidebarModel::updateVolumes()
{
    m_volumes->setItems(m_app->volumes().volumes());
}

void SidebarModel::updateSelection()
{
    const std::optional<SidebarItem>& item = m_app->selection();
    QString key;
    if (item)
        key = item->kind == SidebarItem::Kind::offload ? offloadKey() : sourceKey(item->sourceID);
    if (key == m_selection)
        return;
    // Stored before the signal, so a handler that reads selection() gets the new key.
    m_selection = key;
    emit selectionChanged();
}

void SidebarModel::select(const QString& key)
{
    if (!m_app)
        return;
    if (key == offloadKey()) {
        m_app->setSelection(SidebarItem::offload());
        return;
    }
    // Keys are compared as sourceKey() writes them, so no text is parsed. A key that matches no
    // source, the empty one included, leaves the selection as it is.
    for (const Source& source : m_app->state().sources) {
        if (sourceKey(source.id) == key) {
            m_app->setSelection(SidebarItem::source(source.id));
            return;
        }
    }
}

std::optional<Project> SidebarModel::project(const QString& projectID) const
{
    if (m_app) {
        for (const Project& project : m_app->state().projects) {
            // The text must match uuidText() exactly. The project is returned as a copy, which
            // stays valid if the caller's next step changes the list.
            if (stored::uuidText(project.id) == projectID)
                return project;
        }
    }
    return std::nullopt;
}

std::optional<Source> SidebarModel::source(const QString& sourceID) const
{
    if (m_app) {
        for (const Source& source : m_app->state().sources) {
            if (stored::uuidText(source.id) == sourceID)
                return source;
        }
    }
    return std::nullopt;
}

void SidebarModel::addSource(const QUrl& folder)
{
    const QString path = chosenFolderPath(folder);
    if (m_app && !path.isEmpty())
        m_app->sources().addSource(path);
}

void SidebarModel::removeSource(const QString& sourceID)
{
    // A found source implies that m_app is set, since source() finds nothing without it; the
    // operations that look up a project rest on the same.
    if (const std::optional<Source> found = source(sourceID))
        m_app->sources().removeSource(found->id);
}

void SidebarModel::showSourceInFileManager(const QString& sourceID)
{
    if (const std::optional<Source> found = source(sourceID))
        openFolderInFileManager(found->path);
}

void SidebarModel::newProject()
{
    if (m_app)
        m_app->projects().beginNewProject();
}

void SidebarModel::editProject(const QString& projectID)
{
    if (const std::optional<Project> found = project(projectID))
        m_app->projects().setProjectDraft(ProjectDraft {*found, false});
}

void SidebarModel::togglePinned(const QString& projectID)
{
    if (const std::optional<Project> found = project(projectID))
        m_app->projects().togglePinned(found->id);
}

void SidebarModel::showProjectInFileManager(const QString& projectID)
{
    if (const std::optional<Project> found = project(projectID))
        revealInFileManager({cleanPath(found->rootPath)});
}

void SidebarModel::removeProject(const QString& projectID)
{
    if (const std::optional<Project> found = project(projectID))
        m_app->projects().deleteProject(found->id);
}

void SidebarModel::moveProject(int from, int gap)
{
    if (!m_app)
        return;
    // With 4 projects the gaps run from 0 to 4. Row 1 lies between gaps 1 and 2, so those change
    // nothing, while gap 4 is the end of the list. The gap is passed on as counted with the row
    // still in place.
    const int count = int(m_app->state().projects.size());
    // Dropped on either side of itself, a row stays where it is.
    if (from < 0 || from >= count || gap < 0 || gap > count || gap == from || gap == from + 1)
        return;
    m_app->projects().moveProjects({from}, gap);
}

void SidebarModel::dropFolders(const QList<QUrl>& urls, int gap, bool atEnd)
{
    const QStringList paths = droppedFolderPaths(urls);
    if (!m_app || paths.isEmpty())
        return;
    const int count = int(m_app->state().projects.size());
    // Unlike a move, a drop with a gap out of range still goes through: with 3 projects, gap 7
    // becomes 3 and -1 becomes 0.
    m_app->projects().makeProjects(paths, std::clamp(gap, 0, count), atEnd);
}
