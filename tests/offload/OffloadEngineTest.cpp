#include "offload/OffloadEngine.h"
#include "LoopDrive.h"
#include "TestSupport.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "offload/OffloadUndo.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList entriesOf(const QString& folder)
{
    QStringList names;
    for (const QByteArray& name : folderEntryNames(nativePath(folder)))
        names.append(pathFromNative(name));
    names.sort();
    return names;
}

// Every item below a folder, relative, sorted.
QStringList treeOf(const QString& folder)
{
    QStringList items;
    for (const QString& name : entriesOf(folder)) {
        items.append(name);
        const auto info = itemAttributes(folder + "/" + name);
        if (info && S_ISDIR(info->st_mode)) {
            for (const QString& inner : treeOf(folder + "/" + name))
                items.append(name + "/" + inner);
        }
    }
    items.sort();
    return items;
}

template<typename Error> std::optional<Error> thrownBy(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

class OffloadEngineTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    LoopDrive drive;
    QTemporaryDir computer;
    QList<OffloadProgress> reports;
    QList<MoveStep> recorded;
    std::mutex lock;

    void TearDown() override
    {
        setOffloadEngineHooks({});
        setFileOperationHooks({});
    }

    QString local(const QString& relative) const { return computer.path() + "/" + relative; }

    // A small project: nested and empty folders, a hidden file and a link.
    QString makeProject(const QString& name = "Work")
    {
        const QString root = local(name);
        writeFile(root + "/brief.pdf", "brief");
        writeFile(root + "/Assets/logo.png", QByteArray(300 * 1024, 'l'));
        writeFile(root + "/Assets/Deep/.notes", "hidden");
        QDir().mkpath(root + "/Empty");
        makeLink(root + "/latest", "Assets/logo.png");
        return root;
    }

    OffloadRequest request(const QString& project, OriginalsPolicy policy = OriginalsPolicy::remove,
        std::shared_ptr<std::atomic_bool> stop = {})
    {
        return OffloadRequest {
            .projectFolder = project,
            .projectName = lastName(project),
            .destination = {drive.id(), drive.label(), "Projects"},
            .keepSkeleton = false,
            .originals = policy,
            .report =
                [this](const OffloadProgress& progress) {
                    const std::lock_guard guard(lock);
                    reports.append(progress);
                },
            .stop = stop,
            .record = [this](const QList<MoveStep>& steps) { recorded.append(steps); },
        };
    }

    static QString lastName(const QString& path)
    {
        const QString clean = cleanPath(path);
        return clean.mid(clean.lastIndexOf('/') + 1);
    }
};

} // namespace

TEST_F(OffloadEngineTest, MovesAProjectOntoTheDriveVerifiedAndUndoBringsItBack)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = makeProject();
    const QStringList before = treeOf(project);

    const OffloadResult result = awaitTask(offloadProject(request(project)));

    const QString copy = drive.path("Projects/Work");
    EXPECT_EQ(result.destination, copy);
    EXPECT_EQ(result.fileCount, 4);
    EXPECT_EQ(result.bytes, 5 + 300 * 1024 + 6);
    EXPECT_EQ(result.freedBytes, result.bytes);
    EXPECT_EQ(result.conflicts, 0);
    EXPECT_EQ(treeOf(copy), before);
    EXPECT_EQ(readFile(copy + "/Assets/Deep/.notes"), "hidden");
    EXPECT_FALSE(itemExists(project)) << "every original and folder was freed";

    // Files first, then the folders deepest first, the project's own folder last; every step was
    // recorded, in order.
    ASSERT_EQ(result.steps.size(), 4 + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.steps[i].kind, MoveStep::Kind::offloaded);
    EXPECT_EQ(result.steps[4], MoveStep::removedDirectory(project + "/Assets/Deep"));
    EXPECT_EQ(result.steps.last(), MoveStep::removedDirectory(project));
    EXPECT_EQ(recorded, result.steps);

    // Progress only ever moves on, and ends done with everything copied.
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first().phase, OffloadProgress::Phase::preparing);
    EXPECT_EQ(reports.last(), (OffloadProgress {OffloadProgress::Phase::done, result.bytes, result.bytes, {}}));
    for (qsizetype i = 1; i < reports.size(); ++i) {
        EXPECT_GE(int(reports[i].phase), int(reports[i - 1].phase));
        EXPECT_GE(reports[i].copiedBytes, reports[i - 1].copiedBytes);
    }

    awaitTask(undoSteps(result.steps));
    EXPECT_EQ(treeOf(project), before);
    EXPECT_EQ(readFile(project + "/Assets/logo.png"), QByteArray(300 * 1024, 'l'));
    EXPECT_EQ(treeOf(copy), before) << "the copy stays on the drive";
}

TEST_F(OffloadEngineTest, OptionsDecideWhatBecomesOfOriginalsAndFolders)
{
    REQUIRE_LOOP_DRIVE(drive);
    // To the Trash: nothing counts as freed.
    const QString trashed = makeProject("Trashed");
    const OffloadResult toTrash = awaitTask(offloadProject(request(trashed, OriginalsPolicy::trash)));
    EXPECT_EQ(toTrash.freedBytes, 0);
    ASSERT_EQ(toTrash.steps.size(), 4 + 4);
    EXPECT_EQ(toTrash.steps[0].kind, MoveStep::Kind::trashed);
    EXPECT_TRUE(itemExists(toTrash.steps[0].second));

    // Folders kept: only the files go.
    const QString kept = makeProject("Kept");
    OffloadRequest keep = request(kept);
    keep.keepSkeleton = true;
    const OffloadResult skeleton = offloadProjectNow(keep);
    EXPECT_EQ(skeleton.steps.size(), 4);
    EXPECT_EQ(treeOf(kept), (QStringList {"Assets", "Assets/Deep", "Empty"}));
}

// A copy already on the drive is read back from the device and reused; a different item of the same
// name stays untouched and the file goes beside it into the conflicts folder.
TEST_F(OffloadEngineTest, ReusesIdenticalCopiesAndKeepsDifferentOnesApart)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = makeProject();
    const QString same = writeFile(drive.path("Projects/Work/brief.pdf"), "brief");
    const QString other = writeFile(drive.path("Projects/Work/Assets/logo.png"), "someone else's");
    const auto sameInode = itemAttributes(same)->st_ino;

    const OffloadResult result = offloadProjectNow(request(project));

    EXPECT_EQ(itemAttributes(same)->st_ino, sameInode) << "not written again";
    EXPECT_EQ(readFile(other), "someone else's");
    EXPECT_EQ(result.conflicts, 1);
    const QStringList runs = entriesOf(drive.path("Projects/Work/_conflicts"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(readFile(drive.path("Projects/Work/_conflicts/" + runs.first() + "/Assets/logo.png")),
        QByteArray(300 * 1024, 'l'));
    EXPECT_TRUE(result.steps.contains(MoveStep::offloaded(project + "/brief.pdf", same, checkOf(same))));
}

// Each is refused before anything is written to the drive, and every original stays.
TEST_F(OffloadEngineTest, RefusesWhatCantBeOffloadedBeforeWritingAnything)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = makeProject();
    writeFile(drive.path("Elsewhere/Own/file.txt"), "on the drive");
    // Larger than the drive, but sparse on this computer.
    const QString big = local("Big");
    QDir().mkpath(big);
    QFile huge(big + "/huge.bin");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(200) * 1024 * 1024));
    huge.close();

    const struct
    {
        const char* name;
        QString folder;
        QString message;
    } cases[] = {
        {"already on the drive", drive.path("Elsewhere/Own"), "Own is already on Drive"},
        {"no folder name", "/", "has no folder of its own to offload."},
        {"no room", big, "Drive has only "},
    };
    for (const auto& c : cases) {
        OffloadRequest asked = request(c.folder);
        const auto refused = thrownBy<OffloadRefused>([&] { offloadProjectNow(asked); });
        ASSERT_TRUE(refused) << c.name;
        EXPECT_TRUE(refused->message().contains(c.message)) << c.name << ": " << refused->message().toStdString();
        EXPECT_FALSE(itemExists(drive.path("Projects"))) << c.name;
    }
    EXPECT_TRUE(itemExists(big + "/huge.bin"));

    // A folder written with a trailing "/" goes into a folder of its own name, not the drive's folder.
    const OffloadResult slashed = offloadProjectNow(request(project + "/"));
    EXPECT_EQ(slashed.destination, drive.path("Projects/Work"));
    EXPECT_EQ(entriesOf(drive.path("Projects")), QStringList {"Work"});
}

TEST_F(OffloadEngineTest, FatDrivesRefuseWhatTheyCantHoldWithTheList)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = local("Stick");
    writeFile(project + "/fine.txt", "ok");
    writeFile(project + "/what?.txt", "x");
    writeFile(project + "/Trailing./inside.txt", "x");
    makeLink(project + "/shortcut", "fine.txt");
    QFile big(project + "/film.mov");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(5) << 30)); // sparse
    big.close();

    setOffloadEngineHooks({.fileSystem = [](const QString&) { return QStringLiteral("vfat"); }});
    const auto refused = thrownBy<OffloadRefused>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(refused);
    const QString message = refused->message();
    EXPECT_TRUE(message.startsWith("Drive can’t store these items of Stick: ")) << message.toStdString();
    for (const char* listed : {"what?.txt (a name it can’t hold)", "Trailing. (a name it can’t hold)",
             "shortcut (a symbolic link)", "film.mov (larger than 4 GB)"})
        EXPECT_TRUE(message.contains(listed)) << listed;
    EXPECT_FALSE(message.contains("fine.txt"));
    EXPECT_FALSE(itemExists(drive.path("Projects")));

    // exFAT holds large files.
    EXPECT_FALSE(fatProblem("film.mov", *itemAttributes(project + "/film.mov"), "exfat"));
}

// A FAT image on a loop device of its own, not mounted: a device that holds a FAT file system.
class FatDevice
{
public:
    FatDevice()
    {
        QFile image(m_dir.path() + "/fat.img");
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(16) << 20))
            return;
        image.close();
        if (!DriveImage::run("mkfs.vfat", {"-n", "STICK", image.fileName()}))
            return;
        QProcess attach;
        attach.start("losetup", {"--find", "--show", image.fileName()});
        if (attach.waitForFinished(waitBudget(30'000)) && attach.exitCode() == 0)
            m_device = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
    }
    ~FatDevice()
    {
        if (!m_device.isEmpty())
            DriveImage::run("losetup", {"-d", m_device});
    }
    const QString& device() const { return m_device; }

private:
    QTemporaryDir m_dir;
    QString m_device;
};

// Mounted through a user-space driver, a FAT or exFAT drive is "fuseblk" to the kernel: it is known
// by what its device holds. The files here live on the loop-mounted image as always; the mount
// table the program reads says that mount is "fuseblk" from a device that holds FAT.
TEST_F(OffloadEngineTest, AUserSpaceMountIsKnownByWhatItsDeviceHolds)
{
    REQUIRE_LOOP_DRIVE(drive);
    const FatDevice fat;
    if (fat.device().isEmpty())
        GTEST_SKIP() << "couldn't attach a FAT image to a loop device";
    Mounts::Places places = Mounts::current()->places();
    places.mountInfo = [inner = places.mountInfo, point = drive.mountPoint(), device = fat.device()] {
        QList<QByteArray> lines = inner().split('\n');
        for (QByteArray& line : lines) {
            if (line.contains(" " + point.toUtf8() + " "))
                line = QString::fromUtf8(line)
                           .replace(QRegularExpression(" - \\S+ \\S+ "), " - fuseblk " + device + " ")
                           .toUtf8();
        }
        return lines.join('\n');
    };
    Mounts::setCurrent(std::make_shared<const Mounts>(places));
    QString id;
    for (const Mount& mount : Mounts::current()->read()) {
        if (mount.mountPoint == drive.mountPoint()) {
            EXPECT_EQ(mount.fileSystem, "fuseblk");
            EXPECT_EQ(mount.contentFileSystem(), "vfat");
            id = mount.uuid.value_or(mount.mountPoint);
        }
    }
    ASSERT_FALSE(id.isEmpty());

    const QString project = local("Stick");
    writeFile(project + "/fine.txt", "ok");
    makeLink(project + "/shortcut", "fine.txt");
    writeFile(project + "/" + pathFromNative("Caf\xe9") + "/menu.txt", "x");
    writeFile(project + "/" + pathFromNative("r\xe9sum\xe9.txt"), "x");
    OffloadRequest stick = request(project);
    stick.destination.volumeID = id;
    const auto refused = thrownBy<OffloadRefused>([&] { offloadProjectNow(stick); });
    ASSERT_TRUE(refused);
    const QString message = refused->message();
    for (const QString& listed :
        {QString("shortcut (a symbolic link)"), QString("Caf\uFFFD (a name it can’t hold)"),
            QString("r\uFFFDsum\uFFFD.txt (a name it can’t hold)")})
        EXPECT_TRUE(message.contains(listed)) << message.toStdString();
    EXPECT_FALSE(message.contains("fine.txt"));
    EXPECT_FALSE(message.contains("menu.txt"));
    EXPECT_FALSE(itemExists(drive.path("Projects")));
    removeItem(project); // names Qt can't remove
}

// The drive pulled out at chosen moments: nothing is ever written under its empty mount point, and
// no original goes without its copy.
TEST_F(OffloadEngineTest, ADriveThatGoesAwayNeverCostsAnOriginal)
{
    REQUIRE_LOOP_DRIVE(drive);
    // Gone before the start: the empty mount point stays empty.
    const QString project = makeProject();
    const QStringList before = treeOf(project);
    drive.unplug();
    auto refused = thrownBy<OffloadRefused>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Drive isn't connected. Plug it in to offload this project.");
    EXPECT_EQ(entriesOf(drive.mountPoint()), QStringList {});

    // Gone while a file is copied: the drive and the file are named, not what the system made of
    // the vanished folder.
    ASSERT_TRUE(drive.plugIn());
    const QString shoot = local("Shoot");
    writeFile(shoot + "/Day 1/s24.jpg", QByteArray(64 * 1024, 's'));
    setFileOperationHooks({.beforeVerifying = [&](const QString&) { drive.unplug(); }});
    const auto lost = thrownBy<FileOpsError>([&] { offloadProjectNow(request(shoot)); });
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->message(), "Drive was disconnected while copying s24.jpg.");
    EXPECT_EQ(treeOf(shoot), (QStringList {"Day 1", "Day 1/s24.jpg"}));
    EXPECT_EQ(entriesOf(drive.mountPoint()), QStringList {});
    setFileOperationHooks({});

    // Gone once everything is copied: nothing freed.
    ASSERT_TRUE(drive.plugIn());
    setOffloadEngineHooks({.afterCopying = [&] { drive.unplug(); }});
    refused = thrownBy<OffloadRefused>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(treeOf(project), before);
    EXPECT_EQ(entriesOf(drive.mountPoint()), QStringList {});

    // Gone while originals are freed: the ones freed are recorded, the rest stay.
    ASSERT_TRUE(drive.plugIn());
    int freeing = 0;
    setOffloadEngineHooks({.beforeFreeing = [&](const QString&) {
        if (++freeing == 2)
            drive.unplug();
    }});
    const auto partway = thrownBy<FileOperationFailure>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(partway);
    EXPECT_EQ(partway->message(), "Drive isn't connected. Plug it in to offload this project.");
    ASSERT_EQ(partway->remainingSteps().size(), 1);
    EXPECT_EQ(treeOf(project).size(), before.size() - 1);
    setOffloadEngineHooks({});
    ASSERT_TRUE(drive.plugIn());
    awaitTask(undoSteps(partway->remainingSteps()));
    EXPECT_EQ(treeOf(project), before);
}

// Stopped in the middle of one large file: the partial copy goes, every original stays, and the
// next run skips what was copied before.
TEST_F(OffloadEngineTest, StopsInsideAFileAndTheNextRunSkipsWhatWasCopied)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = local("Film");
    writeFile(project + "/a-small.txt", "small");
    writeFile(project + "/big.bin", QByteArray(24 * 1024 * 1024, 'b'));
    const auto stop = std::make_shared<std::atomic_bool>(false);
    OffloadRequest stopping = request(project, OriginalsPolicy::remove, stop);
    stopping.report = [&](const OffloadProgress& progress) {
        if (progress.currentFile == "big.bin")
            stop->store(true);
    };
    // One file at a time decides the order: the small one first.
    QStringList partials;
    setFileOperationHooks({.beforeVerifying = [&](const QString& partial) { partials.append(partial); }});
    EXPECT_TRUE(thrownBy<OffloadStopped>([&] { offloadProjectNow(stopping); }));
    EXPECT_EQ(readFile(project + "/big.bin").size(), 24 * 1024 * 1024);
    EXPECT_FALSE(itemExists(drive.path("Projects/Film/big.bin")));
    for (const QString& name : entriesOf(drive.path("Projects/Film")))
        EXPECT_FALSE(name.endsWith(".varnholt-partial")) << name.toStdString();

    const bool smallCopied = itemExists(drive.path("Projects/Film/a-small.txt"));
    const auto inode = smallCopied ? itemAttributes(drive.path("Projects/Film/a-small.txt"))->st_ino : 0;
    const OffloadResult result = offloadProjectNow(request(project));
    EXPECT_EQ(result.fileCount, 2);
    if (smallCopied) {
        EXPECT_EQ(itemAttributes(drive.path("Projects/Film/a-small.txt"))->st_ino, inode);
    }
    EXPECT_FALSE(itemExists(project));
}

// Small files are copied in batches that share one sync of the drive, and each copy is still read
// back and compared before its name is given: one that doesn't match stops the run with nothing
// freed and no partial copy left behind, and the next run keeps the copies that did verify and
// frees every original, each step recorded once, in order.
TEST_F(OffloadEngineTest, BatchesOfSmallFilesAreEachVerifiedBeforeAnyOriginalGoes)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = local("Stills");
    const auto contents = [](int i) { return QByteArray(1024 + i * 97, char('a' + i % 26)); };
    constexpr int files = 150;
    for (int i = 0; i < files; ++i)
        writeFile(project + QString("/%1/still-%2.jpg").arg(i % 3).arg(i), contents(i));
    const QStringList before = treeOf(project);
    const QString copy = drive.path("Projects/Stills");

    setFileOperationHooks({.beforeVerifying = [&](const QString& partial) {
        if (QFileInfo(partial).size() == contents(77).size())
            writeFile(partial, QByteArray(contents(77).size(), '!'));
    }});
    const auto failed = thrownBy<FileOpsError>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), FileOpsError::Kind::verificationFailed);
    EXPECT_EQ(treeOf(project), before);
    EXPECT_TRUE(recorded.isEmpty());
    for (const QString& item : treeOf(copy))
        EXPECT_FALSE(item.endsWith(".varnholt-partial")) << item.toStdString();
    EXPECT_FALSE(itemExists(copy + "/2/still-77.jpg"));

    setFileOperationHooks({});
    const OffloadResult result = offloadProjectNow(request(project));
    EXPECT_FALSE(itemExists(project));
    EXPECT_EQ(result.fileCount, files);
    EXPECT_EQ(treeOf(copy), before);
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(readFile(copy + QString("/%1/still-%2.jpg").arg(i % 3).arg(i)), contents(i)) << i;
    EXPECT_EQ(recorded, result.steps);
}

// A change to the project after its files were copied stops the run before anything is freed.
TEST_F(OffloadEngineTest, AProjectChangedDuringTheCopyKeepsEveryOriginal)
{
    REQUIRE_LOOP_DRIVE(drive);
    const struct
    {
        const char* name;
        std::function<void(const QString&)> change;
        QString named;
    } cases[] = {
        {"a file changed in place", [](const QString& p) { writeFile(p + "/brief.pdf", "edited"); }, "brief.pdf"},
        {"a file added", [](const QString& p) { writeFile(p + "/Assets/new.txt", "new"); }, "Work"},
    };
    for (const auto& c : cases) {
        const QString project = makeProject();
        setOffloadEngineHooks({.afterCopying = [&] { c.change(project); }});
        const auto changed = thrownBy<FileOpsError>([&] { offloadProjectNow(request(project)); });
        ASSERT_TRUE(changed) << c.name;
        EXPECT_EQ(changed->kind(), FileOpsError::Kind::sourceChanged) << c.name;
        EXPECT_TRUE(changed->message().startsWith(c.named + " changed during offload")) << c.name;
        EXPECT_TRUE(itemExists(project + "/Assets/logo.png")) << c.name;
        setOffloadEngineHooks({});
        QDir(project).removeRecursively();
        QDir(drive.path("Projects")).removeRecursively();
    }
}

TEST(OffloadPaths, DeeperPathsHaveMoreComponents)
{
    EXPECT_TRUE(isDeeperPath("a/b", "a"));
    EXPECT_TRUE(isDeeperPath("a//b/", "c"));
    EXPECT_FALSE(isDeeperPath("bc", "b"));
    EXPECT_FALSE(isDeeperPath("a", "a/b"));
}

// Links arrive as links holding the same text, whatever they lead to (or nothing), are never
// followed, and come back as links.
TEST_F(OffloadEngineTest, SymbolicLinksArriveAsLinksAndComeBack)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString outside = writeFile(local("Elsewhere/kept.txt"), "not part of the project");
    const QList<std::pair<QString, QByteArray>> links {
        {"latest", "Assets/logo.png"},
        {"Assets/up", ".."},
        {"outside", nativePath(outside)},
        {"outside-folder", nativePath(local("Elsewhere"))},
        {"dangling", "nothing/here"},
    };
    for (const OriginalsPolicy policy : allOriginalsPolicies) {
        const QString project = makeProject("Links-" + originalsPolicyName(policy));
        for (const auto& [name, text] : links) {
            if (name != "latest")
                makeLink(project + "/" + name, text);
        }
        const QStringList before = treeOf(project);

        const OffloadResult result = offloadProjectNow(request(project, policy));

        EXPECT_EQ(treeOf(result.destination), before);
        for (const auto& [name, text] : links) {
            const auto copy = itemAttributes(result.destination + "/" + name);
            ASSERT_TRUE(copy && S_ISLNK(copy->st_mode)) << name.toStdString();
            EXPECT_EQ(linkTextOf(result.destination + "/" + name), text) << name.toStdString();
            const auto freed = std::find_if(result.steps.cbegin(), result.steps.cend(),
                [&, &name = name](const MoveStep& step) { return step.first == project + "/" + name; });
            ASSERT_NE(freed, result.steps.cend()) << name.toStdString();
            EXPECT_EQ(freed->kind, policy == OriginalsPolicy::remove ? MoveStep::Kind::offloaded : MoveStep::Kind::trashed);
        }
        EXPECT_FALSE(itemExists(project));
        EXPECT_EQ(readFile(outside), "not part of the project");
        EXPECT_EQ(entriesOf(local("Elsewhere")), QStringList {"kept.txt"}) << "the link's target stays";

        awaitTask(undoSteps(result.steps));
        EXPECT_EQ(treeOf(project), before);
        for (const auto& [name, text] : links) {
            const auto back = itemAttributes(project + "/" + name);
            ASSERT_TRUE(back && S_ISLNK(back->st_mode)) << name.toStdString();
            EXPECT_EQ(linkTextOf(project + "/" + name), text) << name.toStdString();
        }
    }
}

// A file with several names inside the project is one file on the drive, counted once, and
// comes back as one file; a drive that can't link (FAT) gets a copy per name, each counted.
TEST_F(OffloadEngineTest, HardLinkedNamesStayOneFile)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QByteArray contents(64 * 1024, 's');
    const auto makeLinked = [&](const QString& name) {
        const QString project = local(name);
        const QString first = writeFile(project + "/first.bin", contents);
        writeFile(project + "/plain.txt", "plain");
        QDir().mkpath(project + "/Inner");
        for (const char* other : {"/second.bin", "/Inner/third.bin"})
            EXPECT_EQ(::link(nativePath(first).constData(), nativePath(project + other).constData()), 0);
        return project;
    };
    const auto inode = [](const QString& path) { return itemAttributes(path).value().st_ino; };

    for (const OriginalsPolicy policy : allOriginalsPolicies) {
        const QString project = makeLinked("Linked-" + originalsPolicyName(policy));
        const OffloadResult result = offloadProjectNow(request(project, policy));
        EXPECT_EQ(result.fileCount, 4);
        EXPECT_EQ(result.bytes, contents.size() + 5);
        EXPECT_EQ(result.freedBytes, policy == OriginalsPolicy::remove ? result.bytes : 0);
        EXPECT_FALSE(itemExists(project));
        const QString copy = result.destination;
        EXPECT_EQ(readFile(copy + "/Inner/third.bin"), contents);
        EXPECT_EQ(inode(copy + "/second.bin"), inode(copy + "/first.bin"));
        EXPECT_EQ(inode(copy + "/Inner/third.bin"), inode(copy + "/first.bin"));
        EXPECT_EQ(itemAttributes(copy + "/first.bin")->st_nlink, 3u);
        EXPECT_EQ(recorded.size(), result.steps.size()) << "every name freed is recorded";
        recorded.clear();

        awaitTask(undoSteps(result.steps));
        EXPECT_EQ(readFile(project + "/second.bin"), contents);
        EXPECT_EQ(inode(project + "/second.bin"), inode(project + "/first.bin"));
        EXPECT_EQ(inode(project + "/Inner/third.bin"), inode(project + "/first.bin"));
        EXPECT_NE(inode(project + "/first.bin"), inode(copy + "/first.bin"));
    }

    // Stopped after the first name was copied: the next run links the others to that copy.
    {
        const QString project = makeLinked("Stopped");
        const auto stop = std::make_shared<std::atomic_bool>(false);
        OffloadRequest stopping = request(project, OriginalsPolicy::remove, stop);
        stopping.report = [&](const OffloadProgress& progress) {
            if (progress.currentFile == "second.bin")
                stop->store(true);
        };
        EXPECT_TRUE(thrownBy<OffloadStopped>([&] { offloadProjectNow(stopping); }));
        EXPECT_TRUE(itemExists(project + "/second.bin"));
        const OffloadResult again = offloadProjectNow(request(project));
        EXPECT_EQ(again.conflicts, 0);
        EXPECT_EQ(inode(again.destination + "/Inner/third.bin"), inode(again.destination + "/first.bin"));
        EXPECT_FALSE(itemExists(project));
    }

    // Separate files here never come back as one: a copy on the drive that has other names there is
    // taken only for a file with several names here, and for no two different ones.
    {
        const auto linkOnDrive = [&](const QString& first, const QString& second) {
            writeFile(drive.path(first), "same");
            ASSERT_EQ(::link(nativePath(drive.path(first)).constData(), nativePath(drive.path(second)).constData()), 0);
        };
        const QString single = local("Single");
        writeFile(single + "/one.txt", "same");
        linkOnDrive("Projects/Single/one.txt", "elsewhere.txt");
        const OffloadResult separate = offloadProjectNow(request(single));
        EXPECT_EQ(separate.conflicts, 1);
        recorded.clear();
        awaitTask(undoSteps(separate.steps));
        EXPECT_EQ(readFile(single + "/one.txt"), "same");

        const QString two = local("Two");
        for (const char* name : {"a", "b"}) {
            const QString first = writeFile(two + "/" + name, "same");
            ASSERT_EQ(::link(nativePath(first).constData(), nativePath(first + "2").constData()), 0);
        }
        linkOnDrive("Projects/Two/a", "Projects/Two/b");
        const auto refused = thrownBy<FileOpsError>([&] { offloadProjectNow(request(two)); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind(), FileOpsError::Kind::verificationFailed);
        EXPECT_TRUE(itemExists(two + "/b2"));
    }

    // A drive that can't link: separate copies, each name counted.
    setOffloadEngineHooks({.fileSystem = [](const QString&) { return QStringLiteral("exfat"); }});
    const QString project = makeLinked("OnFat");
    const OffloadResult separate = offloadProjectNow(request(project));
    EXPECT_EQ(separate.bytes, 3 * contents.size() + 5);
    EXPECT_EQ(readFile(separate.destination + "/second.bin"), contents);
    EXPECT_NE(inode(separate.destination + "/second.bin"), inode(separate.destination + "/first.bin"));
    EXPECT_FALSE(itemExists(project));
}

// A file another program still has open for writing would lose whatever it writes after the file
// is freed, though nothing about it has changed yet. It is refused before anything goes; one opened
// or changed while originals go stops the freeing there. Messages name the file within the project.
TEST_F(OffloadEngineTest, AFileStillBeingWrittenIsNeverFreed)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = makeProject();
    const QStringList before = treeOf(project);
    const int writer
        = ::open(nativePath(project + "/Assets/logo.png").constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto refused = thrownBy<OpenForWriting>([&] { offloadProjectNow(request(project)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(),
        "Assets/logo.png is still open for writing in another program. Remaining originals were kept on this "
        "computer.");
    EXPECT_EQ(treeOf(project), before);
    EXPECT_TRUE(recorded.isEmpty());
    ASSERT_EQ(::write(writer, "more", 4), 4);
    ::close(writer);
    EXPECT_EQ(readFile(project + "/Assets/logo.png"), QByteArray(300 * 1024, 'l') + "more");

    // Looked at again before each original while these run.
    setOffloadEngineHooks({.writersTrusted = std::chrono::milliseconds(0)});
    int held = -1;
    const struct
    {
        const char* name;
        std::function<void(const QString& file)> meanwhile;
        const char* message;
    } cases[] = {
        {"opened for writing",
            [&](const QString& file) { held = ::open(nativePath(file).constData(), O_RDWR | O_CLOEXEC); },
            " is still open for writing in another program. Remaining originals were kept on this computer."},
        {"grown", [](const QString& file) { writeFile(file, readFile(file) + "!"); },
            " changed during offload. Remaining originals were kept on this computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = makeProject(QString("Busy-") + c.name);
        // While the first original goes, another file of the project is opened or changed.
        QString touched;
        setOffloadEngineHooks({.beforeFreeing =
                                   [&](const QString& original) {
                                       if (!touched.isEmpty())
                                           return;
                                       for (const char* name : {"brief.pdf", "Assets/Deep/.notes"}) {
                                           if (touched.isEmpty() && original != work + "/" + name)
                                               touched = name;
                                       }
                                       c.meanwhile(work + "/" + touched);
                                   },
            .writersTrusted = std::chrono::milliseconds(0)});
        const auto partway = thrownBy<FileOperationFailure>([&] { offloadProjectNow(request(work)); });
        ASSERT_TRUE(partway);
        EXPECT_EQ(partway->message(), touched + c.message);
        EXPECT_FALSE(partway->remainingSteps().isEmpty());
        EXPECT_TRUE(itemExists(work + "/" + touched));
        if (held >= 0)
            ::close(held);
        held = -1;
    }
}

// The copies an undo would put back are compared with what was verified when their originals went:
// one changed on the drive, turned into a folder or pointed elsewhere stays out, one deleted there
// is named, and the rest come back.
TEST_F(OffloadEngineTest, UndoPutsBackOnlyCopiesStillAsVerified)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = local("Work");
    const QStringList files {"same.txt", "edited.txt", "grown.txt", "Deep/gone.txt", "folder.txt"};
    for (const QString& name : files)
        writeFile(project + "/" + name, name.toUtf8());
    makeLink(project + "/link", "same.txt");
    const OffloadResult result = offloadProjectNow(request(project));
    const QString copy = result.destination;
    const QList<OffloadDestination> drives {{drive.id(), drive.label(), "Projects"}};

    // Only while the drive is there: an empty mount point would make every copy look deleted.
    drive.unplug();
    const auto away = thrownBy<FileOperationFailure>([&] { undoOffloadSteps(result.steps, drives, {}); });
    ASSERT_TRUE(away);
    EXPECT_TRUE(away->message().startsWith("Drive isn't connected. Plug it in to put back "))
        << away->message().toStdString();
    EXPECT_EQ(away->remainingSteps(), result.steps);
    EXPECT_FALSE(itemExists(project));
    ASSERT_TRUE(drive.plugIn());

    writeFile(copy + "/edited.txt", "EDITED.txt"); // the same size
    writeFile(copy + "/grown.txt", "grown.txt, and more");
    ASSERT_TRUE(QFile::remove(copy + "/Deep/gone.txt"));
    ASSERT_TRUE(QFile::remove(copy + "/folder.txt"));
    QDir().mkpath(copy + "/folder.txt");
    ASSERT_TRUE(QFile::remove(copy + "/link"));
    makeLink(copy + "/link", "/etc/passwd");

    QStringList undone;
    const UndoLeftovers leftovers = undoOffloadSteps(
        result.steps, drives, [&](const MoveStep& step, bool) { undone.append(step.first); });

    const auto originals = [](const QList<MoveStep>& steps) {
        QStringList paths;
        for (const MoveStep& step : steps)
            paths.append(step.first);
        paths.sort();
        return paths;
    };
    EXPECT_EQ(originals(leftovers.missing), QStringList {project + "/Deep/gone.txt"});
    EXPECT_EQ(originals(leftovers.changed),
        (QStringList {
            project + "/edited.txt", project + "/folder.txt", project + "/grown.txt", project + "/link"}));
    for (const MoveStep& step : leftovers.missing + leftovers.changed) {
        EXPECT_FALSE(itemExists(step.first)) << step.first.toStdString();
        EXPECT_FALSE(undone.contains(step.first)) << step.first.toStdString();
    }
    EXPECT_EQ(readFile(project + "/same.txt"), "same.txt");
    EXPECT_EQ(treeOf(project), (QStringList {"Deep", "same.txt"})) << "no partial copy left behind";
    EXPECT_EQ(readFile(copy + "/edited.txt"), "EDITED.txt") << "the drive's copies stay as they are";

    // A step recorded before copies were checked puts back what is there, as it always did.
    const MoveStep older = MoveStep::offloaded(project + "/edited.txt", copy + "/edited.txt");
    EXPECT_TRUE(undoOffloadSteps({older}, drives, {}).isEmpty());
    EXPECT_EQ(readFile(project + "/edited.txt"), "EDITED.txt");
}

// A copy an offload made and verified earlier is replaced by the new version, not kept beside it:
// the new copy is verified under a partial name first, so a failure leaves the older copy as it
// was. An older copy changed on the drive since, or an item no offload made, is never replaced.
TEST_F(OffloadEngineTest, OffloadingAgainReplacesItsOwnOlderCopies)
{
    REQUIRE_LOOP_DRIVE(drive);
    const QString project = makeProject();
    writeFile(project + "/Assets/kept.txt", "kept");
    const QString copy = drive.path("Projects/Work");
    awaitTask(undoSteps(offloadProjectNow(request(project)).steps));
    const auto inode = [](const QString& path) { return itemAttributes(path).value().st_ino; };
    const auto keptInode = inode(copy + "/Assets/kept.txt");

    // A new copy that doesn't verify changes nothing on the drive.
    writeFile(project + "/brief.pdf", "BRIEF"); // the same size
    setFileOperationHooks({.beforeVerifying = [](const QString& partial) {
        if (readFile(partial) == "BRIEF")
            writeFile(partial, "BR0EF");
    }});
    EXPECT_TRUE(thrownBy<FileOpsError>([&] { offloadProjectNow(request(project)); }));
    EXPECT_EQ(readFile(copy + "/brief.pdf"), "brief");
    setFileOperationHooks({});

    writeFile(project + "/Assets/logo.png", QByteArray(100 * 1024, 'n')); // smaller
    writeFile(project + "/Assets/kept.txt", "KEPT");
    writeFile(copy + "/Assets/kept.txt", "mine"); // changed on the drive since
    ASSERT_TRUE(QFile::remove(copy + "/Assets/Deep/.notes"));
    writeFile(copy + "/Assets/Deep/.notes", "someone else's"); // made by another program
    writeFile(project + "/Assets/Deep/.notes", "new notes");

    const OffloadResult again = offloadProjectNow(request(project));
    EXPECT_EQ(readFile(copy + "/Assets/logo.png"), QByteArray(100 * 1024, 'n'));
    EXPECT_EQ(readFile(copy + "/brief.pdf"), "BRIEF");
    EXPECT_EQ(readFile(copy + "/Assets/kept.txt"), "mine");
    EXPECT_EQ(inode(copy + "/Assets/kept.txt"), keptInode);
    EXPECT_EQ(readFile(copy + "/Assets/Deep/.notes"), "someone else's");
    EXPECT_EQ(again.conflicts, 2);
    QStringList kept;
    for (const QString& item : treeOf(copy + "/_conflicts")) {
        if (!QFileInfo(copy + "/_conflicts/" + item).isDir())
            kept.append(item.section('/', 1));
    }
    kept.sort();
    EXPECT_EQ(kept, (QStringList {"Assets/Deep/.notes", "Assets/kept.txt"}));
    for (const QString& item : treeOf(copy))
        EXPECT_FALSE(item.endsWith(".varnholt-partial")) << item.toStdString();

    // What comes back is the newer version.
    awaitTask(undoSteps(again.steps));
    EXPECT_EQ(readFile(project + "/brief.pdf"), "BRIEF");

    // Names of one file replaced stay names of one file.
    const QString linked = local("Linked");
    const QString first = writeFile(linked + "/first.bin", "old contents");
    ASSERT_EQ(::link(nativePath(first).constData(), nativePath(linked + "/second.bin").constData()), 0);
    awaitTask(undoSteps(offloadProjectNow(request(linked)).steps));
    writeFile(first, "newer, longer contents");
    const OffloadResult relinked = offloadProjectNow(request(linked));
    EXPECT_EQ(relinked.conflicts, 0);
    EXPECT_EQ(readFile(relinked.destination + "/second.bin"), "newer, longer contents");
    EXPECT_EQ(inode(relinked.destination + "/second.bin"), inode(relinked.destination + "/first.bin"));
}
