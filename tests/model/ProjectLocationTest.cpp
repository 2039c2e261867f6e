/*
 * Checks how a project's folder is found again as drives are mounted, renamed or taken away. Each
 * test builds its own devices and mounts in a MountFixture. mountedVolumesByUUID reads them into a
 * table, which projectLocation uses to call a project available or disconnected, and
 * refreshingDrive to bring its root path and drive record up to date. The table is read anew after
 * a mount, since an older one wouldn't show it. requireDrive, volumeInfo and projectDriveForFolder
 * take no table and are checked against the same mounts.
 */
#include "model/ProjectLocation.h"
#include "MountFixture.h"
#include "model/FileOpsError.h"

#include <gtest/gtest.h>

namespace {

const QString driveUuid = QStringLiteral("5E1F-0A42");

// Each call gives a new id, so a later comparison with the project holds only if the function
// under test returns that same project's data.
Project projectAt(const QString& rootPath, std::optional<ProjectDrive> drive = std::nullopt)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Acme");
    project.rootPath = rootPath;
    project.drive = std::move(drive);
    return project;
}

// The drive error's name, or none when `requireDrive` passes.
std::optional<QString> refusal(const QString& target, const std::optional<ProjectDrive>& drive)
{
    // The kind is checked here, so callers need to compare only the name. An exception of another
    // type isn't caught and fails the test.
    try {
        requireDrive(target, drive);
        return std::nullopt;
    } catch (const FileOpsError& error) {
        EXPECT_EQ(error.kind(), FileOpsError::Kind::driveDisconnected);
        return error.value();
    }
}

} // namespace

TEST(ProjectLocation, FollowsTheDriveRecordWhereverTheDriveIsMounted)
{
    // The project is stored each time as lying on "Work"; the cases vary the drive's present label
    // and the folder it is mounted at.
    const struct {
        const char* why;
        const char* label;
        const char* mountedAt;
        const char* recordPath;
        bool folderExists;
        const char* expectedFolder; // below the media folder
    } cases[] = {
        {"mounted under another name", "Work", "Work 1", "Clients/Acme", true, "Work 1/Clients/Acme"},
        {"given a new name", "Archive", "Archive", "Clients/Acme", true, "Archive/Clients/Acme"},
        {"the whole drive", "Work", "Work 1", "", true, "Work 1"},
        {"folder deleted from the drive", "Work", "Work", "Clients/Acme", false, "Work/Clients/Acme"},
    };
    for (const auto& c : cases) {
        // A fixture for each case keeps one case's mounts out of the next one's table.
        MountFixture fixture;
        fixture.install();
        fixture.addDevice({"sdb1", driveUuid, c.label, true, true});
        fixture.mount("/dev/sdb1", fixture.media(c.mountedAt), "exfat");
        // Without the folder the project still counts as available, since the answer depends on
        // the drive and not on what lies on it.
        if (c.folderExists)
            QDir().mkpath(fixture.media(c.mountedAt) + "/" + c.recordPath);
        const Project project = projectAt(
            fixture.media("Work") + "/" + c.recordPath, ProjectDrive {driveUuid, "Work", c.recordPath});
        const QString expected = fixture.media(c.expectedFolder);

        // The path is the present mount point plus the record's path: a drive now at "Work 1"
        // turns "Clients/Acme" into "Work 1/Clients/Acme". An empty record path gives the mount
        // point itself, with no slash after it.
        EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::available(expected))
            << c.why;
        const Project refreshed = refreshingDrive(project, mountedVolumesByUUID());
        EXPECT_EQ(refreshed.rootPath, expected) << c.why;
        // The name follows the drive's label, not its mount folder: it stays "Work" when mounted
        // at "Work 1", and becomes "Archive" once the drive is renamed.
        EXPECT_EQ(refreshed.drive, (ProjectDrive {driveUuid, c.label, c.recordPath})) << c.why;
        // The old record still passes, because its UUID decides and not the name stored in it.
        EXPECT_EQ(refusal(expected + "/Links", project.drive), std::nullopt) << c.why;
    }
}

TEST(ProjectLocation, AnAbsentDriveIsDisconnectedAndRefusesWrites)
{
    MountFixture fixture;
    fixture.install();
    fixture.addDevice({"sdb1", driveUuid, "Work", true, true});
    // Has the same label but another UUID, to be mounted later in the place of the missing drive.
    fixture.addDevice({"sdc1", "OTHER-UUID", "Work", true, true});
    const Project project = projectAt(
        fixture.media("Work") + "/Clients/Acme", ProjectDrive {driveUuid, "Work", "Clients/Acme"});
    const QString links = fixture.media("Work") + "/Clients/Acme/Links";

    EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::disconnected("Work"));
    EXPECT_EQ(projectLocation(project, {}), ProjectLocation::disconnected("Work"));
    // With the drive away there is nothing to learn, so the stored path and name must stay as they
    // are.
    EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()), project);
    EXPECT_EQ(refusal(links, project.drive), "Work");

    // The mount folder left behind, and another drive of the same name mounted there.
    QDir().mkpath(fixture.media("Work") + "/Clients");
    // Part of the path now exists, but on the system disk. A write let through here would land
    // there and not on the drive.
    EXPECT_EQ(refusal(links, project.drive), "Work");
    fixture.mount("/dev/sdc1", fixture.media("Work"));
    EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::disconnected("Work"));
    EXPECT_EQ(refusal(links, project.drive), "Work");

    // A table that still lists the drive while its mount is gone keeps the stored name.
    const MountedTable stale {.byUuid = {{driveUuid, fixture.media("Work 1")}}};
    const Project refreshed = refreshingDrive(project, stale);
    // The path comes from the table alone, while a new name would need the mount itself.
    EXPECT_EQ(refreshed.rootPath, fixture.media("Work 1") + "/Clients/Acme");
    EXPECT_EQ(refreshed.drive, project.drive);
}

TEST(ProjectLocation, AMediaFolderReachedThroughALinkIsFoundInTheTableAsRead)
{
    // The system lists mount points with links resolved; the project's folder is written through one.
    MountFixture fixture;
    fixture.install();
    fixture.addDevice({"sdb1", driveUuid, "STICK", true, true});
    ASSERT_TRUE(QDir().mkpath(fixture.root() + "/elsewhere/" + fixture.user()));
    // From here on the media folder is a link to "elsewhere", so one mount point can be written in
    // two ways.
    ASSERT_TRUE(QFile::link(fixture.root() + "/elsewhere", fixture.root() + "/media"));
    const Project project = projectAt(fixture.media("Stick") + "/Photos");
    // Without a drive record, the name is taken from the folder below the media folder.
    EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::disconnected("Stick"));

    fixture.mount("/dev/sdb1", fixture.root() + "/elsewhere/" + fixture.user() + "/Stick", "vfat");
    const MountedTable mounted = mountedVolumesByUUID();
    // The mount was listed under "elsewhere", yet the answer keeps the project's own way of
    // writing the path.
    EXPECT_EQ(projectLocation(project, mounted), ProjectLocation::available(fixture.media("Stick") + "/Photos"));
}

TEST(ProjectLocation, ProjectsWithoutRecordInMediaFoldersNeedTheirDriveMounted)
{
    const struct {
        const char* form;
        const char* mediaFolder; // below the fixture root
    } forms[] = {
        {"per-user media folder", "/media/alice/Stick"},
        {"per-user run folder", "/run/media/alice/Stick"},
        {"shared media folder", "/media/Stick"},
    };
    for (const auto& form : forms) {
        MountFixture fixture;
        fixture.install();
        fixture.addDevice({"sdb1", driveUuid, "STICK", true, true});
        // The folder is written "Stick" and the device's label "STICK", so the checks below show
        // which of the two a name came from.
        const QString folder = fixture.root() + form.mediaFolder;
        const Project project = projectAt(folder + "/Photos");

        EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::disconnected("Stick"))
            << form.form;
        // No record is made up while the drive is away, as its UUID can't be known.
        EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()).drive, std::nullopt) << form.form;

        // A folder left behind by an unmount lies on the system disk: still not the drive.
        QDir().mkpath(folder + "/Photos");
        EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::disconnected("Stick"))
            << form.form;
        EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()).drive, std::nullopt) << form.form;

        fixture.mount("/dev/sdb1", folder, "vfat");
        EXPECT_EQ(
            projectLocation(project, mountedVolumesByUUID()), ProjectLocation::available(folder + "/Photos"))
            << form.form;
        const Project refreshed = refreshingDrive(project, mountedVolumesByUUID());
        // Now the mount supplies the UUID, the label and the path below the mount point, so the
        // project can be followed by UUID from here on.
        EXPECT_EQ(refreshed.drive, (ProjectDrive {driveUuid, "STICK", "Photos"})) << form.form;
        EXPECT_EQ(refreshed.rootPath, project.rootPath) << form.form;
    }
}

TEST(ProjectLocation, ProjectsOnTheSystemDiskHaveNoDrive)
{
    MountFixture fixture;
    fixture.install();
    const QString folder = fixture.root() + "/Projects/Acme";
    QDir().mkpath(folder);
    const Project project = projectAt(folder);

    EXPECT_EQ(projectLocation(project, mountedVolumesByUUID()), ProjectLocation::available(folder));
    EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()), project);
    // The folder doesn't exist; the system disk above it counts as no volume.
    EXPECT_EQ(volumeInfo(folder + "/Links/new"), std::nullopt);
    EXPECT_EQ(refusal(folder + "/Links", std::nullopt), std::nullopt);
    // With no record there is no drive to require, so even a path that doesn't exist passes. This
    // check is about drives, not folders.
    EXPECT_EQ(refusal("/nowhere/at/all", std::nullopt), std::nullopt);
}

TEST(ProjectLocation, OffloadedProjectsGetNoRecord)
{
    MountFixture fixture;
    fixture.install();
    fixture.addDevice({"sdb1", driveUuid, "Work", true, true});
    fixture.mount("/dev/sdb1", fixture.media("Work"));
    QDir().mkpath(fixture.media("Work") + "/Acme");
    Project project = projectAt(fixture.media("Work") + "/Acme");
    // Without this note, a project on a mounted drive would gain a drive record when refreshed.
    project.offloaded = OffloadNote {"Work", driveUuid, "Acme", QDateTime::currentDateTime()};

    EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()), project);
}

TEST(ProjectLocation, KeepsAStoredPathThatReachesTheFolderThroughALink)
{
    MountFixture fixture;
    fixture.install();
    fixture.addDevice({"sdb1", driveUuid, "Work", true, true});
    fixture.mount("/dev/sdb1", fixture.media("Work"));
    QDir().mkpath(fixture.media("Work") + "/Clients/Acme");
    // Both spellings reach the same folder: the stored one through this link, and the one made
    // from the mount point and the record. As the stored path still leads there, it isn't
    // replaced.
    QFile::link(fixture.media("Work") + "/Clients", fixture.root() + "/Clients");
    const Project project
        = projectAt(fixture.root() + "/Clients/Acme", ProjectDrive {driveUuid, "Work", "Clients/Acme"});

    EXPECT_EQ(refreshingDrive(project, mountedVolumesByUUID()), project);
}

TEST(ProjectLocation, DriveRecordsForFoldersThatNeedNotExistYet)
{
    MountFixture fixture;
    fixture.install();
    fixture.addDevice({"sdb1", driveUuid, "Work", true, true});
    fixture.addDevice({"sdc1", std::nullopt, "No UUID", true, true});
    fixture.addDevice({"sdd1", "DATA-UUID", std::nullopt});
    fixture.mount("/dev/sdb1", fixture.media("Work"));
    fixture.mount("/dev/sdc1", fixture.media("Old"));
    fixture.mount("/dev/sdd1", fixture.root() + "/data");
    QFile::link(fixture.media("Work"), fixture.root() + "/work");
    // A drive without a UUID gets no record, as nothing could identify it later. One without a
    // label is named after its mount folder, "data", and needn't lie in a media folder. Through
    // the "work" link, the path is taken below the real mount point, giving "Clients".
    const struct {
        QString folder;
        std::optional<ProjectDrive> drive;
    } cases[] = {
        {fixture.media("Work") + "/New/Deeper", ProjectDrive {driveUuid, "Work", "New/Deeper"}},
        {fixture.media("Work"), ProjectDrive {driveUuid, "Work", ""}},
        {fixture.root() + "/work/Clients", ProjectDrive {driveUuid, "Work", "Clients"}},
        {fixture.media("Old") + "/Photos", std::nullopt},
        {fixture.root() + "/data/Projects", ProjectDrive {"DATA-UUID", "data", "Projects"}},
        {fixture.root() + "/elsewhere", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projectDriveForFolder(c.folder), c.drive) << qPrintable(c.folder);
    // The folder asked about doesn't exist, so the answer describes the mount that would hold it,
    // with the mount point as its path.
    EXPECT_EQ(
        volumeInfo(fixture.media("Work") + "/New"), (VolumeInfo {driveUuid, "Work", fixture.media("Work")}));
}
