#pragma once

#include "model/Project.h"
#include "model/ProjectLocation.h"
#include "model/Source.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
struct Volume;

// Projects and the drives they live on or were offloaded to: the drive records kept in step with
// the mounts, where a drive receives offloaded projects, which folders may leave for a drive, and
// which projects an offload is working on. Part of the application model, which owns it.
class Drives : public QObject
{
    Q_OBJECT

public:
    explicit Drives(AppModel& app);

    void markOffloaded(const QUuid& projectID, const OffloadNote& note);
    void clearOffloaded(const QUuid& projectID);
    void restoreOffloaded(const QUuid& projectID, bool wasPinned);
    // Brings the projects' drive records in step with the mounts, reading the disk in the
    // background, and saves when any changed. A newer refresh makes an older one drop its result.
    QCoro::Task<> refreshProjectDrives();
    // The same at once (blocking) and without saving, for the launch; true when any changed.
    bool refreshDrives();
    // The folder on the volume that receives offloaded projects, wherever the volume is mounted now:
    // the one remembered for it (kept relative to its root), else "Projects" at its root.
    QString offloadDestination(const Volume& volume) const;
    void setOffloadDestination(const QString& folder, const Volume& volume);
    // Why the project's folder must never be offloaded (it is the root, the home folder or this
    // program's, holds a source or another project, or lies inside a source); none when it may be.
    // Read off the main thread.
    QCoro::Task<std::optional<QString>> offloadRefusal(Project project) const;
    // The same with the folders resolved here (blocking), from these lists.
    static std::optional<QString> offloadRefusalOn(const Project& project, const QList<Source>& sources,
        const QList<Project>& projects, const QString& home, const QString& ownFolder);
    // Projects whose originals an offload is working on: nothing is filed into them meanwhile.
    bool isOffloading(const QUuid& projectID) const { return m_offloading.contains(projectID); }
    void setOffloading(const QUuid& projectID, bool offloading);

signals:
    void offloadingChanged();

private:
    // The projects with their drive records brought in step with these mounts. Reads the disk.
    static QList<Project> refreshedDrives(const QList<Project>& projects, const MountedTable& mounted);

    AppModel& m_app;
    QSet<QUuid> m_offloading;
    quint64 m_driveRefreshes = 0;
};
