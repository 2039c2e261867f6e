#include "FeedbackRecorder.h"
#include "FullDisk.h"
#include "LoopDrive.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "offload/OffloadModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// A moves log that can't take a line (a pipe in its place, or a home disk that is full) stops an
// offload at the first original it frees: that one stays undoable, the project's other originals
// and the next project stay on this computer, and the page says why.
TEST(OffloadJournal, AnOffloadStopsAtTheFirstLineTheLogCannotTake)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    TestEnvironment environment;
    FeedbackRecorder feedback;
    const struct
    {
        const char* name;
        std::function<void()> breakLog;
        int freed; // before the run stops
        const char* told; // in what the person is told
    } cases[] = {
        {"pipe",
            [] {
                QDir().mkpath(homeFolder());
                makeFifo(journalPath());
            },
            1, "moves.jsonl"},
        {"full disk",
            [&] {
                qputenv("VARNHOLT_HOME", (disk.folder() + "/home").toUtf8());
                QDir().mkpath(homeFolder());
                ASSERT_TRUE(disk.fill());
            },
            // The note of what freeing will do, written before the first original goes, can't
            // be written either: nothing is freed.
            0, "No space left"},
    };
    for (const auto& c : cases) {
        QTemporaryDir computer;
        QList<Project> projects;
        for (const char* name : {"Acme", "Beta"}) {
            const QString root = computer.path() + "/" + name;
            for (const char* file : {"a.pdf", "b.pdf", "c.pdf"})
                writeFile(root + "/" + file, QByteArray(name) + file);
            projects.append({QUuid::createUuid(), name, root, 0, {}, true, std::nullopt, std::nullopt});
        }
        AppState state;
        state.sources = {};
        state.projects = projects;
        state.onboarded = true;
        AppModel app(state);
        OffloadModel& offload = OffloadModel::of(app);
        c.breakLog();

        offload.setDestination(drive.path(QStringLiteral("Projects ") + c.name));
        offload.setSelected({projects[0].id, projects[1].id});
        offload.start({drive.id(), drive.label(), drive.mountPoint(), 0, 0, true});
        ASSERT_TRUE(waitUntil([&] { return !offload.isRunning(); })) << c.name;

        const Project& acme = projects[0];
        EXPECT_EQ(QDir(acme.rootPath).entryList(QDir::Files).size(), 3 - c.freed) << c.name;
        const QList<MoveStep> steps = offload.undoRecords().value(acme.id).steps;
        ASSERT_EQ(steps.size(), c.freed) << c.name;
        for (const MoveStep& step : steps) {
            EXPECT_EQ(step.kind, MoveStep::Kind::offloaded) << c.name;
            EXPECT_FALSE(QFileInfo::exists(step.first)) << c.name;
        }
        EXPECT_TRUE(offload.failures().value(acme.id).contains(c.told))
            << offload.failures().value(acme.id).toStdString();
        // A run stopped by its log starts no further project; one whose notes can't be written
        // fails at each project the same way.
        if (c.freed > 0)
            EXPECT_FALSE(offload.failures().contains(projects[1].id)) << c.name;
        EXPECT_TRUE(offload.finished().isEmpty()) << c.name;
        EXPECT_EQ(QDir(projects[1].rootPath).entryList(QDir::Files).size(), 3) << c.name;
    }
}
