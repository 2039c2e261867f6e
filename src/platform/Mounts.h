#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One mounted file system as /proc/self/mountinfo lists it, with what its device says about it.
struct Mount {
    QString mountPoint;
    QString root; // the folder of the file system that is mounted here; "/" for all of it
    QString fileSystem;
    QString source; // "/dev/sdb1", "tmpfs", …
    unsigned major = 0;
    unsigned minor = 0;

    // Filled in by Mounts::read.
    QString device; // the device node behind the mount, symbolic links resolved; empty when none
    std::optional<QString> uuid;
    std::optional<QString> label;
    // What the device holds as probed ("exfat", "ntfs", …), where the mount type doesn't say
    // (fuseblk: a disk file system run by a user-space driver); empty when unknown.
    QString probedFileSystem;

    // The file system the files live on: the probed type where there is one, else the mount type.
    QString contentFileSystem() const { return probedFileSystem.isEmpty() ? fileSystem : probedFileSystem; }

    friend bool operator==(const Mount&, const Mount&) = default;
};

// The mount lines of a mountinfo text, in its order; lines that cannot be read are skipped.
QList<Mount> parseMountInfo(QByteArrayView text);

struct Capacity {
    qint64 availableBytes = 0;
    qint64 totalBytes = 0;
};

// A folder a removable drive is mounted at, taken from a path below it.
struct MediaFolder {
    QString path;
    QString name;
};

// The mounted file systems and the facts about their devices. Every place it reads can be moved,
// so tests describe drives with a mountinfo text and a few folders standing in for /dev and /sys.
class Mounts {
public:
    struct Places {
        std::function<QByteArray()> mountInfo;
        QString mountInfoPath; // watched for mount events; empty when there is nothing to watch
        QString devRoot;
        QString sysRoot;
        QString mediaRoot; // /media/<user>/<name>, or /media/<name>
        QString runMediaRoot; // /run/media/<user>/<name>
        QString mntRoot;
        QString userName;
        QString fstabPath; // its mount points are drives' folders too; empty: there is none
        // udev's database of devices ("b<major>:<minor>" files), which says what a device holds
        // where the device itself can't be read; empty: there is none
        QString udevDataRoot = {};
    };

    explicit Mounts(Places places)
        : m_places(std::move(places))
    { }

    // The running system's; the mount table is read from the file $VARNHOLT_MOUNT_TABLE names
    // where it is set, in place of /proc/self/mountinfo.
    static Places livePlaces();

    // The one every caller without a Mounts of its own reads; tests put a fixture in its place.
    static std::shared_ptr<const Mounts> current();
    static void setCurrent(std::shared_ptr<const Mounts> mounts); // nullptr: the live system again

    const Places& places() const { return m_places; }

    // The mount table now, with devices, UUIDs and labels.
    QList<Mount> read() const;

    Capacity capacity(const Mount& mount) const;
    bool isRemovable(const Mount& mount) const;
    bool isOnUsb(const Mount& mount) const;

    bool isRootFileSystem(const Mount& mount) const { return mount.mountPoint == QLatin1StringView("/"); }
    bool isSystemMount(const Mount& mount) const;
    bool isBlockBacked(const Mount& mount) const;
    bool isUnderMediaRoot(const Mount& mount) const;
    bool isHidden(const Mount& mount) const;
    // A drive the user plugs in: not part of the system, and removable, on USB or mounted where
    // desktops mount such drives.
    bool isExternal(const Mount& mount) const;

    // The file system's label, else the last component of the mount point.
    static QString volumeName(const Mount& mount);

    // The mount that holds a path: the deepest mount point above it, the topmost of stacked ones.
    // `path` must have its symbolic links resolved.
    static std::optional<Mount> mountHolding(const QString& path, const QList<Mount>& table);

    // For a path below a removable-media root, the folder a drive would be mounted at.
    std::optional<MediaFolder> mediaFolder(const QString& path) const;

    // A folder on the way to `path` where a drive belongs but none is mounted now: one level below
    // the media roots or /mnt, or a mount point that fstab lists. A folder made below it would land
    // on the system disk and be hidden by the drive's next mount. None when every such folder on
    // the way has its drive.
    std::optional<MediaFolder> missingDrive(const QString& path) const;

private:
    QString deviceNode(const Mount& mount) const;
    QString sysfsFolder(const Mount& mount) const;
    void identify(Mount& mount) const;

    Places m_places;
};

// The path made absolute and clean, with every symbolic link in its existing part resolved; the
// part that does not exist is kept as written.
QString resolvedPath(const QString& path);

// True when `path` is `folder` or lies below it (both clean and absolute).
bool isPathWithin(const QString& path, const QString& folder);
