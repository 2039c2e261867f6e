#include "offload/OffloadModel.h"
#include "FeedbackRecorder.h"
#include "LoopDrive.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/AppState.h"
#include "model/FileOperations.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "offload/OffloadEngine.h"
#include "offload/PendingOffloads.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder whose entries the file system won't remove, or that takes removals again: immutable
// for root, whom permissions don't stop, else without write permission.
bool lockFolder(const QString& folder, bool locked)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() != 0)
        return ::chmod(path.constData(), locked ? 0555 : 0755) == 0;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (descriptor >= 0)
        ::close(descriptor);
    return done;
}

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

    // Stores `project` as the home's one project and has a child process offload it onto `drive`,
    // killed where offloadAndDie says.
    static void offloadKilled(const Project& project, const LoopDrive& drive, int killAfter)
    {
        AppState state;
        state.projects = {project};
        state.onboarded = true;
        state.save();

        ASSERT_TRUE(childKilled("killed-offload",
            {{"VARNHOLT_TEST_KILL_AFTER", QString::number(killAfter)},
                {"VARNHOLT_TEST_MEDIA_ROOT", drive.mediaRoot()}, {"VARNHOLT_TEST_DRIVE_ID", drive.id()},
                {"VARNHOLT_TEST_DRIVE_NAME", drive.label()},
                {"VARNHOLT_TEST_DRIVE_MOUNT", drive.mountPoint()}}));
    }
};

// The child of the killed-offload tests: offloads the stored state's one project onto the drive its
// parent names and is killed the moment the item it frees after `VARNHOLT_TEST_KILL_AFTER` others
// is gone, before that is logged; or, with a negative count, once every copy is made and verified,
// before anything is freed.
int offloadAndDie()
{
    LoopDrive::useMediaRoot(qEnvironmentVariable("VARNHOLT_TEST_MEDIA_ROOT"));
    const int killAfter = qEnvironmentVariableIntValue("VARNHOLT_TEST_KILL_AFTER");
    std::atomic_int freed {0};
    if (killAfter < 0) {
        setOffloadEngineHooks({.afterCopying = [] { ::kill(::getpid(), SIGKILL); }});
    } else {
        setOffloadEngineHooks({.afterFreeing = [&](const QString&) {
            if (freed++ == killAfter)
                ::kill(::getpid(), SIGKILL);
        }});
    }
    AppModel app(std::nullopt);
    OffloadModel& offload = OffloadModel::of(app);
    const Volume drive {qEnvironmentVariable("VARNHOLT_TEST_DRIVE_ID"),
        qEnvironmentVariable("VARNHOLT_TEST_DRIVE_NAME"), qEnvironmentVariable("VARNHOLT_TEST_DRIVE_MOUNT"),
        0, 0, true};
    offload.setDestination(drive.url + "/Projects");
    offload.setSelected({app.state().projects.first().id});
    offload.start(drive);
    // Never reached: freeing ends the process.
    return waitUntil([&] { return !offload.isRunning(); }, 60000) ? 3 : 4;
}

const bool childRegistered = registerChildWork("killed-offload", &offloadAndDie);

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

// The engine reports every file it copies and frees; the page hears of it a few times a second,
// not once per file, so a project of many small files keeps the main thread free.
TEST_F(OffloadModelTest, ProgressReachesThePageAFewTimesASecondNotPerFile)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project stills = project("Stills");
    constexpr int files = 600;
    for (int i = 0; i < files; ++i)
        writeFile(stills.rootPath + QString("/Frames/%1.dpx").arg(i), QByteArray(2048, char(i)));
    OffloadModel& offload = start({stills});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({stills.id});
    QSignalSpy changes(&offload, &OffloadModel::progressChanged);
    QElapsedTimer running;
    running.start();
    offload.start(volumeOf(drive));
    waitForRun(offload);
    EXPECT_TRUE(offload.finished().contains(stills.id));
    // One change as the run starts and one or two as it ends, the others at most four a second.
    const qint64 quarters = running.elapsed() / 250 + 1;
    EXPECT_LE(changes.count(), quarters + 4) << running.elapsed() << " ms";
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
        "Stopped. Nothing was removed from this computer, and files already on the drive are skipped next "
        "time.");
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
    back.offloaded
        = OffloadNote {"Drive", "SOME-UUID", "/media/Drive/Projects/Back", QDateTime::currentDateTimeUtc()};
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
        {"inside it", homeFolder() + "/Inside", "P holds Varnholt’s own files"},
        // It holds the sources too, which are named first.
        {"a folder holding it", QFileInfo(homeFolder()).path(), "P is a folder you sort from"},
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
        EXPECT_EQ(awaitTask(app->drives().offloadRefusal(candidate)), c.refusal) << c.name;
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

// A run killed as it frees originals: one between removing an original and logging it, one just
// after the project's last folder went and before the offload was recorded. At the next start
// every item that went is in the moves log, and a project whose originals all went shows on its
// drive; nothing is logged twice.
TEST_F(OffloadModelTest, AnOffloadKilledWhileFreeingIsCompletedAtTheNextStart)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const struct
    {
        const char* name;
        int killAfter; // items freed before the one the run dies on
        bool allGone;
    } cases[] = {
        {"between removing an original and logging it", 0, false},
        {"after the last folder went", 3, true}, // two files, then Renders and the project's folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment home;
        const Project acme = project(QString("Acme-%1").arg(c.killAfter));
        ASSERT_NO_FATAL_FAILURE(offloadKilled(acme, drive, c.killAfter));

        const auto loggedItems = [] {
            QStringList items;
            for (const MoveRecord& record : journalRecords()) {
                for (const MoveStep& step : record.steps)
                    items.append(step.first);
            }
            items.sort();
            return items;
        };
        const auto goneItems = [&] {
            QStringList gone;
            for (const QString& item : {acme.rootPath + "/brief.pdf", acme.rootPath + "/Renders/still.png",
                     acme.rootPath + "/Renders", acme.rootPath}) {
                if (!itemExists(item))
                    gone.append(item);
            }
            gone.sort();
            return gone;
        };
        EXPECT_EQ(goneItems().size(), c.killAfter + 1);
        EXPECT_EQ(loggedItems().size(), c.killAfter) << "the last one went unlogged";

        app = std::make_unique<AppModel>(std::nullopt);
        awaitTask(OffloadModel::of(*app).completeInterruptedOffloads());
        EXPECT_EQ(loggedItems(), goneItems());
        if (c.allGone) {
            ASSERT_TRUE(stored(acme.id).offloaded);
            EXPECT_EQ(stored(acme.id).offloaded->volumeName, drive.label());
            EXPECT_EQ(stored(acme.id).offloaded->path, drive.path("Projects/" + acme.name));
        } else {
            EXPECT_FALSE(stored(acme.id).offloaded);
            EXPECT_EQ(readFile(drive.path("Projects/" + acme.name + "/brief.pdf")),
                "brief of " + acme.name.toUtf8());
        }

        // Started again: nothing left to do, nothing logged twice.
        const int lines = int(journalRecords().size());
        app.reset();
        app = std::make_unique<AppModel>(std::nullopt);
        awaitTask(OffloadModel::of(*app).completeInterruptedOffloads());
        EXPECT_EQ(journalRecords().size(), lines);
        EXPECT_EQ(bool(stored(acme.id).offloaded), c.allGone);
        // A project half offloaded keeps its note until it is finished or undone.
        EXPECT_EQ(pendingOffloads().size(), c.allGone ? 0 : 1);
        app.reset();
    }
}

// An offload run again after a killed one finishes the project on the drive: a copy the killed run
// made and verified is taken as it is, or, for a file that changed since (still being written when
// the run died), replaced by the new version; nothing goes into "_conflicts".
TEST_F(OffloadModelTest, AnOffloadResumedAfterAKillReplacesTheCopiesItMade)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const struct
    {
        const char* name;
        int killAfter;
        bool grows; // the brief changes before the offload is run again
    } cases[] = {
        {"killed once every copy was verified", -1, true},
        {"killed between removing an original and logging it", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment home;
        const Project acme = project(QString("Resumed-%1").arg(c.killAfter + 1));
        ASSERT_NO_FATAL_FAILURE(offloadKilled(acme, drive, c.killAfter));
        const QString copy = drive.path("Projects/" + acme.name);
        const QByteArray brief
            = c.grows ? "brief of " + acme.name.toUtf8() + ", written on" : readFile(copy + "/brief.pdf");
        if (c.grows)
            writeFile(acme.rootPath + "/brief.pdf", brief);

        app = std::make_unique<AppModel>(std::nullopt);
        OffloadModel& offload = OffloadModel::of(*app);
        awaitTask(offload.completeInterruptedOffloads());
        offload.setDestination(drive.path("Projects"));
        offload.setSelected({acme.id});
        offload.start(volumeOf(drive));
        waitForRun(offload);
        EXPECT_TRUE(offload.failures().isEmpty()) << offload.failures().value(acme.id).toStdString();
        ASSERT_TRUE(stored(acme.id).offloaded);
        EXPECT_FALSE(QFileInfo::exists(acme.rootPath));
        EXPECT_EQ(QDir(copy).entryList(
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList {"Renders", "brief.pdf"}));
        EXPECT_EQ(readFile(copy + "/brief.pdf"), brief);
        EXPECT_EQ(readFile(copy + "/Renders/still.png"), QByteArray(100 * 1024, 'r'));

        // Started again: every item is in the moves log once.
        app.reset();
        app = std::make_unique<AppModel>(std::nullopt);
        awaitTask(OffloadModel::of(*app).completeInterruptedOffloads());
        QStringList logged;
        for (const MoveRecord& record : journalRecords()) {
            for (const MoveStep& step : record.steps)
                logged.append(step.first);
        }
        EXPECT_EQ(logged.size(), 4);
        EXPECT_EQ(logged.removeDuplicates(), 0) << logged.join(", ").toStdString();
        EXPECT_TRUE(pendingOffloads().isEmpty());
        app.reset();
    }
}

// A run killed as it frees originals leaves a project half offloaded. At the next start the model
// names the project and its drive and offers to finish or to bring the files back; each answer ends
// with every file on this computer or verified on the drive, the project shown where its files are,
// and undo brings back every file the records show on the drive, whichever run sent it there.
TEST_F(OffloadModelTest, AProjectHalfOffloadedByAKilledRunIsFinishedOrBroughtBack)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    enum class Answer { finish, bringBack, offloadAgain };
    const struct
    {
        const char* name;
        Answer answer;
    } cases[] = {
        {"finished, then undone", Answer::finish},
        {"brought back", Answer::bringBack},
        {"offloaded again from the page, then undone", Answer::offloadAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment home;
        const Project acme = project(QString("Half-%1").arg(int(c.answer)));
        writeFile(acme.rootPath + "/Renders/final.png", "final");
        ASSERT_NO_FATAL_FAILURE(offloadKilled(acme, drive, 1));
        const QString copy = drive.path("Projects/" + acme.name);
        const QList<std::pair<QString, QByteArray>> files {{"brief.pdf", "brief of " + acme.name.toUtf8()},
            {"Renders/still.png", QByteArray(100 * 1024, 'r')}, {"Renders/final.png", "final"}};
        const auto hereCount = [&] {
            return std::count_if(files.cbegin(), files.cend(),
                [&](const auto& file) { return QFileInfo::exists(acme.rootPath + "/" + file.first); });
        };
        const auto expectAllHere = [&] {
            for (const auto& [name, contents] : files)
                EXPECT_EQ(readFile(acme.rootPath + "/" + name), contents) << name.toStdString();
            EXPECT_FALSE(stored(acme.id).offloaded);
        };
        ASSERT_EQ(hereCount(), 1) << "two of three originals went before the kill";

        app = std::make_unique<AppModel>(std::nullopt);
        OffloadModel& offload = OffloadModel::of(*app);
        awaitTask(offload.completeInterruptedOffloads());
        ASSERT_EQ(offload.interruptedProject(), stored::uuidText(acme.id));
        EXPECT_EQ(offload.interruptedText(),
            "Varnholt was stopped while it offloaded " + acme.name + " to " + drive.label()
                + ": 2 files are only on " + drive.label() + " now, the rest are still on this computer.");
        EXPECT_FALSE(stored(acme.id).offloaded);

        switch (c.answer) {
        case Answer::finish:
            offload.finishInterrupted(acme.id);
            break;
        case Answer::offloadAgain:
            offload.setDestination(drive.path("Projects"));
            offload.setSelected({acme.id});
            offload.start(volumeOf(drive));
            break;
        case Answer::bringBack:
            offload.undoOffload(acme.id);
            waitForUndo(offload);
            break;
        }
        waitForRun(offload);
        EXPECT_TRUE(offload.failures().isEmpty()) << offload.failures().value(acme.id).toStdString();
        EXPECT_TRUE(offload.interruptedProject().isEmpty());
        if (c.answer == Answer::bringBack) {
            expectAllHere();
        } else {
            ASSERT_TRUE(stored(acme.id).offloaded);
            EXPECT_EQ(stored(acme.id).offloaded->path, copy);
            EXPECT_EQ(hereCount(), 0);
            for (const auto& [name, contents] : files)
                EXPECT_EQ(readFile(copy + "/" + name), contents) << name.toStdString();
            offload.undoOffload(acme.id);
            waitForUndo(offload);
            EXPECT_TRUE(offload.failures().isEmpty()) << offload.failures().value(acme.id).toStdString();
            expectAllHere();
        }

        // Started again: nothing is left to ask about.
        app.reset();
        app = std::make_unique<AppModel>(std::nullopt);
        awaitTask(OffloadModel::of(*app).completeInterruptedOffloads());
        EXPECT_TRUE(OffloadModel::of(*app).interruptedProject().isEmpty());
        EXPECT_TRUE(pendingOffloads().isEmpty());
        app.reset();
    }
}

// A copy on the drive that is no longer what was verified when its original went keeps the project
// from being shown on the drive, and is named; bringing the files back puts back the rest.
TEST_F(OffloadModelTest, AHalfOffloadedProjectWithAChangedCopyIsNotFinished)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project acme = project("Altered");
    ASSERT_NO_FATAL_FAILURE(offloadKilled(acme, drive, 0));
    const QString copy = drive.path("Projects/Altered");
    const QString gone = QFileInfo::exists(acme.rootPath + "/brief.pdf") ? "Renders/still.png" : "brief.pdf";
    QByteArray altered = readFile(copy + "/" + gone);
    altered[0] = 'X';
    writeFile(copy + "/" + gone, altered);

    app = std::make_unique<AppModel>(std::nullopt);
    OffloadModel& offload = OffloadModel::of(*app);
    awaitTask(offload.completeInterruptedOffloads());
    offload.finishInterrupted(acme.id);
    waitForRun(offload);
    EXPECT_EQ(offload.failures().value(acme.id),
        gone + " is no longer on " + drive.label()
            + " as it was verified, so the offload wasn't finished. Undo Offload puts back the rest.");
    EXPECT_FALSE(stored(acme.id).offloaded);
    EXPECT_EQ(offload.interruptedProject(), stored::uuidText(acme.id));
    EXPECT_TRUE(
        QFileInfo::exists(acme.rootPath + "/" + (gone == "brief.pdf" ? "Renders/still.png" : "brief.pdf")));

    offload.undoOffload(acme.id);
    waitForUndo(offload);
    EXPECT_EQ(offload.failures().value(acme.id),
        gone + " changed on " + drive.label() + " since it was offloaded, so it wasn't put back.");
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath + "/" + gone));
    EXPECT_TRUE(offload.interruptedProject().isEmpty());
}

// Undo puts back every original whose copy is still as verified and names the others: a copy
// deleted from the drive no longer stops it for good.
TEST_F(OffloadModelTest, UndoPutsBackWhatItCanAndNamesWhatItCant)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    Project acme = project("Acme");
    writeFile(acme.rootPath + "/Renders/final.png", "final");
    OffloadModel& offload = start({acme});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({acme.id});
    offload.start(volumeOf(drive));
    waitForRun(offload);
    ASSERT_TRUE(offload.undoRecords().contains(acme.id));
    const QList<MoveStep> steps = offload.undoRecords().value(acme.id).steps;

    // Unplugged: nothing is put back or made, here or where the drive was, and the whole undo
    // can be done once it is back.
    drive.unplug();
    offload.undoOffload(acme.id);
    waitForUndo(offload);
    EXPECT_EQ(offload.failures().value(acme.id), "Drive isn't connected. Plug it in to put back Acme.");
    EXPECT_EQ(offload.undoRecords().value(acme.id).steps, steps);
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath));
    EXPECT_TRUE(QDir(drive.mountPoint()).isEmpty());
    ASSERT_TRUE(drive.plugIn());

    ASSERT_TRUE(QFile::remove(drive.path("Projects/Acme/brief.pdf")));
    writeFile(drive.path("Projects/Acme/Renders/final.png"), "FINAL");
    offload.undoOffload(acme.id);
    waitForUndo(offload);
    EXPECT_EQ(offload.failures().value(acme.id),
        "brief.pdf is no longer on Drive, so it wasn't put back. Renders/final.png changed on Drive since it "
        "was offloaded, so it wasn't put back.");
    EXPECT_EQ(readFile(acme.rootPath + "/Renders/still.png"), QByteArray(100 * 1024, 'r'));
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath + "/brief.pdf"));
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath + "/Renders/final.png"));
    EXPECT_FALSE(offload.undoRecords().contains(acme.id));
    EXPECT_FALSE(stored(acme.id).offloaded);
}

// An original the file system refuses to remove stops the offload with the real cause, named by its
// place in the project; the log ends the offload's lines with the record of what is to recover.
TEST_F(OffloadModelTest, AnOriginalTheFileSystemWontRemoveIsNamedWithItsCause)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project delta = project("Delta");
    OffloadModel& offload = start({delta});
    offload.setDestination(drive.path("Projects"));
    offload.setSelected({delta.id});
    // The second original's folder is locked as its turn comes, so one original has gone.
    int freeing = 0;
    QString refused;
    bool locked = false;
    setOffloadEngineHooks({.beforeFreeing = [&](const QString& original) {
        if (++freeing == 2) {
            refused = original;
            locked = lockFolder(parentFolder(original), true);
        }
    }});
    offload.start(volumeOf(drive));
    waitForRun(offload);
    const auto unlock = qScopeGuard([&] { lockFolder(parentFolder(refused), false); });
    if (!locked)
        GTEST_SKIP() << "this file system can't refuse a removal";

    const QString relative = refused.mid(delta.rootPath.size() + 1);
    const QString failure = offload.failures().value(delta.id);
    EXPECT_TRUE(failure.startsWith("Couldn't remove " + relative + ": ")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(". Remaining originals were kept on this computer."))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains("changed")) << failure.toStdString();
    EXPECT_TRUE(QFileInfo::exists(refused));
    EXPECT_FALSE(stored(delta.id).offloaded);

    ASSERT_TRUE(offload.undoRecords().contains(delta.id));
    const MoveRecord record = offload.undoRecords().value(delta.id);
    EXPECT_EQ(record.summary, "Recover interrupted offload of Delta");
    ASSERT_EQ(record.steps.size(), 1);
    QList<MoveRecord> lines = journalRecords();
    lines.removeIf([&](const MoveRecord& line) { return line.id != record.id; });
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first().steps, record.steps) << "the original that went, as it went";
    EXPECT_EQ(lines.last().summary, "Recover interrupted offload of Delta");
    EXPECT_TRUE(lines.last().steps.isEmpty()) << "each step is in the log once";

    ASSERT_TRUE(lockFolder(parentFolder(refused), false));
    offload.undoOffload(delta.id);
    waitForUndo(offload);
    EXPECT_FALSE(offload.undoRecords().contains(delta.id));
    EXPECT_EQ(readFile(delta.rootPath + "/brief.pdf"), "brief of Delta");
    EXPECT_EQ(readFile(delta.rootPath + "/Renders/still.png"), QByteArray(100 * 1024, 'r'));
}
