/*
 * Checks how mount tables are parsed, how a mounted device is identified and judged external or
 * removable, and how a path is traced to the drive or media folder it belongs to. Parsing and path
 * lookup are tested on literal table text. Most other tests build a MountFixture, declare devices,
 * mount them below the fixture's root, and then read each mount back or question the Mounts object
 * the fixture gives. The last two tests depend on the VARNHOLT_MOUNT_TABLE environment variable,
 * which is state shared by the whole process, and the very last also makes real mounts.
 */
#include "platform/Mounts.h"
#include "MediaDrive.h"
#include "MountFixture.h"

#include <QScopeGuard>

#include <gtest/gtest.h>
#include <sys/mount.h>

TEST(Mounts, ParsesMountInfoLines)
{
    // Five lines go in and three mounts come out: the malformed line and the empty one are dropped
    // without ending the parse. The second line has two optional fields before the lone dash and
    // the others have none, so the type and source must be located from the dash and not by a
    // fixed column.
    const QList<Mount> table = parseMountInfo(
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "40 27 8:17 /@data /media/alice/Work\\0401\\134x rw shared:1 master:2 - btrfs /dev/sdb1 rw\n"
        "broken line\n"
        "41 27 0:38 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "\n");
    // Fatal on a wrong count, because the checks below index into the list.
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[0].source, "/dev/vda");
    EXPECT_EQ(table[0].fileSystem, "ext4");
    EXPECT_EQ(table[0].major, 254u);
    // An escape is a backslash and exactly three octal digits: \0401 is a space (040) followed by
    // a literal 1, and \134x is a backslash followed by x.
    EXPECT_EQ(table[1].mountPoint, "/media/alice/Work 1\\x");
    EXPECT_EQ(table[1].root, "/@data");
    EXPECT_EQ(table[1].fileSystem, "btrfs");
    EXPECT_EQ(table[1].source, "/dev/sdb1");
    EXPECT_EQ(table[1].minor, 17u);
    EXPECT_EQ(table[2].fileSystem, "cgroup2");
}

TEST(Mounts, ReadsUuidsAndLabelsFromTheDiskLinks)
{
    MountFixture fixture;
    // A file name can't hold a slash, so this label can be a link's name only in encoded form and
    // has to come back decoded.
    fixture.addDevice({"sdb1", "1234-ABCD", "My Disk/2", true, true});
    fixture.addDevice({"sdc1", "c0ffee00-0000-4000-8000-000000000001", std::nullopt});
    fixture.addDevice({"dm-0", "CRYPT-UUID", "Secret"});
    QDir().mkpath(fixture.root() + "/dev/mapper");
    // The link is relative to /dev/mapper, so ../dm-0 leads to /dev/dm-0. The mount below names
    // the mapper path, and its UUID is found only once that link is followed to the device.
    QFile::link("../dm-0", fixture.root() + "/dev/mapper/vault");
    fixture.mount("/dev/sdb1", fixture.media("STICK"), "vfat");
    fixture.mount("/dev/sdc1", fixture.media("c0ffee00"));
    fixture.mount("/dev/mapper/vault", fixture.media("Vault"));

    const Mount stick = fixture.mountAt(fixture.media("STICK"));
    EXPECT_EQ(stick.device, fixture.root() + "/dev/sdb1");
    EXPECT_EQ(stick.uuid, "1234-ABCD");
    EXPECT_EQ(stick.label, "My Disk/2");
    EXPECT_EQ(Mounts::volumeName(stick), "My Disk/2");

    const Mount unlabelled = fixture.mountAt(fixture.media("c0ffee00"));
    EXPECT_EQ(unlabelled.uuid, "c0ffee00-0000-4000-8000-000000000001");
    EXPECT_EQ(unlabelled.label, std::nullopt);
    // With no label to show, the name is c0ffee00, here both the mount folder's name and the start
    // of the UUID.
    EXPECT_EQ(Mounts::volumeName(unlabelled), "c0ffee00");

    const Mount vault = fixture.mountAt(fixture.media("Vault"));
    EXPECT_EQ(vault.device, fixture.root() + "/dev/dm-0");
    EXPECT_EQ(vault.uuid, "CRYPT-UUID");

    // /proc has no disk behind it and so no UUID, while the root mount and its UUID come with the
    // fixture.
    EXPECT_EQ(fixture.mountAt("/proc").uuid, std::nullopt);
    EXPECT_EQ(fixture.mountAt("/").uuid, "ROOT-UUID");
}

// A disk mounted through a user-space driver is "fuseblk" whatever it holds; where its device can't
// be read, udev's record of it tells.
TEST(Mounts, TellsTheFileSystemOfAUserSpaceMountByWhatItsDeviceHolds)
{
    MountFixture fixture;
    const struct
    {
        const char* name;
        const char* mountType;
        const char* udevType; // none: udev has no record
        const char* fileSystem;
    } cases[] = {
        {"exFAT", "fuseblk", "exfat", "exfat"},
        {"NTFS", "fuseblk", "ntfs", "ntfs"},
        {"unknown", "fuseblk", nullptr, "fuseblk"},
        {"kernel", "vfat", "exfat", "vfat"},
    };
    int disk = 0;
    for (const auto& c : cases) {
        // Each case gets a disk of its own, sdb for the first, then sdc, sdd and sde, so that no
        // two share a udev record.
        const QString device = QStringLiteral("sd%1").arg(QChar('b' + disk++));
        fixture.addDevice({device + "1", std::nullopt, std::nullopt, true, true});
        fixture.mount("/dev/" + device + "1", fixture.media(c.name), c.mountType);
        if (c.udevType)
            fixture.setUdevFileSystem(fixture.media(c.name), c.udevType);
    }
    // Read back only after all four are mounted, so a record picked up from a neighbouring device
    // would show.
    for (const auto& c : cases) {
        const Mount mount = fixture.mountAt(fixture.media(c.name));
        EXPECT_EQ(mount.fileSystem, c.mountType) << c.name;
        // The udev type replaces only "fuseblk". Without a record "fuseblk" itself stays, and the
        // vfat mount keeps its type although udev says exfat.
        EXPECT_EQ(mount.contentFileSystem(), c.fileSystem) << c.name;
    }
}

TEST(Mounts, TellsExternalDrivesFromTheSystemsOwn)
{
    MountFixture fixture;
    // The last two flags differ between this disk and the card below: the disk is external without
    // being removable, the card is both.
    fixture.addDevice({"sdb1", "USB-DISK", std::nullopt, false, true});
    fixture.addDevice({"mmcblk0p1", "CARD", std::nullopt, true, false});
    fixture.addDevice({"sdc1", "SECOND-DISK", std::nullopt});
    fixture.addDevice({"loop3", "IMAGE", std::nullopt});
    const QString data = fixture.root() + "/data";
    // The same internal disk, sdc1, is external under the media root or /mnt and not elsewhere, so
    // place can decide as well as hardware. The USB disk shows the opposite limit: a hidden mount
    // point or a system location such as /home or below /run rules it out. Sources that are not
    // disks stay out even in a media folder.
    const struct {
        const char* why;
        QString source;
        QString mountPoint;
        QString fileSystem;
        bool removable;
        bool external;
    } cases[] = {
        {"USB disk anywhere", "/dev/sdb1", data + "/usb", "ext4", false, true},
        {"removable card", "/dev/mmcblk0p1", data + "/card", "vfat", true, true},
        {"second internal disk", "/dev/sdc1", data + "/second", "ext4", false, false},
        {"internal disk under the media root", "/dev/sdc1", fixture.media("Backup"), "ext4", false, true},
        {"internal disk under /mnt", "/dev/sdc1", fixture.root() + "/mnt/backup", "xfs", false, true},
        {"NTFS through fuseblk", "/dev/sdb1", fixture.media("Windows"), "fuseblk", false, true},
        {"loop image elsewhere", "/dev/loop3", data + "/image", "squashfs", false, false},
        {"loop image under the media root", "/dev/loop3", fixture.media("Image"), "ext4", false, true},
        {"hidden mount point", "/dev/sdb1", fixture.media(".cache"), "ext4", false, false},
        {"USB disk at /boot/efi", "/dev/sdb1", "/boot/efi", "vfat", false, false},
        {"USB disk at /home", "/dev/sdb1", "/home", "ext4", false, false},
        {"USB disk below /run", "/dev/sdb1", "/run/user/1000/usb", "ext4", false, false},
        {"tmpfs under the media root", "tmpfs", fixture.media("Scratch"), "tmpfs", false, false},
        {"network share under /mnt", "server:/export", fixture.root() + "/mnt/nfs", "nfs4", false, false},
        {"user-space file system", "/dev/fuse", fixture.media("Cloud"), "fuse.rclone", false, false},
        {"media root itself", "/dev/sdc1", fixture.root() + "/media", "ext4", false, false},
        {"USB disk as the root file system", "/dev/sdb1", "/", "ext4", false, false}, // last: replaces "/"
    };
    const auto mounts = fixture.mounts();
    for (const auto& c : cases) {
        fixture.mount(c.source, c.mountPoint, c.fileSystem);
        const Mount mount = fixture.mountAt(c.mountPoint);
        EXPECT_EQ(mounts->isExternal(mount), c.external) << c.why;
        EXPECT_EQ(mounts->isRemovable(mount), c.removable) << c.why;
        // Taken down before the next case, so that each mount is judged alone although many cases
        // reuse a source.
        fixture.unmount(c.mountPoint);
    }
}

TEST(Mounts, FindsTheMountHoldingAPath)
{
    // Mounts 2 and 4 share one mount point, the later covering the earlier, and the name of mount
    // 3 merely begins with theirs.
    const QList<Mount> table = parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                              "2 1 8:17 / /media/alice/Work rw - ext4 /dev/sdb1 rw\n"
                                              "3 1 8:33 / /media/alice/Work\\0401 rw - ext4 /dev/sdc1 rw\n"
                                              "4 2 8:49 / /media/alice/Work rw - ext4 /dev/sdd1 rw\n");
    const struct {
        const char* path;
        const char* source;
    } cases[] = {
        {"/media/alice/Work/Clients", "/dev/sdd1"}, // the later of two stacked mounts
        {"/media/alice/Work", "/dev/sdd1"},
        {"/media/alice/Work 1/Clients", "/dev/sdc1"},
        {"/media/alice/Workshop", "/dev/sda1"},
        {"/", "/dev/sda1"},
    };
    for (const auto& c : cases) {
        // A mount point holds a path only up to a whole folder name: Workshop is not inside Work
        // and falls back to the root mount. Among those that hold it, the deepest wins, and the
        // last in the table where two are equal.
        const std::optional<Mount> mount = Mounts::mountHolding(c.path, table);
        ASSERT_TRUE(mount) << c.path;
        EXPECT_EQ(mount->source, c.source) << c.path;
    }
    // An empty table has not even a root mount to fall back to.
    EXPECT_EQ(Mounts::mountHolding("/media", {}), std::nullopt);
}

TEST(Mounts, FindsTheMediaFolderOfAPath)
{
    MountFixture fixture;
    const auto mounts = fixture.mounts();
    const QString r = fixture.root();
    // The folder directly below a user's media folder counts, however deep the path goes, but the
    // user's folder itself doesn't. Stick directly under /media counts too. Dots are resolved
    // first, so Stick/../Other/x belongs to Other.
    const struct {
        QString path;
        std::optional<QString> folder;
        QString name;
    } cases[] = {
        {r + "/media/alice/Stick/Photos", r + "/media/alice/Stick", "Stick"},
        {r + "/media/alice/Stick", r + "/media/alice/Stick", "Stick"},
        {r + "/media/alice", std::nullopt, {}},
        {r + "/media/Stick/Photos/2024", r + "/media/Stick", "Stick"},
        {r + "/run/media/bob/Stick/Photos", r + "/run/media/bob/Stick", "Stick"},
        {r + "/run/media/bob", std::nullopt, {}},
        {r + "/media/alice/Stick/../Other/x", r + "/media/alice/Other", "Other"},
        {r + "/mnt/Stick/Photos", std::nullopt, {}},
        {r + "/home/alice/Stick", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const std::optional<MediaFolder> folder = mounts->mediaFolder(c.path);
        EXPECT_EQ(folder ? std::optional(folder->path) : std::nullopt, c.folder) << qPrintable(c.path);
        if (folder) {
            EXPECT_EQ(folder->name, c.name) << qPrintable(c.path);
        }
    }
}

TEST(Mounts, ResolvesLinksInTheExistingPartOfAPath)
{
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link, which would make the expected paths below
    // differ from the resolved ones.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(root + "/real/folder");
    QFile::link(root + "/real", root + "/link");
    // The link becomes real, folder exists below it, and missing/.. cancels out although missing
    // isn't there, which leaves real/folder/deeper.
    EXPECT_EQ(resolvedPath(root + "/link/folder/missing/../deeper"), root + "/real/folder/deeper");
    EXPECT_EQ(resolvedPath(root + "/link"), root + "/real");
    EXPECT_EQ(resolvedPath("/"), "/");
}

TEST(Mounts, FindsTheFolderOfADriveThatIsNotMountedOnTheWayToAPath)
{
    MountFixture fixture;
    fixture.addDevice({"sdb1", "STICK-UUID", "Stick", true, true});
    const QString r = fixture.root();
    fixture.mount("/dev/sdb1", fixture.media("Stick"));
    // One device is mounted in two places, so both /mnt/backup and the media folder count as
    // present.
    fixture.mount("/dev/sdb1", r + "/mnt/backup");
    QDir().mkpath(fixture.media("Gone")); // left behind by an unmount
    QDir().mkpath(r + "/mnt/data");
    QDir().mkpath(r + "/srv/archive");
    QFile::link(fixture.media("Gone"), r + "/shortcut");
    // Only its fstab entry marks /srv/archive as a drive's place, as it lies outside the media
    // folders and /mnt; /srv/other has no entry and gives nothing. The swap line has "none" for a
    // mount point and must not be taken for a folder.
    fixture.setFstab("# <file system> <mount point> <type>\n"
                     "UUID=ROOT-UUID / ext4 defaults 0 1\n"
                     "UUID=ARCHIVE "
        + (r + "/srv/archive").toUtf8()
        + " ext4 noauto 0 2\n"
          "/swapfile none swap sw 0 0\n");
    const auto mounts = fixture.mounts();
    const struct
    {
        QString path;
        std::optional<QString> folder;
    } cases[] = {
        {fixture.media("Stick") + "/Projects/Acme", std::nullopt},
        {fixture.media("Gone") + "/Projects/Acme", fixture.media("Gone")},
        {fixture.media("Gone"), fixture.media("Gone")},
        {fixture.media("Never") + "/Projects", fixture.media("Never")}, // would be made too
        {r + "/shortcut/Projects", fixture.media("Gone")},
        {r + "/media/usb0/Photos", r + "/media/usb0"},
        {r + "/media/alice", std::nullopt},
        {r + "/mnt/backup/Photos", std::nullopt},
        {r + "/mnt/data/Photos", r + "/mnt/data"},
        {r + "/srv/archive/2024", r + "/srv/archive"},
        {r + "/srv/other", std::nullopt},
        {r + "/home/alice/Projects", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<MediaFolder> folder = mounts->missingDrive(c.path);
        EXPECT_EQ(folder ? std::optional(folder->path) : std::nullopt, c.folder) << qPrintable(c.path);
    }
    // The name is that of the drive's folder, not of the last part of the path asked about.
    EXPECT_EQ(mounts->missingDrive(fixture.media("Gone") + "/x")->name, "Gone");
}

// A program a test starts reads the mount table the test hands it, in place of the kernel's, and
// has no mount events to watch there; without one it reads and watches the kernel's.
TEST(Mounts, ReadsTheMountTableItIsHanded)
{
    const QTemporaryDir folder;
    const QString table = writeFile(folder.path() + "/mountinfo",
        "27 1 254:0 / / rw - ext4 /dev/vda rw\n40 27 8:17 / /media/alice/Stick rw - ext4 /dev/sdb1 rw\n");
    // Kept and put back below, because other tests in this process read the same variable.
    const QByteArray handed = qgetenv("VARNHOLT_MOUNT_TABLE");
    qputenv("VARNHOLT_MOUNT_TABLE", QFile::encodeName(table));
    // The variable has to be set before this call and cleared before the next, so that the two
    // objects differ only in the table they were given.
    const Mounts given(Mounts::livePlaces());
    qunsetenv("VARNHOLT_MOUNT_TABLE");
    const Mounts kernel(Mounts::livePlaces());
    qputenv("VARNHOLT_MOUNT_TABLE", handed);

    QStringList points;
    for (const Mount& mount : given.read())
        points.append(mount.mountPoint);
    EXPECT_EQ(points, (QStringList {"/", "/media/alice/Stick"}));
    EXPECT_TRUE(given.places().mountInfoPath.isEmpty());
    EXPECT_EQ(kernel.places().mountInfoPath, "/proc/self/mountinfo");
    EXPECT_FALSE(kernel.read().isEmpty());
}

// A drive mounted on the machine (a USB stick on a developer's desk; here an image below /mnt, in
// the mount namespace of the drive the test makes) is in no mount table a test reads or hands the
// programs it starts; the test's own drive is in both.
TEST(Mounts, TestsSeeOnlyTheDrivesTheyMake)
{
    // Comes first because it makes the mount namespace that the mounts below stay in; where it
    // can't be set up, the test is skipped before it touches /mnt.
    const MediaDrive own("Backup", 16);
    if (!own.isReady())
        GTEST_SKIP() << own.reason();
    const DriveImage image("Stick", 16);
    ASSERT_TRUE(image.failure().isEmpty()) << image.failure().constData();
    ASSERT_EQ(::mount("mnt", "/mnt", "tmpfs", 0, "mode=0755"), 0);
    // Set up right after the first mount, since a failing ASSERT returns from the test at once.
    // The inner mount goes before the one that holds it, and MNT_DETACH lets go even of a busy
    // one. If the image was never mounted, the first call merely fails.
    const auto unmount = qScopeGuard([] {
        ::umount2("/mnt/Stick", MNT_DETACH);
        ::umount2("/mnt", MNT_DETACH);
    });
    ASSERT_TRUE(QDir().mkpath("/mnt/Stick"));
    ASSERT_TRUE(DriveImage::run("mount", {"-o", "loop", image.path(), "/mnt/Stick"}));
    // Written only now, with the foreign drive already mounted, so that the drive had its chance
    // to get into the table.
    ASSERT_TRUE(writeOwnMountTable());

    const auto mountPoints = [](const QList<Mount>& table) {
        QStringList points;
        for (const Mount& mount : table)
            points.append(mount.mountPoint);
        return points;
    };
    const QStringList read = mountPoints(Mounts::current()->read());
    const QStringList handed
        = mountPoints(parseMountInfo(readFile(qEnvironmentVariable("VARNHOLT_MOUNT_TABLE"))));
    // Finding the test's own drive matters as much as missing the other: an empty table would pass
    // the second check alone.
    for (const QStringList& table : {read, handed}) {
        EXPECT_TRUE(table.contains(own.mountPoint())) << table.join(' ').toStdString();
        EXPECT_FALSE(table.contains("/mnt/Stick")) << table.join(' ').toStdString();
    }
}
