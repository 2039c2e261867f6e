/*
 * Finds where a project's folder is now and keeps its drive record current. A project with a drive
 * is located by volume UUID plus a path relative to the volume, so it follows the drive to a new
 * mount point; others use their stored root path. The lookups rest on volumeInfo, which maps a
 * path to the mount holding it. Overloads without a mount table read the current one, so pass the
 * same table to related calls to have them agree.
 */
#include "model/ProjectLocation.h"

#include "model/FileOpsError.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QSet>

#include <sys/stat.h>

namespace {

QString appendPath(const QString& folder, const QString& relative)
{
    if (relative.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + relative : folder + u'/' + relative;
}

// stat follows symbolic links, so a dangling link counts as missing, as does a path that can't be
// reached.
bool pathExists(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(nativePath(path).constData(), &info) == 0;
}

} // namespace

// With a drive, the stored root path is ignored: "Jobs/Film" on a volume now mounted at
// "/media/u/Disk1" gives "/media/u/Disk1/Jobs/Film". Only the mount is checked, not that the
// folder exists.
ProjectLocation projectLocation(const Project& project, const MountedTable& mounted)
{
    if (project.drive) {
        const auto mountPoint = mounted.byUuid.constFind(project.drive->uuid);
        if (mountPoint == mounted.byUuid.cend())
            return ProjectLocation::disconnected(project.drive->name);
        return ProjectLocation::available(appendPath(*mountPoint, project.drive->path));
    }
    // A folder under a media root counts as connected only while a drive is mounted on it: unlike
    // mount folders elsewhere, the ones left behind by an unmount would take files onto the system disk.
    if (const auto media = Mounts::current()->mediaFolder(project.rootPath);
        media && !mounted.mountPoints.contains(media->path))
        return ProjectLocation::disconnected(media->name);
    return ProjectLocation::available(project.rootPath);
}

Project refreshingDrive(const Project& project, const MountedTable& mounted)
{
    return refreshingDrive(project, mounted, Mounts::current()->read());
}

// A project with a drive gets its root path and drive name updated; one without learns its drive
// from the root path. While the drive is away the project comes back unchanged, keeping the last
// known values.
Project refreshingDrive(const Project& project, const MountedTable& mounted, const QList<Mount>& table)
{
    Project refreshed = project;
    if (project.drive) {
        const auto mountPoint = mounted.byUuid.constFind(project.drive->uuid);
        if (mountPoint == mounted.byUuid.cend())
            return project;
        const ProjectLocation location = projectLocation(project, mounted);
        if (!location.isAvailable())
            return project;
        // A stored path that reaches the same folder another way (a symbolic link) is the user's.
        if (resolvedPath(location.url()) != resolvedPath(project.rootPath))
            refreshed.rootPath = location.url();
        // Searched from the end, so the last entry for this mount point and UUID supplies the
        // name.
        const auto mount = std::find_if(table.crbegin(), table.crend(), [&](const Mount& candidate) {
            return candidate.mountPoint == *mountPoint && candidate.uuid == project.drive->uuid;
        });
        if (mount != table.crend())
            refreshed.drive->name = Mounts::volumeName(*mount);
        return refreshed;
    }
    // The folder must exist, because volumeInfo climbs to an existing parent and would answer for
    // whatever volume holds that.
    if (project.offloaded || project.rootPath.isEmpty() || !pathExists(project.rootPath))
        return project;
    refreshed.drive = projectDriveForFolder(project.rootPath, table);
    return refreshed;
}

std::optional<ProjectDrive> projectDriveForFolder(const QString& folder)
{
    return projectDriveForFolder(folder, Mounts::current()->read());
}

std::optional<ProjectDrive> projectDriveForFolder(const QString& folder, const QList<Mount>& table)
{
    const std::optional<VolumeInfo> volume = volumeInfo(folder, table);
    if (!volume)
        return std::nullopt;
    // Both sides are resolved, since a link in either would defeat the prefix comparison.
    const QString path = resolvedPath(folder);
    const QString root = resolvedPath(volume->url);
    if (!isPathWithin(path, root))
        return std::nullopt;
    // With root "/media/u/Disk" (13 characters), "/media/u/Disk/Jobs/Film" is cut at 14, giving
    // "Jobs/Film". A root of "/" already ends in the slash, so only 1 is cut.
    const QString relative
        = path == root ? QString() : path.mid(root == QLatin1StringView("/") ? 1 : root.size() + 1);
    return ProjectDrive {volume->uuid, volume->name, relative};
}

std::optional<VolumeInfo> volumeInfo(const QString& url)
{
    return volumeInfo(url, Mounts::current()->read());
}

std::optional<VolumeInfo> volumeInfo(const QString& url, const QList<Mount>& table)
{
    QString existing = cleanPath(url);
    // Climbs to the nearest existing folder, so a target not yet created still gets its volume.
    // The last two conditions end the loop at "/" or when no slash is left.
    while (!pathExists(existing) && existing != QLatin1StringView("/") && existing.contains(u'/'))
        existing = parentFolder(existing);
    const std::shared_ptr<const Mounts> mounts = Mounts::current();
    const std::optional<Mount> mount = Mounts::mountHolding(resolvedPath(existing), table);
    // The system's own disks (/, /home, /boot, …) hold no drives.
    if (!mount || mounts->isRootFileSystem(*mount) || mounts->isSystemMount(*mount) || !mount->uuid)
        return std::nullopt;
    return VolumeInfo {*mount->uuid, Mounts::volumeName(*mount), mount->mountPoint};
}

// Compares the volume that really holds the target, so a folder left behind at the mount point, or
// another drive mounted there, throws. Mounts are read afresh on each call.
void requireDrive(const QString& target, const std::optional<ProjectDrive>& drive)
{
    if (!drive)
        return;
    const std::optional<VolumeInfo> volume = volumeInfo(target);
    if (volume && volume->uuid == drive->uuid)
        return;
    throw FileOpsError::driveDisconnected(drive->name);
}

MountedTable mountedVolumesByUUID()
{
    return mountedVolumesByUUID(Mounts::current()->read());
}

MountedTable mountedVolumesByUUID(const QList<Mount>& table)
{
    return mountedVolumesByUUID(table, *Mounts::current());
}

MountedTable mountedVolumesByUUID(const QList<Mount>& table, const Mounts& mounts)
{
    MountedTable mounted;
    QSet<QString> wholeMounted;
    for (const Mount& mount : table) {
        // Recorded even without a UUID, because projectLocation's media check needs only the mount
        // point.
        mounted.mountPoints.insert(mount.mountPoint);
        if (!mount.uuid)
            continue;
        const bool whole = mount.root == QLatin1StringView("/");
        // A mount of the whole volume beats one of a subfolder, whichever is listed first, since
        // stored drive paths start at the volume root. Among equals the later entry replaces the
        // earlier.
        if (!whole && wholeMounted.contains(*mount.uuid))
            continue;
        if (whole)
            wholeMounted.insert(*mount.uuid);
        mounted.byUuid.insert(*mount.uuid, mount.mountPoint);
    }
    // The system lists mount points with their links resolved; a path written through a media
    // folder that is a link must find them too.
    const Mounts::Places& places = mounts.places();
    for (const QString& root : {places.mediaRoot, places.runMediaRoot}) {
        if (root.isEmpty())
            continue;
        const QString resolved = resolvedPath(root);
        if (resolved == root)
            continue;
        for (const Mount& mount : table) {
            // If "/media" links to "/mnt/media", a mount at "/mnt/media/u/Disk" also adds
            // "/media/u/Disk". The UUID map keeps the resolved form.
            if (isPathWithin(mount.mountPoint, resolved) && mount.mountPoint != resolved)
                mounted.mountPoints.insert(root + mount.mountPoint.mid(resolved.size()));
        }
    }
    return mounted;
}
