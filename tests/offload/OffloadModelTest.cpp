#include "FeedbackRecorder.h"
#include "LoopDrive.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/AppState.h"
#include "model/FileOperations.h"
#include "model/VolumeMonitor.h"
#include "offload/OffloadEngine.h"
#include "offload/OffloadModel.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class OffloadModelTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    FeedbackRecorder feedback;
    QTemporaryDir computer;
    std::unique_ptr<AppModel> app;

    ~OffloadModelTest() override { setOffloadEngineHooks({}); }

    Project project(const QString& name, bool pinned = true)
    {
        const QString root = computer.path() + "/" + name;
        writeFile(root + "/brief.pdf", "brief of " + name.toUtf8());
        writeFile(root + "/Renders/still.png", QByteArray(100 * 1024, 'r'));
        return {QUuid::createUuid(), name, root, 0, {}, pinned, std::nullopt, std::nullopt};
    }

    OffloadModel& start(const QList<Project>& projects, const QList<Source>& sources = {})
    {
        AppState state;
        state.sources = sources;
        state.projects = projects;
        state.onboarded = true;
        app = std::make_unique<AppModel>(state);
        return OffloadModel::of(*app);
    }

    const Project& stored(const QUuid& id) const
    {
        for (const Project& each : app->state().projects) {
            if (each.id == id)
                return each;
        }
        throw std::runtime_error("no such project");
    }

    static Volume volumeOf(const LoopDrive& drive)
    {
        return {drive.id(), drive.label(), drive.mountPoint(), 0, 0, true};
    }

    static void waitForRun(OffloadModel& offload)
    {
        ASSERT_TRUE(waitUntil([&] { return !offload.isRunning(); }));
    }
    static void waitForUndo(OffloadModel& offload)
    {
        ASSERT_TRUE(waitUntil([&] { return !offload.restoring(); }));
    }
};

} // namespace

TEST_F(OffloadModelTest, RunsAnOffloadAndItsUndoEndToEnd)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project acme = project("Acme", true);
    const Project beta = project("Beta", false);
    OffloadModel& offload = start({acme, beta});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({acme.id, beta.id});
    offload.setSizes({{acme.id, 1000}, {beta.id, 500}});
    EXPECT_EQ(offload.incomingBytes(), 1500);

    bool blockedWhileFreeing = false;
    setOffloadEngineHooks({.beforeFreeing = [&](const QString& original) {
        if (original.startsWith(acme.rootPath + "/"))
            blockedWhileFreeing = app->drives().isOffloading(acme.id);
    }});
    offload.start(volumeOf(drive));
    EXPECT_TRUE(offload.isRunning());
    waitForRun(offload);

    const qint64 bytes = 13 + 100 * 1024; // each project's files
    EXPECT_TRUE(blockedWhileFreeing) << "nothing is filed into a project while its originals go";
    EXPECT_FALSE(app->drives().isOffloading(acme.id));
    EXPECT_EQ(offload.failures(), (QHash<QUuid, QString> {}));
    EXPECT_EQ(offload.finished(), (QSet<QUuid> {acme.id, beta.id}));
    EXPECT_EQ(offload.freedBytes(), 2 * bytes);
    EXPECT_TRUE(offload.selected().isEmpty());
    EXPECT_EQ(offload.completedRuns(), 1);
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath));
    EXPECT_EQ(readFile(drive.path("Projects/Acme/brief.pdf")), "brief of Acme");
    ASSERT_TRUE(stored(acme.id).offloaded);
    EXPECT_EQ(stored(acme.id).offloaded->path, drive.path("Projects/Acme"));
    EXPECT_EQ(stored(acme.id).offloaded->volumeUUID, drive.id());
    EXPECT_FALSE(stored(acme.id).isPinned);
    // Left the projects on this computer: its bar and size go with it.
    EXPECT_FALSE(offload.progress().contains(acme.id));
    EXPECT_FALSE(offload.sizes().contains(acme.id));
    ASSERT_TRUE(offload.undoRecords().contains(acme.id));
    const MoveRecord record = offload.undoRecords().value(acme.id);
    EXPECT_EQ(record.summary, "Offloaded Acme to " + drive.path("Projects/Acme"));
    EXPECT_EQ(record.steps.size(), 2 + 2);
    // Each step went to the moves log under the record, as it happened.
    int logged = 0;
    for (const MoveRecord& line : journalRecords())
        logged += line.id == record.id ? int(line.steps.size()) : 0;
    EXPECT_EQ(logged, record.steps.size());

    offload.undoOffload(acme.id);
    EXPECT_EQ(offload.restoring(), acme.id);
    waitForUndo(offload);
    EXPECT_EQ(readFile(acme.rootPath + "/Renders/still.png"), QByteArray(100 * 1024, 'r'));
    EXPECT_FALSE(stored(acme.id).offloaded);
    EXPECT_TRUE(stored(acme.id).isPinned) << "pinned again, as before the offload";
    EXPECT_FALSE(offload.undoRecords().contains(acme.id));
    EXPECT_EQ(offload.freedBytes(), 0);
    EXPECT_TRUE(offload.undoRecords().contains(beta.id));
    EXPECT_EQ(journalRecords().last().summary, "Undo: " + record.summary);
}

TEST_F(OffloadModelTest, EachProjectFailsWithItsOwnMessageAndTheRunGoesOn)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    Project away = project("Away");
    away.drive = ProjectDrive {"GONE-UUID", "Gone", "Away"};
    const Project inbox = project("Inbox");
    const Project fine = project("Fine");
    const Source source {QUuid::createUuid(), "Incoming", inbox.rootPath + "/Renders", "folder"};
    OffloadModel& offload = start({away, inbox, fine}, {source});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({away.id, inbox.id, fine.id});
    offload.start(volumeOf(drive));
    waitForRun(offload);

    EXPECT_EQ(offload.failures().value(away.id), "Gone isn't connected. Plug it in to offload this project.");
    EXPECT_EQ(offload.failures().value(inbox.id), "Inbox is a folder you sort from");
    EXPECT_EQ(offload.finished(), QSet<QUuid> {fine.id});
    EXPECT_EQ(offload.selected(), (QSet<QUuid> {away.id, inbox.id}));
    EXPECT_TRUE(QFileInfo::exists(inbox.rootPath + "/brief.pdf"));
}

TEST_F(OffloadModelTest, AStopEndsTheRunWithNothingRemoved)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project first = project("First");
    const Project second = project("Second");
    OffloadModel& offload = start({first, second});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({first.id, second.id});
    setOffloadEngineHooks({.afterCopying = [&] { offload.stop(); }});
    offload.start(volumeOf(drive));
    waitForRun(offload);

    EXPECT_EQ(offload.failures().value(first.id),
        "Stopped. Nothing was removed from this computer, and files already on the drive are skipped next time.");
    EXPECT_FALSE(offload.failures().contains(second.id));
    EXPECT_EQ(offload.selected(), (QSet<QUuid> {first.id, second.id}));
    EXPECT_EQ(offload.completedRuns(), 1);
    EXPECT_FALSE(offload.progress().contains(first.id));
    EXPECT_TRUE(QFileInfo::exists(first.rootPath + "/Renders/still.png"));
    EXPECT_FALSE(QFileInfo::exists(drive.path("Projects/Second")));
}

TEST_F(OffloadModelTest, StartNeedsADestinationAndASelection)
{
    const Project acme = project("Acme");
    OffloadModel& offload = start({acme});
    const Volume drive {"SOME-UUID", "Drive", computer.path() + "/media/Drive", 0, 0, true};
    offload.setSelected({acme.id});
    offload.start(drive);
    EXPECT_EQ(app->accessProblemText(), "Choose the destination folder on the drive to allow access.");
    EXPECT_FALSE(offload.isRunning());

    offload.setDestination(drive.url + "/Projects");
    offload.setSelected({});
    offload.start(drive);
    EXPECT_FALSE(offload.isRunning());
    EXPECT_EQ(offload.completedRuns(), 0);
}

// A project that comes back ("Back on this computer") shows no old bar, message or size.
TEST_F(OffloadModelTest, AProjectEnteringOrLeavingTheCandidatesStartsAfresh)
{
    Project back = project("Back");
    back.offloaded = OffloadNote {"Drive", "SOME-UUID", "/media/Drive/Projects/Back", QDateTime::currentDateTimeUtc()};
    const Project staying = project("Staying");
    OffloadModel& offload = start({back, staying});
    offload.setSizes({{back.id, 10}, {staying.id, 20}});
    app->drives().clearOffloaded(back.id);
    EXPECT_EQ(offload.sizes(), (QHash<QUuid, qint64> {{staying.id, 20}}));
}

TEST_F(OffloadModelTest, FoldersThatMustNeverBeOffloadedAreRefused)
{
    const QString home = QDir::homePath();
    ASSERT_TRUE(home.startsWith(environment.root()));
    const QString sources = home + "/Downloads";
    QDir().mkpath(sources + "/Inside");
    QDir().mkpath(home + "/Clients/Acme");
    const Project acme {QUuid::createUuid(), "Acme", home + "/Clients/Acme", 0, {}, true, {}, {}};
    const struct
    {
        const char* name;
        QString folder;
        std::optional<QString> refusal;
    } cases[] = {
        {"the root", "/", "P is a folder you sort from"},
        {"the home folder", home, "P is a folder you sort from"},
        {"this program's folder", homeFolder(), "P holds Varnholt’s own files"},
        {"a folder holding it", QFileInfo(homeFolder()).path(), "P holds Varnholt’s own files"},
        {"a source", sources, "P is a folder you sort from"},
        {"inside a source", sources + "/Inside", "P is inside Downloads"},
        {"holding another project", home + "/Clients", "P holds other projects"},
        {"an ordinary project", home + "/Clients/Acme", std::nullopt},
    };
    start({acme}, {{QUuid::createUuid(), "Downloads", sources, "folder"}});
    for (const auto& c : cases) {
        Project candidate {QUuid::createUuid(), "P", c.folder, 0, {}, true, {}, {}};
        if (c.folder == acme.rootPath)
            candidate.id = acme.id;
        QDir().mkpath(c.folder);
        EXPECT_EQ(QCoro::waitFor(app->drives().offloadRefusal(candidate)), c.refusal) << c.name;
    }
}

// The folder chosen on a drive is found again when the drive comes back at another mount point.
TEST_F(OffloadModelTest, TheDestinationFollowsItsDriveWhereverItIsMounted)
{
    start({});
    const Volume drive {"SOME-UUID", "Drive", "/media/alice/Drive", 0, 0, true};
    EXPECT_EQ(app->drives().offloadDestination(drive), "/media/alice/Drive/Projects");

    app->drives().setOffloadDestination("/media/alice/Drive/Archive/2024/", drive);
    EXPECT_EQ(app->state().driveDestinations.value("SOME-UUID"), "Archive/2024");
    Volume elsewhere = drive;
    elsewhere.url = "/run/media/alice/Drive1";
    EXPECT_EQ(app->drives().offloadDestination(elsewhere), "/run/media/alice/Drive1/Archive/2024");

    // A folder on another volume is not remembered for this one.
    app->drives().setOffloadDestination("/home/alice/Projects", drive);
    EXPECT_EQ(app->state().driveDestinations.value("SOME-UUID"), "Archive/2024");

    // One remembered as a full path by an earlier version stays as it was.
    AppState state = app->state();
    state.driveDestinations.insert("SOME-UUID", "/media/alice/Drive/Old");
    app->setState(state);
    EXPECT_EQ(app->drives().offloadDestination(drive), "/media/alice/Drive/Old");
}
