/*
 * Checks how mounted drives become the list of external volumes and the table from UUID to mount
 * point, and when the monitor tells others about changes. The first tests describe devices and
 * mounts through a fixture, so they need no real drive. Others cover background readings and
 * access from QML. The last part makes file-system images, loop-mounts them as root and follows
 * one drive through unmounting and remounting, including how a project on it is found again.
 */
#include "model/VolumeMonitor.h"
#include "MountFixture.h"
#include "model/FileOpsError.h"
#include "model/ProjectLocation.h"

#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <future>
#include <string_view>

#include <unistd.h>

namespace {

// Keeps the order of the volumes, so comparing the result checks the sorting as well as the
// contents.
QStringList names(const QList<Volume>& volumes)
{
    QStringList result;
    for (const Volume& volume : volumes)
        result.append(volume.name);
    return result;
}

} // namespace

TEST(VolumeMonitor, ListsExternalVolumesByNameWithNumbersByValue)
{
    MountFixture fixture;
    // The second "Same" has no label: its name is its mount point's.
    const struct {
        std::optional<QString> label;
        QString mountPoint;
    } drives[]
        = {{"Disk 10", "a"}, {"disk 3", "b"}, {"Disk 2", "c"}, {"Archive", "d"}, {"Same", "e"}, {{}, "Same"}};
    int index = 0;
    for (const auto& drive : drives) {
        // The devices run from sdb1 to sdg1. The final 1 is appended after arg, because in the
        // pattern it would join the marker and be read as %11.
        const QString device = QStringLiteral("sd%1").arg(QChar(char16_t(u'b' + index))) + "1";
        fixture.addDevice({device, QStringLiteral("UUID-%1").arg(index), drive.label, false, true});
        fixture.mount("/dev/" + device, fixture.root() + "/data/" + drive.mountPoint);
        ++index;
    }
    // This device is mounted beside the others but added without the flag they carry. It is
    // missing from the expected list, so the mount point alone doesn't make a volume external.
    fixture.addDevice({"sdz1", "INTERNAL", "Internal"});
    fixture.mount("/dev/sdz1", fixture.root() + "/data/internal");

    VolumeMonitor monitor(fixture.mounts());
    // Case is ignored and digits compare as numbers, giving 2, 3, 10. A plain text sort would put
    // Disk 10 before Disk 2 and disk 3 after everything else.
    EXPECT_EQ(
        names(monitor.volumes()), QStringList({"Archive", "Disk 2", "disk 3", "Disk 10", "Same", "Same"}));
    // Equal names keep the order of the mount table.
    EXPECT_EQ(monitor.volumes()[4].id, "UUID-4");
    EXPECT_EQ(monitor.volumes()[5].id, "UUID-5");
    EXPECT_EQ(monitor.volumes()[0].url, fixture.root() + "/data/d");
}

TEST(VolumeMonitor, ListsVolumesWithoutUuidByPathButLeavesThemOutOfTheMountedTable)
{
    MountFixture fixture;
    // With neither UUID nor label, the volume takes its mount path as its id and the folder's name
    // as its own. It can't enter the table, which is keyed by UUID.
    fixture.addDevice({"sdb1", std::nullopt, std::nullopt, true});
    fixture.addDevice({"nvme1n1p2", "BOOT-UUID", std::nullopt});
    fixture.mount("/dev/sdb1", fixture.media("Old Camera"), "vfat");
    fixture.mount("/dev/nvme1n1p2", "/boot", "ext4");

    VolumeMonitor monitor(fixture.mounts());
    ASSERT_EQ(monitor.volumes().size(), 1);
    const Volume& camera = monitor.volumes().first();
    EXPECT_EQ(camera.id, fixture.media("Old Camera"));
    EXPECT_EQ(camera.name, "Old Camera");
    EXPECT_TRUE(camera.isRemovable);
    EXPECT_GT(camera.totalBytes, 0);
    EXPECT_LE(camera.availableBytes, camera.totalBytes);
    // The system's own volumes are in the table although they are never listed.
    EXPECT_EQ(monitor.mounted().byUuid, (QMap<QString, QString> {{"ROOT-UUID", "/"}, {"BOOT-UUID", "/boot"}}));
}

TEST(VolumeMonitor, PrefersTheMountOfTheWholeFileSystem)
{
    MountFixture fixture;
    fixture.addDevice({"sdb1", "SHARED", "Data", false, true});
    // One file system is mounted three times, twice showing only a subtree. The whole mount stands
    // in the middle, so taking simply the first or the last entry would fail. The three mounts
    // also count as a single volume.
    fixture.mount("/dev/sdb1", fixture.media("Data-sub"), "btrfs", "/@data");
    fixture.mount("/dev/sdb1", fixture.media("Data"), "btrfs");
    fixture.mount("/dev/sdb1", fixture.media("Clients"), "btrfs", "/Clients");

    VolumeMonitor monitor(fixture.mounts());
    EXPECT_EQ(monitor.mounted().byUuid.value("SHARED"), fixture.media("Data"));
    ASSERT_EQ(monitor.volumes().size(), 1);
    EXPECT_EQ(monitor.volumes().first().url, fixture.media("Data"));
}

TEST(VolumeMonitor, AnnouncesOnlyRealChangesButCallsBackAfterEveryRefresh)
{
    MountFixture fixture;
    fixture.addDevice({"sdb1", "WORK-UUID", "Work", true, true});
    // The monitor is made before the drive is mounted, so it starts empty and the spies and
    // counter below see only what refresh causes.
    VolumeMonitor monitor(fixture.mounts());
    EXPECT_TRUE(monitor.volumes().isEmpty());
    int changes = 0;
    monitor.setOnChange([&] { ++changes; });
    QSignalSpy volumesChanged(&monitor, &VolumeMonitor::volumesChanged);
    QSignalSpy mountedChanged(&monitor, &VolumeMonitor::mountedChanged);

    fixture.mount("/dev/sdb1", fixture.media("Work"));
    // Without its folder the volume reports no capacities, so free space elsewhere can't change it.
    QDir().rmdir(fixture.media("Work"));
    monitor.refresh();
    ASSERT_EQ(monitor.volumes().size(), 1);
    EXPECT_EQ(monitor.volumes().first().availableBytes, 0);
    EXPECT_EQ(monitor.volumes().first().totalBytes, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(volumesChanged.count(), 1);
    EXPECT_EQ(mountedChanged.count(), 1);
    EXPECT_EQ(monitor.mounted().byUuid.value("WORK-UUID"), fixture.media("Work"));

    monitor.refresh();
    // Nothing changed between the two refreshes: the callback runs again, but both signals stay at
    // one.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(volumesChanged.count(), 1);
    EXPECT_EQ(mountedChanged.count(), 1);
}

// Whoever awaits a reading acts on what it shows, as the offload page does before it compares a
// run with a drive's free space: a reading begun later must not leave it with an older one.
TEST(VolumeMonitor, AnAwaitedReadingIsShownThoughALaterOneIsUnderWay)
{
    MountFixture fixture;
    fixture.addDevice({"sdb1", "WORK-UUID", "Work", true, true});
    VolumeMonitor monitor(fixture.mounts());
    ASSERT_TRUE(monitor.volumes().isEmpty());
    // Mounted after the monitor took its first reading, so a volume can only show up through a
    // background reading.
    fixture.mount("/dev/sdb1", fixture.media("Work"));

    // One worker, held: the two readings run in the order they were asked for.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its worker count is kept here and put back at
    // the end.
    const int workers = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    // A shared future can be copied into the job below; a plain one can't.
    std::shared_future<void> released = release.get_future().share();
    pool.start([released] { released.wait(); });
    // Both readings are queued while the only worker is held, so the later one has already been
    // asked for when the first one finishes.
    QCoro::Task<> first = monitor.refreshInBackground();
    QCoro::Task<> later = monitor.refreshInBackground();
    // No list has this size, so a continuation that never ran would be noticed.
    qsizetype seen = -1;
    // The size is noted the moment the first reading completes. Looking only after waitFor
    // returned could let the later reading fill the list and hide a mistake.
    QCoro::Task<> looked = first.then([&] { seen = monitor.volumes().size(); });
    // Must come before the wait: until the worker is released neither reading can run, and waitFor
    // would never return.
    release.set_value();
    QCoro::waitFor(looked);
    EXPECT_EQ(seen, 1);
    // The later reading is finished too before the monitor and the fixture go out of scope.
    QCoro::waitFor(later);
    pool.setMaxThreadCount(workers);
    EXPECT_EQ(monitor.volumes().size(), 1);
}

TEST(VolumeMonitor, ViewsReadTheVolumes)
{
    MountFixture fixture;
    fixture.addDevice({"sdb1", "WORK-UUID", "Work", false, true});
    fixture.mount("/dev/sdb1", fixture.media("Work"));
    VolumeMonitor monitor(fixture.mounts());

    // Declared after the monitor and so destroyed before it; the engine never holds a context
    // property whose object is gone.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("monitor", &monitor);
    // The capacity depends on the machine, so the script only compares it with zero. The brackets
    // are needed because + binds more tightly than > in JavaScript.
    QQmlExpression expression(engine.rootContext(), nullptr,
        "monitor.volumes.length + ' ' + monitor.volumes[0].name + ' ' + "
        "(monitor.volumes[0].totalBytes > 0) + ' ' + monitor.volumes[0].id");
    EXPECT_EQ(expression.evaluate().toString(), "1 Work true WORK-UUID");
    EXPECT_FALSE(expression.hasError()) << qPrintable(expression.error().toString());
}

// Real drives: file-system images loop-mounted under a temporary media folder. Needs root.
namespace {

// One kind of drive to test. The file system's name picks the mkfs tool and also names the test,
// so it must be unique among the images. The identity appears twice, in the format arguments and
// in uuid, and the two must agree.
struct Image {
    const char* fileSystem;
    QStringList format; // arguments of the mkfs tool, before the image path
    QString uuid;
    QString label;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Image.
// Failures then show the file system's name.
void PrintTo(const Image& image, std::ostream* out)
{
    *out << image.fileSystem;
}

// Runs the system's mount tools and remembers what is mounted, so that a test which stops halfway
// leaves no drive behind.
class LoopMountTest : public testing::TestWithParam<Image> {
protected:
    void TearDown() override
    {
        // Covers tests that end early through a failed ASSERT or a skip. Each call waits for
        // umount to finish, so this is over before the temporary folder is removed.
        for (const QString& mountPoint : m_mounted)
            QProcess::execute("umount", {mountPoint});
    }

    // Empty when it worked, else why not.
    QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // The wait fails when the program can't start or runs out of time. A crash is caught by
        // the exit status, since the exit code means nothing then.
        if (!process.waitForFinished(waitBudget(30'000)) || process.exitStatus() != QProcess::NormalExit)
            return program + " did not run: " + process.errorString();
        if (process.exitCode() != 0)
            return QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return {};
    }

    // Returns the result of run. The mount point is recorded only on success, so TearDown doesn't
    // try to unmount a folder that was never mounted.
    QString mount(const QString& image, const QString& mountPoint)
    {
        QDir().mkpath(mountPoint);
        const QString problem = run("mount", {"-o", "loop", image, mountPoint});
        if (problem.isEmpty())
            m_mounted.append(mountPoint);
        return problem;
    }

    // Forgets the mount point first, so TearDown doesn't unmount it a second time.
    QString unmount(const QString& mountPoint)
    {
        m_mounted.removeAll(mountPoint);
        return run("umount", {mountPoint});
    }

    QTemporaryDir m_dir; // removed only after TearDown has unmounted everything in it
    QStringList m_mounted;
};

} // namespace

TEST_P(LoopMountTest, FollowsADriveThroughUnmountAndRemount)
{
    // An identity of its own, so that another run on the same machine, mounting the same kind of
    // image at the same time, is never taken for this drive.
    Image image = GetParam();
    if (image.fileSystem == std::string_view("vfat")) {
        // A random 32-bit number as eight uppercase hex digits. For example 1a2b becomes 00001A2B,
        // which the mkfs tool takes as it is and the mount table shows as 0000-1A2B.
        const QString serial
            = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0').toUpper();
        image.format[image.format.indexOf("-i") + 1] = serial;
        image.uuid = serial.left(4) + "-" + serial.mid(4);
    } else {
        image.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Replaces the argument after the flag, so an image of any kind but vfat must carry -U in
        // its format, followed by a value. Without the flag, indexOf gives -1 and the first
        // argument would be overwritten.
        image.format[image.format.indexOf("-U") + 1] = image.uuid;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "loop-mounting a " << image.fileSystem << " image needs root";

    // The system's mount table holds resolved paths. If the temporary folder were reached through
    // a symbolic link, the comparisons with mount points below would fail.
    const QString root = QFileInfo(m_dir.path()).canonicalFilePath();
    const QString imagePath = root + "/drive.img";
    constexpr qint64 imageSize = 16 * 1024 * 1024;
    {
        // The inner scope closes the file before mkfs opens it.
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(imageSize));
    }
    if (const QString problem
        = run(QString("mkfs.") + image.fileSystem, image.format + QStringList {imagePath});
        !problem.isEmpty())
        GTEST_SKIP() << "couldn't make a " << image.fileSystem << " image: " << qPrintable(problem);

    // Only the media folder and the user are replaced, so the real mount table is read while a
    // drive under media/alice in the temporary folder counts as that user's.
    Mounts::Places places = ownLivePlaces();
    places.mediaRoot = root + "/media";
    places.userName = "alice";
    // Made before the image is mounted, and refresh is never called here, so the drive can appear
    // only if the monitor notices the mount by itself.
    VolumeMonitor monitor(std::make_shared<const Mounts>(places));
    int changes = 0;
    monitor.setOnChange([&] { ++changes; });
    // Other tests may mount and unmount drives meanwhile, each a change: wait for the image's own.
    const auto waitForImage = [&](bool mounted) {
        return waitUntil([&] { return monitor.mounted().byUuid.contains(image.uuid) == mounted; });
    };

    const QString first = root + "/media/alice/" + image.label;
    // A machine that can't make or mount the image skips the test. Once this first mount has
    // worked, later mount problems are failures.
    if (const QString problem = mount(imagePath, first); !problem.isEmpty())
        GTEST_SKIP() << "couldn't mount a " << image.fileSystem << " image here: " << qPrintable(problem);
    ASSERT_TRUE(waitForImage(true)) << "no mount event";

    // Searched by UUID, as other drives on the machine may be listed too.
    const auto listed = std::find_if(monitor.volumes().cbegin(), monitor.volumes().cend(),
        [&](const Volume& volume) { return volume.id == image.uuid; });
    ASSERT_NE(listed, monitor.volumes().cend())
        << "volumes: " << qPrintable(names(monitor.volumes()).join(", "));
    EXPECT_EQ(listed->name, image.label);
    EXPECT_EQ(listed->url, first);
    // The file system keeps part of the 16 MiB for its own tables, so its size is checked only to
    // lie above 8 MiB and up to the full image.
    EXPECT_GT(listed->totalBytes, imageSize / 2);
    EXPECT_LE(listed->totalBytes, imageSize);
    EXPECT_GT(listed->availableBytes, 0);
    EXPECT_LE(listed->availableBytes, listed->totalBytes);
    EXPECT_EQ(monitor.mounted().byUuid.value(image.uuid), first);

    ASSERT_TRUE(QDir().mkpath(first + "/Clients/Acme"));
    Project project;
    project.rootPath = first + "/Clients/Acme";
    // Fills in the drive from the root path: the UUID and label of the volume holding it, and the
    // rest of the path relative to the mount point, here Clients/Acme.
    project = refreshingDrive(project, monitor.mounted());
    ASSERT_EQ(project.drive, (ProjectDrive {image.uuid, image.label, "Clients/Acme"}));
    // The Links folder was never created, so requireDrive must accept a path that doesn't exist
    // yet as long as its drive is there.
    EXPECT_NO_THROW(requireDrive(first + "/Clients/Acme/Links", project.drive));

    ASSERT_EQ(unmount(first), "");
    ASSERT_TRUE(waitForImage(false)) << "no unmount event";
    EXPECT_TRUE(std::none_of(monitor.volumes().cbegin(), monitor.volumes().cend(),
        [&](const Volume& volume) { return volume.id == image.uuid; }));
    EXPECT_FALSE(monitor.mounted().byUuid.contains(image.uuid));
    // The mount table no longer knows the drive, so the label shown comes from what the project
    // stored.
    EXPECT_EQ(projectLocation(project, monitor.mounted()), ProjectLocation::disconnected(image.label));
    // Caught by hand so that the error's value can be compared, including the drive's label.
    try {
        requireDrive(first + "/Clients/Acme/Links", project.drive);
        ADD_FAILURE() << "no error for an unplugged drive";
    } catch (const FileOpsError& error) {
        EXPECT_EQ(error, FileOpsError::driveDisconnected(image.label));
    }

    // The same drive returns under another folder name. The project still stores the first path,
    // so it can be found only through the UUID and the relative path.
    const QString second = root + "/media/alice/" + image.label + " 1";
    ASSERT_EQ(mount(imagePath, second), "");
    ASSERT_TRUE(waitForImage(true)) << "no mount event";
    EXPECT_EQ(
        projectLocation(project, monitor.mounted()), ProjectLocation::available(second + "/Clients/Acme"));
    EXPECT_EQ(refreshingDrive(project, monitor.mounted()).rootPath, second + "/Clients/Acme");
    EXPECT_NO_THROW(requireDrive(second + "/Clients/Acme/Links", project.drive));
}

INSTANTIATE_TEST_SUITE_P(Images, LoopMountTest,
    testing::Values(Image {"vfat", {"-i", "1234ABCD", "-n", "VARNTEST"}, "1234-ABCD", "VARNTEST"},
        Image {"ext4", {"-q", "-F", "-U", "6f1c2a9e-5b7d-4e3a-9c1f-0d2b8a4e6c11", "-L", "Work Drive"},
            "6f1c2a9e-5b7d-4e3a-9c1f-0d2b8a4e6c11", "Work Drive"}),
    [](const testing::TestParamInfo<Image>& info) { return std::string(info.param.fileSystem); });
