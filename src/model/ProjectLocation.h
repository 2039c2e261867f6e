#pragma once

#include "model/Project.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

struct Mount;
class Mounts;

// What is mounted, read in one go, so that finding a project's folder reads no disk.
struct MountedTable {
    // Every mounted file system whose UUID can be read, system volumes included: UUID to mount point.
    QMap<QString, QString> byUuid;
    // Every mount point, with or without a UUID, as the system lists it and as reached through a
    // media folder that is a symbolic link.
    QSet<QString> mountPoints;

    friend bool operator==(const MountedTable&, const MountedTable&) = default;
};

// Where a project's folder is now: available at a path, or on a drive that is not connected.
struct ProjectLocation {
    enum class Kind { available, disconnected };

    Kind kind = Kind::available;
    QString value; // the folder's path, or the drive's name

    static ProjectLocation available(QString url) { return {Kind::available, std::move(url)}; }
    static ProjectLocation disconnected(QString driveName)
    {
        return {Kind::disconnected, std::move(driveName)};
    }

    bool isAvailable() const { return kind == Kind::available; }
    QString url() const { return isAvailable() ? value : QString(); }
    QString driveName() const { return isAvailable() ? QString() : value; }

    friend bool operator==(const ProjectLocation&, const ProjectLocation&) = default;
};

// What a path's volume says about itself; there is none for a path on the system's own disks.
struct VolumeInfo {
    QString uuid;
    QString name;
    QString url; // the mount point

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

// Found through the drive record when there is one, so a drive mounted elsewhere or renamed is
// still found. Reads no disk.
ProjectLocation projectLocation(const Project& project, const MountedTable& mounted);

// The project with `rootPath` and `drive` brought in step with the mounted volumes.
Project refreshingDrive(const Project& project, const MountedTable& mounted);

// The drive record for a folder on a volume outside the system's own disks; the folder need not exist.
std::optional<ProjectDrive> projectDriveForFolder(const QString& folder);

// The volume holding a path, found from its nearest existing ancestor.
std::optional<VolumeInfo> volumeInfo(const QString& url);

// The same with a mount table already read (Mounts::read probes devices): for many projects at once.
Project refreshingDrive(const Project& project, const MountedTable& mounted, const QList<Mount>& table);
std::optional<ProjectDrive> projectDriveForFolder(const QString& folder, const QList<Mount>& table);
std::optional<VolumeInfo> volumeInfo(const QString& url, const QList<Mount>& table);

// Throws FileOpsError::driveDisconnected with the drive's name when `target` is not on the drive
// the project lives on. Projects without a drive record always pass.
void requireDrive(const QString& target, const std::optional<ProjectDrive>& drive);

// The table of what is mounted now. Reads the disk.
MountedTable mountedVolumesByUUID();
// The table for mounts already read. Where one UUID is mounted twice (bind mounts, subvolumes),
// the mount of the whole file system wins, else the later one. Reads the disk only to find media
// folders that are symbolic links.
MountedTable mountedVolumesByUUID(const QList<Mount>& table, const Mounts& mounts);
MountedTable mountedVolumesByUUID(const QList<Mount>& table);
