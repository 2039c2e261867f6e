/*
 * Turns mountinfo text into a table of mounts and adds to the block-backed ones what udev's links,
 * the superblock and udev's database say about their devices. The questions about drives then
 * combine a mount's place in the folder tree with sysfs. Those that go through sysfs need the
 * device that read fills in; for an entry straight from parseMountInfo they answer false. The
 * media and missing-drive lookups start from a path instead, and the latter reads the table again
 * to learn what is mounted now. One shared instance, guarded by a lock, serves callers without
 * their own.
 */
#include "platform/Mounts.h"

#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <blkid/blkid.h>
#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// mountinfo writes space, tab, newline and backslash as three octal digits after a backslash.
QString unescapeMountField(QByteArrayView field)
{
    // Positions past the end count as no digit, so a backslash near the end of the field is copied
    // as it stands.
    const auto octal
        = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a space. Skipping three here and one in
        // the loop passes all four characters.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            bytes.append(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    // Decoding waits until all bytes are collected, since a name may be split across escapes or
    // not be UTF-8 at all.
    return pathFromNative(bytes);
}

// udev names its /dev/disk links with unsafe bytes written as "\xNN".
QString decodeLinkName(const QString& name)
{
    const QByteArray raw = name.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Both digits must lie inside the name: "\x20" becomes byte 32, while a cut-off or
        // malformed escape is kept as written.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            const QByteArray digits = raw.mid(i + 2, 2);
            if (std::isxdigit(uchar(digits[0])) && std::isxdigit(uchar(digits[1]))) {
                bytes.append(char(digits.toInt(nullptr, 16)));
                i += 3;
                continue;
            }
        }
        bytes.append(raw[i]);
    }
    // A letter outside ASCII can arrive as several escapes, such as "\xc3\xa9" for é, so only the
    // whole byte string can be decoded.
    return QString::fromUtf8(bytes);
}

// The links of a /dev/disk folder: resolved device node to the decoded link name.
QHash<QString, QString> diskLinks(const QString& folder)
{
    QHash<QString, QString> links;
    // Device nodes count as system entries for QDir; without the System filter the links to them
    // would be left out.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A dangling link has no canonical path and is skipped. When two links lead to one node,
        // the later entry replaces the earlier.
        const QString target = entry.canonicalFilePath();
        if (!target.isEmpty())
            links.insert(target, decodeLinkName(entry.fileName()));
    }
    return links;
}

// An unset UUID or label means none was found, which stays distinct from an empty one; an empty
// type means unknown.
struct Probed {
    std::optional<QString> uuid;
    std::optional<QString> label;
    QString type;
};

// Reads UUID, label and type from the superblock; needs read access to the device, so it mostly
// helps where udev keeps no /dev/disk links (containers, early boot) or when run as root.
Probed probeDevice(const QString& node)
{
    // Anything but a block device, such as a plain file in its place, gives an empty result
    // without being opened.
    struct stat info = {};
    if (::stat(nativePath(node).constData(), &info) != 0 || !S_ISBLK(info.st_mode))
        return {};
    blkid_probe probe = blkid_new_probe_from_filename(nativePath(node).constData());
    if (!probe)
        return {};
    Probed result;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // Zero means one unambiguous result. When nothing is recognised, signatures conflict or
    // reading fails, all fields stay unset.
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        size_t length = 0;
        // The value points into memory the probe owns, so it is copied into a QString before the
        // probe is freed.
        if (blkid_probe_lookup_value(probe, "UUID", &value, &length) == 0 && value)
            result.uuid = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
            result.label = QString::fromUtf8(value);
        if (blkid_probe_lookup_value(probe, "TYPE", &value, &length) == 0 && value)
            result.type = QString::fromUtf8(value);
    }
    blkid_free_probe(probe);
    return result;
}

// Goes by the effective user; the environment is asked only when the user database has no entry.
QString currentUserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// A file that can't be opened gives the same empty bytes as an empty file, so callers need no
// error path of their own.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The file system type udev's own probe recorded for the device (its ID_FS_TYPE), read from a
// database file of a few hundred bytes; empty when there is none.
QString udevFileSystem(const QString& dataRoot, unsigned major, unsigned minor)
{
    if (dataRoot.isEmpty())
        return {};
    // Device 8:17 is looked up in the file "b8:17" below the root.
    QFile file(QStringLiteral("%1/b%2:%3").arg(dataRoot).arg(major).arg(minor));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "E:ID_FS_TYPE=";
    // The read is capped at 64 KiB, whatever the size of the file.
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size())).trimmed();
    }
    return {};
}

// Mounted through a user-space driver: the mount type names the driver, not the file system.
bool runsInUserSpace(const Mount& mount)
{
    return mount.fileSystem == QLatin1StringView("fuseblk");
}

// Guards the pointer only. Callers of current hold a share of the object, so replacing it doesn't
// pull it from under them.
QMutex currentLock;
std::shared_ptr<const Mounts> currentMounts;

} // namespace

QList<Mount> parseMountInfo(QByteArrayView text)
{
    QList<Mount> table;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Six fixed fields come first, then a varying number of optional ones closed by a lone
        // "-". In "36 35 8:17 / /mnt/usb rw shared:1 - ext4 /dev/sdb1 rw" it is found at 7, so the
        // type is field 8 and the source field 9. Starting at 6 keeps a "-" among the fixed fields
        // from matching.
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 10 || separator < 0 || separator + 2 >= fields.size())
            continue;
        const QList<QByteArray> device = fields[2].split(':');
        if (device.size() != 2)
            continue;
        Mount mount;
        mount.major = device[0].toUInt();
        mount.minor = device[1].toUInt();
        // Fields are split while still escaped and decoded only afterwards; decoded first, a space
        // in a folder's name would look like a field boundary.
        mount.root = unescapeMountField(fields[3]);
        mount.mountPoint = unescapeMountField(fields[4]);
        mount.fileSystem = unescapeMountField(fields[separator + 1]);
        mount.source = unescapeMountField(fields[separator + 2]);
        if (!mount.mountPoint.startsWith(u'/'))
            continue;
        table.append(mount);
    }
    return table;
}

Mounts::Places Mounts::livePlaces()
{
    // A test hands the program a mount table of its own, listing only the drives it made; a file
    // that stands in for the kernel's gives no mount events.
    const QString table = qEnvironmentVariable("VARNHOLT_MOUNT_TABLE");
    const QString mountInfo = table.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : table;
    // The mount table is given as a function, so each call reads the file afresh; the other places
    // are fixed once here.
    return {
        .mountInfo = [mountInfo] { return readWholeFile(mountInfo); },
        .mountInfoPath = table.isEmpty() ? mountInfo : QString(),
        .devRoot = QStringLiteral("/dev"),
        .sysRoot = QStringLiteral("/sys"),
        .mediaRoot = QStringLiteral("/media"),
        .runMediaRoot = QStringLiteral("/run/media"),
        .mntRoot = QStringLiteral("/mnt"),
        .userName = currentUserName(),
        .fstabPath = QStringLiteral("/etc/fstab"),
        .udevDataRoot = QStringLiteral("/run/udev/data"),
    };
}

std::shared_ptr<const Mounts> Mounts::current()
{
    QMutexLocker locker(&currentLock);
    // Built on first use and again after setCurrent(nullptr), under the lock so that two threads
    // can't each make one.
    if (!currentMounts)
        currentMounts = std::make_shared<const Mounts>(livePlaces());
    return currentMounts;
}

void Mounts::setCurrent(std::shared_ptr<const Mounts> mounts)
{
    QMutexLocker locker(&currentLock);
    currentMounts = std::move(mounts);
}

// Mounts without a block device stay in the table, in their original order, with the device facts
// left empty.
QList<Mount> Mounts::read() const
{
    QList<Mount> table = parseMountInfo(m_places.mountInfo ? m_places.mountInfo() : QByteArray());
    const QHash<QString, QString> uuids = diskLinks(m_places.devRoot + QStringLiteral("/disk/by-uuid"));
    const QHash<QString, QString> labels = diskLinks(m_places.devRoot + QStringLiteral("/disk/by-label"));
    QHash<QString, Probed> known; // one device often backs several mounts
    for (Mount& mount : table) {
        if (!isBlockBacked(mount))
            continue;
        mount.device = deviceNode(mount);
        if (mount.device.isEmpty())
            continue;
        // The cache is keyed by the resolved node, so a device mounted at several places is looked
        // up and probed once per call.
        auto found = known.constFind(mount.device);
        if (found == known.cend()) {
            Probed facts;
            if (uuids.contains(mount.device))
                facts.uuid = uuids.value(mount.device);
            if (labels.contains(mount.device))
                facts.label = labels.value(mount.device);
            // The udev links come first because they need no access to the device. It is probed
            // only to fill a gap or to learn the type behind a user-space driver, and a probed
            // value never replaces one from the links.
            if (!facts.uuid || !facts.label || runsInUserSpace(mount)) {
                const Probed probed = probeDevice(mount.device);
                if (!facts.uuid)
                    facts.uuid = probed.uuid;
                if (!facts.label)
                    facts.label = probed.label;
                facts.type = probed.type;
            }
            // Reached when the probe could not name the type, for instance because the device is
            // not readable by this user.
            if (facts.type.isEmpty() && runsInUserSpace(mount))
                facts.type = udevFileSystem(m_places.udevDataRoot, mount.major, mount.minor);
            found = known.insert(mount.device, facts);
        }
        mount.uuid = found->uuid;
        mount.label = found->label;
        // For other mounts the table's own type already names the file system, so the probed one
        // is not passed on.
        if (runsInUserSpace(mount))
            mount.probedFileSystem = found->type;
    }
    return table;
}

QString Mounts::deviceNode(const Mount& mount) const
{
    if (mount.source.startsWith(QLatin1StringView("/dev/"))) {
        // Dropping the four characters of "/dev" turns "/dev/sdb1" into "/sdb1" below the
        // configured root. The links are resolved because diskLinks keys its tables by the
        // resolved node too.
        const QFileInfo node(m_places.devRoot + mount.source.mid(4));
        if (node.exists())
            return node.canonicalFilePath();
    }
    // "/dev/root" and the like name no node; the kernel's device number still does.
    if (mount.major == 0)
        return {};
    // Major number 0 marks file systems without a block device of their own, so only other numbers
    // are looked up in sysfs.
    const QByteArray uevent = readWholeFile(
        QStringLiteral("%1/dev/block/%2:%3/uevent").arg(m_places.sysRoot).arg(mount.major).arg(mount.minor));
    for (const QByteArray& line : uevent.split('\n')) {
        // The value is relative to the device folder: "DEVNAME=sdb1" leads to "sdb1" below the
        // root. If that node doesn't exist, the mount counts as having no device.
        if (line.startsWith("DEVNAME=")) {
            const QFileInfo node(m_places.devRoot + u'/' + QString::fromUtf8(line.mid(8)));
            return node.exists() ? node.canonicalFilePath() : QString();
        }
    }
    return {};
}

QString Mounts::sysfsFolder(const Mount& mount) const
{
    if (mount.device.isEmpty())
        return {};
    const QString name = QFileInfo(mount.device).fileName();
    // The class entry is a link into the device tree. Resolving it gives a path that runs through
    // the buses and the parent disk, which isOnUsb and isRemovable both rely on.
    return QFileInfo(m_places.sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
}

Capacity Mounts::capacity(const Mount& mount) const
{
    // Free space counts the blocks open to ordinary users, not those reserved for root. Both
    // figures are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. They are widened
    // before multiplying; a failed call gives zero for both.
    struct statvfs info = {};
    if (::statvfs(nativePath(mount.mountPoint).constData(), &info) != 0)
        return {};
    return {qint64(info.f_bavail) * qint64(info.f_frsize), qint64(info.f_blocks) * qint64(info.f_frsize)};
}

bool Mounts::isRemovable(const Mount& mount) const
{
    // For ".../block/sdb/sdb1" the "partition" file exists, so the flag is read from
    // ".../block/sdb". A flag file that is missing or unreadable counts as not removable.
    QString folder = sysfsFolder(mount);
    if (folder.isEmpty())
        return false;
    // A partition has no flag of its own: the disk it belongs to has.
    if (QFileInfo::exists(folder + QStringLiteral("/partition")))
        folder = QFileInfo(folder).path();
    return readWholeFile(folder + QStringLiteral("/removable")).trimmed() == "1";
}

bool Mounts::isOnUsb(const Mount& mount) const
{
    // The pattern must match a whole path component: "usb1", a bus, does, while "usb" or "usbmisc"
    // does not.
    static const QRegularExpression usbBus(QStringLiteral("^usb\\d+$"));
    const QStringList components = sysfsFolder(mount).split(u'/', Qt::SkipEmptyParts);
    return std::any_of(components.cbegin(), components.cend(),
        [](const QString& component) { return usbBus.match(component).hasMatch(); });
}

// The media roots are checked first because "/run/media" lies below "/run", which would otherwise
// make every drive there part of the system.
bool Mounts::isSystemMount(const Mount& mount) const
{
    if (isUnderMediaRoot(mount))
        return false;
    // Mounted on one of these folders: part of the system. Mounted anywhere below the second list: too.
    static const QStringList whole =
        QStringLiteral("/ /boot /efi /usr /var /home /opt /srv /tmp /root /snap /nix").split(u' ');
    // "/home", "/opt" and "/srv" are missing here on purpose of the rule: a drive mounted at
    // "/srv/disk" isn't a system mount, though one at "/srv" itself is.
    static const QStringList below =
        QStringLiteral("/boot /efi /usr /var /proc /sys /dev /run /snap /nix").split(u' ');
    if (whole.contains(mount.mountPoint))
        return true;
    return std::any_of(below.cbegin(), below.cend(),
        [&](const QString& folder) { return isPathWithin(mount.mountPoint, folder); });
}

bool Mounts::isBlockBacked(const Mount& mount) const
{
    // These types are ruled out even when their source looks like a device path.
    static const QStringList pseudo = QStringLiteral(
        "proc sysfs tmpfs devtmpfs devpts cgroup cgroup2 mqueue hugetlbfs debugfs tracefs securityfs pstore "
        "bpf configfs fusectl autofs binfmt_misc overlay nsfs ramfs efivarfs rpc_pipefs nfsd selinuxfs fuse")
        .split(u' ');
    if (!mount.source.startsWith(QLatin1StringView("/dev/")))
        return false;
    // "fuseblk" is a disk file system run by a user-space driver (NTFS, exFAT); "fuse.*" are not disks.
    return !pseudo.contains(mount.fileSystem) && !mount.fileSystem.startsWith(QLatin1StringView("fuse."));
}

bool Mounts::isUnderMediaRoot(const Mount& mount) const
{
    for (const QString& root : {m_places.mediaRoot, m_places.runMediaRoot, m_places.mntRoot}) {
        // The root itself doesn't count: a file system mounted on "/mnt" is not below it, one on
        // "/mnt/usb" is.
        if (!root.isEmpty() && mount.mountPoint != root && isPathWithin(mount.mountPoint, root))
            return true;
    }
    return false;
}

// One component with a leading dot is enough, wherever it stands, so "/mnt/.cache/disk" is hidden
// as well.
bool Mounts::isHidden(const Mount& mount) const
{
    const QStringList components = mount.mountPoint.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(components.cbegin(), components.cend(),
        [](const QString& component) { return component.startsWith(u'.'); });
}

bool Mounts::isExternal(const Mount& mount) const
{
    // These tests look only at the mount's own text, so sysfs is not read for mounts they already
    // rule out.
    if (!isBlockBacked(mount) || isRootFileSystem(mount) || isSystemMount(mount) || isHidden(mount))
        return false;
    // Being below a media root settles it without sysfs, even for a mount whose device is unknown.
    return isUnderMediaRoot(mount) || isRemovable(mount) || isOnUsb(mount);
}

QString Mounts::volumeName(const Mount& mount)
{
    if (mount.label && !mount.label->isEmpty())
        return *mount.label;
    // The last component of "/" is empty, in which case the whole mount point serves as the name.
    // Both go through displayText because they are shown, not opened.
    const QString name = displayText(mount.mountPoint.section(u'/', -1));
    return name.isEmpty() ? displayText(mount.mountPoint) : name;
}

// Every candidate contains the path, so the longest mount point is the deepest. For "/mnt/usb/a",
// "/mnt/usb" with 8 characters beats "/" with 1. Without a match the result is empty.
std::optional<Mount> Mounts::mountHolding(const QString& path, const QList<Mount>& table)
{
    std::optional<Mount> holding;
    for (const Mount& mount : table) {
        // Later lines are mounted on top of earlier ones at the same place, so they win a tie.
        if (isPathWithin(path, mount.mountPoint)
            && (!holding || mount.mountPoint.size() >= holding->mountPoint.size()))
            holding = mount;
    }
    return holding;
}

// Works on the path's text alone: it doesn't check that the folder exists or that a drive is
// mounted, and links are not resolved.
std::optional<MediaFolder> Mounts::mediaFolder(const QString& path) const
{
    const QString clean = cleanPath(path);
    const auto below = [&](const QString& root) -> std::optional<QStringList> {
        if (root.isEmpty() || !clean.startsWith(root + u'/'))
            return std::nullopt;
        return clean.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts);
    };
    // "/run/media/<user>/Stick/a" gives the folder "/run/media/<user>/Stick" and the name "Stick".
    // With only the user's folder in the path there is no drive to name.
    if (const auto rest = below(m_places.runMediaRoot); rest && rest->size() >= 2)
        return MediaFolder {m_places.runMediaRoot + u'/' + (*rest)[0] + u'/' + (*rest)[1], (*rest)[1]};
    if (const auto rest = below(m_places.mediaRoot); rest && !rest->isEmpty()) {
        // A first component other than the user's name is taken as the drive itself, so
        // "/media/Stick/a" gives "/media/Stick".
        if ((*rest)[0] != m_places.userName)
            return MediaFolder {m_places.mediaRoot + u'/' + (*rest)[0], (*rest)[0]};
        if (rest->size() >= 2)
            return MediaFolder {m_places.mediaRoot + u'/' + (*rest)[0] + u'/' + (*rest)[1], (*rest)[1]};
    }
    return std::nullopt;
}

namespace {

// The mount points fstab lists, with its octal escapes undone; swap and "none" are no folders.
QStringList fstabMountPoints(const QString& fstabPath)
{
    QStringList points;
    if (fstabPath.isEmpty())
        return points;
    for (const QByteArray& line : readWholeFile(fstabPath).split('\n')) {
        // Runs of spaces and tabs between fields shrink to one space, so the split gives no empty
        // fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[0].startsWith('#') || !fields[1].startsWith('/'))
            continue;
        // Cleaning drops a trailing slash, which would defeat the comparisons with mount points
        // and paths.
        points.append(cleanPath(unescapeMountField(fields[1])));
    }
    return points;
}

} // namespace

std::optional<MediaFolder> Mounts::missingDrive(const QString& path) const
{
    // Links are resolved first, so a path that reaches a drive's folder through a link elsewhere
    // is still recognised.
    const QString full = resolvedPath(path);
    QStringList candidates;
    // The folder right below `root` on the way to the path.
    const auto below = [&](const QString& root) -> QString {
        if (root.isEmpty() || !full.startsWith(root + u'/'))
            return {};
        const QString first = full.mid(root.size() + 1).section(u'/', 0, 0);
        return first.isEmpty() ? QString() : root + u'/' + first;
    };
    const auto userFolder
        = [&](const QString& root) { return root.isEmpty() ? QString() : root + u'/' + m_places.userName; };
    // The user's folders come before the media root itself. For "/media/<user>/Stick/a" the third
    // entry gives "/media/<user>/Stick"; the fourth gives "/media/<user>", which the test below
    // drops. An unset root gives no candidate.
    for (const QString& root : {m_places.mntRoot, userFolder(m_places.runMediaRoot),
             userFolder(m_places.mediaRoot), m_places.mediaRoot}) {
        const QString folder = below(root);
        // /media/<user> holds the user's drives and is no drive's folder itself.
        if (!folder.isEmpty() && folder != userFolder(m_places.mediaRoot))
            candidates.append(folder);
    }
    // A point in fstab may repeat a candidate from above; that only means checking it twice.
    for (const QString& point : fstabMountPoints(m_places.fstabPath)) {
        if (point != QLatin1StringView("/") && isPathWithin(full, point))
            candidates.append(point);
    }
    if (candidates.isEmpty())
        return std::nullopt;

    // Read only once there is a candidate, and once for all of them. Device facts aren't needed,
    // so the costlier read is avoided.
    const QList<Mount> table = parseMountInfo(m_places.mountInfo ? m_places.mountInfo() : QByteArray());
    const auto mounted = [&](const QString& folder) {
        if (!table.isEmpty()) {
            return std::any_of(
                table.cbegin(), table.cend(), [&](const Mount& mount) { return mount.mountPoint == folder; });
        }
        // Without a mount table, a folder holds a drive when it is on another device than its parent.
        struct stat own = {};
        struct stat parent = {};
        // A folder that can't be examined counts as not mounted, which covers one that doesn't
        // exist because its drive is away.
        return ::stat(nativePath(folder).constData(), &own) == 0
            && ::stat(nativePath(parentFolder(folder)).constData(), &parent) == 0 && own.st_dev != parent.st_dev;
    };
    // Candidates are tried in the order they were added, and the first without a mount is the
    // answer.
    for (const QString& folder : std::as_const(candidates)) {
        if (!mounted(folder))
            return MediaFolder {folder, displayText(folder.section(u'/', -1))};
    }
    return std::nullopt;
}

QString resolvedPath(const QString& path)
{
    // Cleaning happens before links are resolved, so ".." is taken away by the text and not by
    // following a link's target.
    QString existing = cleanPath(path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path);
    QStringList missing;
    char* canonical = nullptr;
    // realpath fails while a component is missing, so the last one is set aside until the rest
    // resolves. With only "/mnt" present, "/mnt/a/b" first loses "b", then "a", and both are put
    // back below the resolved "/mnt".
    while (!(canonical = ::realpath(nativePath(existing).constData(), nullptr))
        && existing != QLatin1StringView("/")) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        missing.prepend(existing.mid(slash + 1));
        // A slash at position 0 means the parent is "/", where the loop ends.
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    // Given no buffer, realpath allocates the result, which has to be released here. If even "/"
    // fails to resolve, it is used as it is.
    if (canonical) {
        existing = pathFromNative(canonical);
        std::free(canonical);
    }
    // The join can leave a double or trailing slash, for example when nothing was missing;
    // cleaning removes it.
    return cleanPath(existing + u'/' + missing.join(u'/'));
}

bool isPathWithin(const QString& path, const QString& folder)
{
    if (folder == QLatin1StringView("/"))
        return path.startsWith(u'/');
    // The slash keeps names with a common start apart: "/mnt/usb2" is not within "/mnt/usb".
    // Indexing stays in range because a path that starts with the folder but differs from it is
    // longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}
