#include "FeedbackRecorder.h"
#include "MovesLog.h"
#include "TestSupport.h"
#include "WritingProcess.h"
#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOperations.h"
#include "model/MoveIntents.h"
#include "platform/FileSystem.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// A run killed at each moment of a move where the disk has changed and the moves log doesn't say
// so yet: filing within the disk and across to /dev/shm, trashing, putting a duplicate in the Trash
// and undoing. The next start finds the step announced and writes the line it lacks.

namespace {

// The child: starts the program's model on the state its parent wrote, takes the action named by
// VARNHOLT_TEST_MOVE on the front card and dies at the moment named by VARNHOLT_TEST_KILL_AT.
int moveAndDie()
{
    const QByteArray action = qgetenv("VARNHOLT_TEST_MOVE");
    const QByteArray moment = qgetenv("VARNHOLT_TEST_KILL_AT");
    const auto die = [] { ::kill(::getpid(), SIGKILL); };
    FileOperationHooks hooks;
    if (moment == "renaming") {
        hooks.beforeRenaming = [die](const QString&) { die(); };
        hooks.beforeTrashing = [die](const QString&) { die(); };
    }
    if (moment == "removingOriginal")
        hooks.beforeRemovingOriginal = [die](const QString&) { die(); };
    if (moment == "recording")
        hooks.beforeRecording = [die, undoing = action == "undo"](const MoveStep&, bool undone) {
            if (undone == undoing)
                die();
        };

    AppModel app(std::nullopt);
    TriageModel* model = app.sources().triageModel(app.state().sources.first().id);
    if (!model || !waitUntil([&] { return !model->isLoading() && !model->isScanning(); })
        || model->queue().isEmpty())
        return 2;
    if (action == "undo") {
        model->pressDigit(1);
        if (!waitUntil(
                [&] { return model->history().size() == 1 && RunningFileTasks::shared().count() == 0; }))
            return 4;
    }
    setFileOperationHooks(hooks);
    if (action == "trash")
        model->trash();
    else if (action == "undo")
        model->undo();
    else
        model->pressDigit(action == "across" ? 2 : 1);
    // The hook ends the process; the parent kills one that never gets there.
    QEventLoop().exec();
    return 3;
}

const bool childRegistered = registerChildWork("killed-move", &moveAndDie);

dev_t deviceOf(const QString& path)
{
    const auto info = itemAttributes(path);
    return info ? info->st_dev : 0;
}

} // namespace

// Acme (slot 1) lives on the test folder's disk, beside the sorted folder; Beta (slot 2) in
// /dev/shm, another volume.
class InterruptedMoves : public ::testing::Test
{
protected:
    InterruptedMoves()
    {
        Preferences::shared().setValue("batchDownloads", "off");
        QDir().mkpath(source());
        QDir().mkpath(acme.rootPath);
        beta.rootPath = shm.path() + "/Beta";
        QDir().mkpath(beta.rootPath);
    }
    ~InterruptedMoves() override
    {
        EXPECT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
        Preferences::shared().remove("batchDownloads");
    }

    QString source() const { return environment.root() + "/Downloads"; }
    QString report() const { return source() + "/report.pdf"; }

    void writeState()
    {
        AppState state;
        state.projects = {acme, beta};
        state.sources = {{QUuid::createUuid(), "Downloads", source(), "folder"}};
        state.onboarded = true;
        state.save();
    }

    // Runs the child to its death; false (with why) when it ended any other way.
    ::testing::AssertionResult killChild(const char* action, const char* moment)
    {
        QProcess child;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("VARNHOLT_TEST_CHILD", "killed-move");
        variables.insert("VARNHOLT_TEST_MOVE", action);
        variables.insert("VARNHOLT_TEST_KILL_AT", moment);
        child.setProcessEnvironment(variables);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(waitBudget(30000)))
            return ::testing::AssertionFailure() << "the child didn't end";
        if (child.exitStatus() != QProcess::CrashExit)
            return ::testing::AssertionFailure()
                << "the child ended with " << child.exitCode() << ": " << child.readAllStandardError().constData();
        return ::testing::AssertionSuccess();
    }

    // A home of its own for each case, so that nothing of the one before is still being written.
    void freshHome()
    {
        app.reset();
        qputenv("VARNHOLT_HOME", QFile::encodeName(environment.root() + QStringLiteral("/home-%1").arg(++homes)));
    }

    // The next start, which answers what the dead run announced.
    void restart()
    {
        app = std::make_unique<AppModel>(std::nullopt);
    }

    struct KilledMove
    {
        const char* action;
        const char* moment;
        QString target; // where the file is after the next start
    };

    // Kills a run at each moment, starts again and checks the line the next start wrote.
    void killEach(const QList<KilledMove>& cases)
    {
        const QString filed = acme.rootPath + "/report.pdf";
        for (const KilledMove& c : cases) {
            SCOPED_TRACE(std::string(c.action) + " killed before " + c.moment);
            freshHome();
            writeFile(report(), QByteArray(256 * 1024, 'r'));
            if (QString(c.action) == "merge")
                writeFile(filed, QByteArray(256 * 1024, 'r'));
            writeState();

            ASSERT_TRUE(killChild(c.action, c.moment));
            const bool undoing = QString(c.action) == "undo";
            ASSERT_EQ(announcedSteps().size(), undoing ? 2 : 1);
            const MoveStep step = announcedSteps().last();
            const QList<MoveStep> before = recordedSteps();
            // An undo's line names the step it undid, whose own line is there from the filing.
            EXPECT_EQ(before.count(step), undoing ? 1 : 0) << "the move happened and its line didn't";

            restart();
            ASSERT_TRUE(waitUntil([&] { return recordedSteps().size() == before.size() + 1; }));
            EXPECT_EQ(recordedSteps().last().kind, step.kind);
            EXPECT_EQ(recordedSteps().last().first, step.first);
            EXPECT_TRUE(notDoneSteps().isEmpty());
            if (step.kind == MoveStep::Kind::trashed) {
                EXPECT_EQ(readFile(recordedSteps().last().second), QByteArray(256 * 1024, 'r'));
                EXPECT_FALSE(itemExists(report()));
            } else if (undoing) {
                EXPECT_TRUE(recordedLines().last().summary.startsWith("Undo: "));
                EXPECT_EQ(readFile(report()), QByteArray(256 * 1024, 'r'));
                EXPECT_FALSE(itemExists(filed));
            } else {
                EXPECT_EQ(recordedSteps().last(), MoveStep::moved(report(), c.target));
                EXPECT_EQ(readFile(c.target), QByteArray(256 * 1024, 'r'));
                EXPECT_FALSE(itemExists(report())) << "a copy in place lets its original go";
            }
            for (const QString& folder : {acme.rootPath, beta.rootPath}) {
                removeItem(folder, true);
                QDir().mkpath(folder);
            }
        }
    }

    TestEnvironment environment;
    FeedbackRecorder feedback;
    QTemporaryDir shm {"/dev/shm/varnholt-test-XXXXXX"};
    Project acme {QUuid::createUuid(), "Acme", environment.root() + "/Projects/Acme", 0, {}, true, std::nullopt,
        std::nullopt};
    Project beta {QUuid::createUuid(), "Beta", {}, 1, {}, true, std::nullopt, std::nullopt};
    std::unique_ptr<AppModel> app;
    int homes = 0;
};

TEST_F(InterruptedMoves, AMoveKilledBeforeItsLineIsRecordedAtTheNextStart)
{
    const QString filed = acme.rootPath + "/report.pdf";
    killEach({
        {"within", "recording", filed},
        {"trash", "recording", {}},
        {"merge", "recording", {}},
        {"undo", "recording", report()},
    });
}

// The same across volumes, where the copy in place lets its original go at the next start.
TEST_F(InterruptedMoves, AMoveAcrossVolumesKilledBeforeItsLineIsRecordedAtTheNextStart)
{
    if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(source()))
        GTEST_SKIP() << "/dev/shm is not another volume than the test folder's here";
    const QString across = beta.rootPath + "/report.pdf";
    killEach({
        {"across", "removingOriginal", across},
        {"across", "recording", across},
    });
}

// Killed after the announcement and before the move: the step is said not to have happened, and
// the name claimed in the Trash is given up.
TEST_F(InterruptedMoves, AMoveKilledBeforeItHappenedIsRecordedAsNotDone)
{
    for (const char* action : {"within", "trash"}) {
        SCOPED_TRACE(action);
        freshHome();
        writeFile(report(), "report");
        writeState();

        ASSERT_TRUE(killChild(action, "renaming"));
        const QList<MoveStep> announced = announcedSteps();
        ASSERT_EQ(announced.size(), 1);
        restart();
        ASSERT_TRUE(waitUntil([&] { return notDoneSteps() == announced; }));
        EXPECT_TRUE(recordedSteps().isEmpty());
        EXPECT_EQ(readFile(report()), "report");
        if (announced.first().kind == MoveStep::Kind::trashed) {
            EXPECT_FALSE(itemExists(trashInfoPath(announced.first().second)));
        }
    }
}

// Killed after its copy across volumes took its name, while another program still holds the original
// open for writing at the next start: what that program writes next would be lost with it, so the
// original stays and the move is said not to be done.
TEST_F(InterruptedMoves, AnOriginalStillBeingWrittenIsNotRemovedAtTheNextStart)
{
    if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(source()))
        GTEST_SKIP() << "needs /dev/shm on another volume than the test folder";
    freshHome();
    writeFile(report(), QByteArray(256 * 1024, 'r'));
    writeState();
    ASSERT_TRUE(killChild("across", "removingOriginal"));
    const QList<MoveStep> announced = announcedSteps();
    ASSERT_EQ(announced.size(), 1);

    WritingProcess writer(report(), WritingProcess::Pace::quiet);
    ASSERT_TRUE(writer.opened());
    restart();
    ASSERT_TRUE(waitUntil([&] { return notDoneSteps() == announced; }));
    EXPECT_TRUE(recordedSteps().isEmpty());
    EXPECT_EQ(readFile(report()), QByteArray(256 * 1024, 'r'));
}
