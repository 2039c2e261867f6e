/*
 * Keeps the application state's record of offloaded projects, of the drive each project is on and
 * of each volume's destination folder, and holds in memory which projects an offload is working
 * on. The state belongs to AppModel: the methods that mark, clear or restore an offload change the
 * project there, emit stateChanged and then save. Drive records are worked out by refreshedDrives,
 * in the background for refreshProjectDrives or directly for refreshDrives, and replace the
 * projects only when something differs. Destinations are stored relative to the volume's root and
 * joined to its present mount point when asked for.
 */
#include "app/Drives.h"

#include "app/AppModel.h"
#include "model/ProjectLocation.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QPointer>

Drives::Drives(AppModel& app)
    : m_app(app)
{
}

void Drives::markOffloaded(const QUuid& projectID, const OffloadNote& note)
{
    for (Project& project : m_app.m_state.projects) {
        if (project.id == projectID) {
            project.offloaded = note;
            // The earlier pin is lost here, which is why restoreOffloaded has to be told it.
            project.isPinned = false;
            emit m_app.stateChanged();
            m_app.save();
            return;
        }
    }
}

void Drives::clearOffloaded(const QUuid& projectID)
{
    for (Project& project : m_app.m_state.projects) {
        if (project.id == projectID) {
            project.offloaded.reset();
            emit m_app.stateChanged();
            m_app.save();
            return;
        }
    }
}

void Drives::restoreOffloaded(const QUuid& projectID, bool wasPinned)
{
    for (Project& project : m_app.m_state.projects) {
        if (project.id == projectID) {
            project.offloaded.reset();
            project.isPinned = wasPinned;
            emit m_app.stateChanged();
            m_app.save();
            m_app.sources().rescanAll();
            return;
        }
    }
}

QCoro::Task<> Drives::refreshProjectDrives()
{
    // The number marks this call as the newest; a different number after the wait means a later
    // call has taken over.
    const quint64 refresh = ++m_driveRefreshes;
    const QPointer app(&m_app);
    for (;;) {
        const QList<Project> projects = app->m_state.projects;
        if (projects.isEmpty())
            co_return;
        // The background thread works on copies, so the live state can change during the read and
        // is compared with the copy afterwards.
        const auto work = [projects, mounted = app->m_volumes->mounted()] {
            return refreshedDrives(projects, mounted);
        };
        QList<Project> refreshed = co_await inBackground(work);
        if (!app || app->m_drives->m_driveRefreshes != refresh)
            co_return;
        // Edited while the disk was read: read again for the projects as they are now.
        if (app->m_state.projects != projects)
            continue;
        if (refreshed == projects)
            co_return;
        app->m_state.projects = std::move(refreshed);
        emit app->stateChanged();
        app->save();
        co_return;
    }
}

QList<Project> Drives::refreshedDrives(const QList<Project>& projects, const MountedTable& mounted)
{
    // Read once for all projects: reading the table probes devices.
    const QList<Mount> table = Mounts::current()->read();
    QList<Project> refreshed;
    for (const Project& project : projects)
        refreshed.append(refreshingDrive(project, mounted, table));
    return refreshed;
}

bool Drives::refreshDrives()
{
    if (m_app.m_state.projects.isEmpty())
        return false;
    QList<Project> refreshed = refreshedDrives(m_app.m_state.projects, m_app.m_volumes->mounted());
    if (refreshed == m_app.m_state.projects)
        return false;
    m_app.m_state.projects = std::move(refreshed);
    emit m_app.stateChanged();
    return true;
}

QString Drives::offloadDestination(const Volume& volume) const
{
    // The file system root becomes an empty prefix, so that the default is "/Projects" and not
    // "//Projects".
    const QString root = volume.url == QLatin1StringView("/") ? QString() : volume.url;
    const auto found = m_app.m_state.driveDestinations.constFind(volume.id);
    if (found == m_app.m_state.driveDestinations.constEnd())
        return root + QStringLiteral("/Projects");
    // An absolute path was written before folders were kept relative to the drive's root.
    if (found->startsWith(u'/'))
        return *found;
    // An empty entry stands for the volume's root itself. Mounted at /mnt/usb, a stored "Work/Out"
    // gives /mnt/usb/Work/Out.
    return found->isEmpty() ? (root.isEmpty() ? QStringLiteral("/") : root) : root + u'/' + *found;
}

void Drives::setOffloadDestination(const QString& folder, const Volume& volume)
{
    const QString clean = cleanPath(folder);
    const QString root = cleanPath(volume.url);
    // A folder outside the volume has no path relative to its root, so the remembered one stays.
    if (!isPathWithin(clean, root))
        return;
    // Cuts off the root and the slash after it: with root /mnt/usb, eight characters long,
    // /mnt/usb/Work is cut at 9 and leaves "Work". The root "/" is its own slash, so only one
    // character goes.
    const QString relative = clean == root ? QString() : clean.mid(root == QLatin1StringView("/") ? 1 : root.size() + 1);
    m_app.changeState([&](AppState& state) { state.driveDestinations.insert(volume.id, relative); });
}

void Drives::setOffloading(const QUuid& projectID, bool offloading)
{
    if (offloading == m_offloading.contains(projectID))
        return;
    if (offloading)
        m_offloading.insert(projectID);
    else
        m_offloading.remove(projectID);
    emit offloadingChanged();
}
