#include "MediaDrive.h"
#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/AppState.h"
#include "model/FileOperations.h"
#include "offload/OffloadEngine.h"
#include "offload/OffloadModel.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The real program on a virtual X display offloading a project onto a drive image mounted where
// the desktop mounts drives, and undoing it. It is driven as a screen reader drives it: each
// control pressed by its role and name over the accessibility bus.
namespace {

QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

QByteArray linkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t length = ::readlink(nativePath(path).constData(), text.data(), size_t(text.size()));
    return length < 0 ? QByteArray() : text.left(length);
}

bool isLink(const QString& path)
{
    const auto info = itemAttributes(path);
    return info && S_ISLNK(info->st_mode);
}

ino_t inode(const QString& path)
{
    const auto info = itemAttributes(path);
    return info ? info->st_ino : 0;
}

class OffloadOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
        if (!drive.isReady())
            GTEST_SKIP() << drive.reason();
    }

    void TearDown() override
    {
        if (varnholt.state() != QProcess::NotRunning) {
            varnholt.terminate();
            EXPECT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
        }
    }

    // Starts the program with the accessibility bus to be driven over.
    void start(const AppState& state)
    {
        state.save();
        ASSERT_TRUE(bus.isReady());
        varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
        ASSERT_TRUE(startProgram(varnholt));
    }

    bool press(const QString& role, const QString& name) { return pressControl(varnholt, role, name); }

    MediaDrive drive {"Backup", 96};
    TestEnvironment environment;
    AccessibilityBus bus;
    QProcess varnholt;
};

// The child of the half-offload tests: offloads the stored state's one project into "Projects" on the
// drive named Backup, and is killed once two items are freed, before the second is logged.
int offloadHalfAndDie()
{
    std::atomic_int freed {0};
    setOffloadEngineHooks({.afterFreeing = [&](const QString&) {
        if (++freed == 2)
            ::kill(::getpid(), SIGKILL);
    }});
    AppModel app(std::nullopt);
    OffloadModel& offload = OffloadModel::of(app);
    for (const Volume& drive : app.volumes().volumes()) {
        if (drive.name != "Backup")
            continue;
        offload.setDestination(drive.url + "/Projects");
        offload.setSelected({app.state().projects.first().id});
        offload.start(drive);
        // Never reached: freeing ends the process.
        return waitUntil([&] { return !offload.isRunning(); }, 60000) ? 3 : 4;
    }
    return 5;
}

const bool halfOffloadRegistered = registerChildWork("half-offload", &offloadHalfAndDie);

// A program killed while it freed Acme's originals, and the real program started again: the window
// names the project and the drive, and either answer ends with every file here or verified on the
// drive, and the project shown where its files are.
class HalfOffloadOnX : public OffloadOnX
{
protected:
    const QStringList files {"brief.pdf", "Renders/still.png", "Renders/final.png"};
    QString acme;

    void startHalfOffloaded()
    {
        acme = environment.root() + "/Projects/Acme";
        writeFile(acme + "/brief.pdf", "the brief");
        writeFile(acme + "/Renders/still.png", QByteArray(256 * 1024, 's'));
        writeFile(acme + "/Renders/final.png", "final");
        AppState state;
        state.onboarded = true;
        state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, {}, {}}};
        state.save();

        ASSERT_TRUE(childKilled("half-offload"));
        ASSERT_EQ(hereCount(), 1) << "two of three originals went before the kill";

        ASSERT_NO_FATAL_FAILURE(start(state));
        ASSERT_TRUE(readsWellNow(varnholt,
            {"Offload not finished",
                "Varnholt was stopped while it offloaded Acme to Backup: 2 files are only on Backup now, the "
                "rest are still on this computer."}));
        EXPECT_TRUE(saveScreen("offload-half-asked"));
    }

    int hereCount() const
    {
        return int(std::count_if(files.cbegin(), files.cend(),
            [&](const QString& file) { return QFileInfo::exists(acme + "/" + file); }));
    }

    bool allHere() const
    {
        return readFile(acme + "/brief.pdf") == "the brief"
            && readFile(acme + "/Renders/still.png") == QByteArray(256 * 1024, 's')
            && readFile(acme + "/Renders/final.png") == "final";
    }
};

} // namespace

TEST_F(HalfOffloadOnX, FinishingPutsTheProjectOnItsDriveAndUndoBringsBackEveryFile)
{
    ASSERT_NO_FATAL_FAILURE(startHalfOffloaded());
    ASSERT_TRUE(press("push button", "Finish Offload"));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(acme); }, 2 * eventWait));
    // Shown on its drive, with the undo of both runs.
    ASSERT_TRUE(waitForNames(varnholt, {"Back on this computer", "Undo Offload Acme", "!Finish Offload"}));
    EXPECT_TRUE(saveScreen("offload-half-finished"));
    const QString copy = drive.path("Projects/Acme");
    EXPECT_EQ(readFile(copy + "/brief.pdf"), "the brief");
    EXPECT_EQ(readFile(copy + "/Renders/still.png"), QByteArray(256 * 1024, 's'));
    EXPECT_EQ(readFile(copy + "/Renders/final.png"), "final");

    ASSERT_TRUE(press("push button", "Undo Offload Acme"));
    EXPECT_TRUE(waitUntil([&] { return allHere(); }, 2 * eventWait));
    EXPECT_TRUE(waitForNames(varnholt, {"Acme", "!Back on this computer", "!Undo Offload Acme"}));
}

TEST_F(HalfOffloadOnX, BringingTheFilesBackLeavesTheProjectWholeOnThisComputer)
{
    ASSERT_NO_FATAL_FAILURE(startHalfOffloaded());
    ASSERT_TRUE(press("push button", "Bring Files Back"));
    EXPECT_TRUE(waitUntil([&] { return allHere(); }, 2 * eventWait));
    EXPECT_TRUE(waitForNames(
        varnholt, {"Acme", "!Back on this computer", "!Undo Offload Acme", "!Finish Offload Acme"}));
    EXPECT_TRUE(saveScreen("offload-half-brought-back"));
}

TEST_F(OffloadOnX, OffloadsAProjectOntoADriveAndUndoesIt)
{
    // A project with nested and empty folders, a hidden file, links within and out of it, and a
    // file with two names.
    const QString acme = environment.root() + "/Projects/Acme";
    QByteArray still(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < still.size(); ++i)
        still[i] = char((i * 7919) >> 5);
    const QStringList files {"brief.pdf", "Renders/still.png", "Renders/Old/.notes", "brief copy.pdf"};
    writeFile(acme + "/brief.pdf", "the brief");
    writeFile(acme + "/Renders/still.png", still);
    writeFile(acme + "/Renders/Old/.notes", "hidden");
    ASSERT_EQ(::link(nativePath(acme + "/brief.pdf").constData(), nativePath(acme + "/brief copy.pdf").constData()), 0);
    QDir().mkpath(acme + "/Empty");
    makeLink(acme + "/latest", "Renders/still.png");
    makeLink(acme + "/Renders/home", nativePath(environment.root()));
    QHash<QString, QByteArray> sums;
    for (const QString& file : files)
        sums.insert(file, sha256(acme + "/" + file));

    AppState state;
    state.onboarded = true;
    const QString downloads = environment.root() + "/Downloads";
    QDir().mkpath(downloads);
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, {}, {}}};
    ASSERT_NO_FATAL_FAILURE(start(state));

    ASSERT_TRUE(press("list item", "Offload"));
    ASSERT_TRUE(press("check box", "Acme"));
    // Offload is enabled once Acme's size is known, which the summary gives.
    ASSERT_TRUE(waitForNames(varnholt, {"~ MB → Backup"}));
    EXPECT_TRUE(saveScreen("offload-e2e-selected"));
    ASSERT_TRUE(press("push button", "Offload"));
    const QString copy = drive.path("Projects/Acme");

    const bool gone = waitUntil([&] { return !QFileInfo::exists(acme); }, 2 * eventWait);
    EXPECT_TRUE(waitForNames(varnholt, {"Undo Offload Acme"}));
    EXPECT_TRUE(saveScreen("offload-e2e-done"));
    ASSERT_TRUE(gone) << "the project's folder goes once everything is verified";

    for (const QString& file : files)
        EXPECT_EQ(sha256(copy + "/" + file), sums.value(file)) << file.toStdString();
    EXPECT_EQ(inode(copy + "/brief copy.pdf"), inode(copy + "/brief.pdf")) << "one file with two names";
    EXPECT_TRUE(isLink(copy + "/latest"));
    EXPECT_EQ(linkText(copy + "/latest"), "Renders/still.png");
    EXPECT_TRUE(isLink(copy + "/Renders/home"));
    EXPECT_EQ(linkText(copy + "/Renders/home"), nativePath(environment.root()));
    EXPECT_TRUE(QFileInfo(copy + "/Empty").isDir());
    EXPECT_TRUE(QDir(copy + "/Empty").isEmpty());
    // Each step is a line of the moves log the moment it is done.
    QList<MoveStep> logged;
    for (const MoveRecord& record : journalRecords()) {
        if (record.summary.startsWith("Offloaded Acme"))
            logged += record.steps;
    }
    EXPECT_EQ(logged.size(), files.size() + 2 + 4) << "every file and link, then every folder";
    for (const char* name : {"/Renders/still.png", "/latest"})
        EXPECT_TRUE(logged.contains(MoveStep::offloaded(acme + name, copy + name, checkOf(copy + name))))
            << name;
    EXPECT_EQ(logged.last(), MoveStep::removedDirectory(acme));

    ASSERT_TRUE(press("push button", "Undo Offload Acme"));
    const auto restored = [&] {
        for (const QString& file : files) {
            if (sha256(acme + "/" + file) != sums.value(file))
                return false;
        }
        return inode(acme + "/brief copy.pdf") == inode(acme + "/brief.pdf") && isLink(acme + "/latest")
            && QFileInfo(acme + "/Empty").isDir();
    };
    EXPECT_TRUE(waitUntil(restored, 2 * eventWait));
    EXPECT_TRUE(saveScreen("offload-e2e-restored"));
    for (const QString& file : files)
        EXPECT_EQ(sha256(acme + "/" + file), sums.value(file)) << file.toStdString();
    EXPECT_EQ(inode(acme + "/brief copy.pdf"), inode(acme + "/brief.pdf"));
    EXPECT_EQ(linkText(acme + "/latest"), "Renders/still.png");
    EXPECT_TRUE(QFileInfo(acme + "/Empty").isDir());
    EXPECT_EQ(sha256(copy + "/Renders/still.png"), sums.value("Renders/still.png")) << "the copy stays";
}
