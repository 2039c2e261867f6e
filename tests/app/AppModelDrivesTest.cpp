/*
 * Runs an AppModel against a pretend machine whose one USB drive is mounted, unmounted and mounted
 * elsewhere, and checks what the projects on that drive do. The fixture installs the machine
 * before a test builds its model, and a test then changes the mounts and calls refresh on the
 * model's volumes to have the change noticed. Results are read back from the model's state, from
 * its suggestions and from the disk.
 */
#include "MountFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/VolumeMonitor.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

// A USB drive "Work" on a pretend machine; projects live on it.
class AppModelDrivesTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Declared after the environment, so it is built after it and destroyed before it.
    MountFixture machine;

    void SetUp() override
    {
        machine.addDevice({"sdb1", "WORK-UUID", "Work", true, true});
        machine.mount("/dev/sdb1", machine.media("Work"));
        machine.install();
    }

    // Makes the folder for real under the mount point but leaves both trailing optional records
    // empty. A drive record that a test finds on the project was therefore filled in by the model.
    Project onDrive(const QString& name, const QString& relative)
    {
        const QString folder = machine.media("Work") + "/" + relative;
        QDir().mkpath(folder);
        return {QUuid::createUuid(), name, folder, 0, {}, true, std::nullopt, std::nullopt};
    }

    AppState stateWith(QList<Project> projects)
    {
        AppState state;
        state.sources.clear();
        state.projects = std::move(projects);
        state.onboarded = true;
        return state;
    }
};

} // namespace

TEST_F(AppModelDrivesTest, DriveRecordsFollowTheDrive)
{
    AppModel app(stateWith({onDrive("Acme", "Clients/Acme")}));
    const Project& acme = app.state().projects[0];
    ASSERT_TRUE(acme.drive);
    // The path is kept relative to the mount point: the mount folder plus "/Clients/Acme" is
    // recorded as "Clients/Acme", which lets the folder be worked out again from another mount
    // point.
    EXPECT_EQ(*acme.drive, (ProjectDrive {"WORK-UUID", "Work", "Clients/Acme"}));

    // Mounted somewhere else: the project's folder follows the drive.
    machine.unmount(machine.media("Work"));
    // The same device comes back under another folder, so the drive can still be matched by its
    // UUID although the old root path no longer fits.
    machine.mount("/dev/sdb1", machine.media("Work 1"));
    QSignalSpy changes(&app, &AppModel::stateChanged);
    app.volumes().refresh();
    // The records are read again in the background.
    EXPECT_TRUE(waitUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(app.state().projects[0].rootPath, machine.media("Work 1") + "/Clients/Acme");

    // Nothing changed: nothing is assigned.
    app.volumes().refresh();
    // The check below expects no further signal, so the background read has to be over first;
    // otherwise the count would still be 1 merely because nothing had run yet.
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AppModelDrivesTest, ProjectsOnADisconnectedDriveAreNeverSuggestedAndSaveWithoutTouchingTheDisk)
{
    Project acme = onDrive("Acme", "Acme");
    Project home {
        QUuid::createUuid(), "Home", environment.root() + "/Home", 1, {}, true, std::nullopt, std::nullopt};
    AppState state = stateWith({acme, home});
    FileItem earlier;
    earlier.url = "/d/brief.pdf";
    earlier.originDomain = "client.com";
    // Acme learns the domain twice and Home once, so Acme wins while its drive is mounted and Home
    // is the runner-up once it is gone.
    state.hints.learn(earlier, acme.id);
    state.hints.learn(earlier, acme.id);
    state.hints.learn(earlier, home.id);
    AppModel app(state);

    FileItem incoming;
    incoming.url = "/d/new.pdf";
    incoming.originDomain = "client.com";
    ASSERT_TRUE(app.projects().suggestion(incoming));
    EXPECT_EQ(app.projects().suggestion(incoming)->project.id, acme.id);

    machine.unmount(machine.media("Work"));
    app.volumes().refresh();
    ASSERT_TRUE(app.projects().suggestion(incoming));
    EXPECT_EQ(app.projects().suggestion(incoming)->project.id, home.id) << "the reachable project with hints instead";

    Project edited = app.state().projects[0];
    edited.roles = {{QUuid::createUuid(), "l", "Links", {}}};
    // Saving a project with a subfolder normally creates that folder. With the drive out the save
    // must still succeed, make nothing at the old mount path and raise no access problem.
    EXPECT_TRUE(awaitTask(app.projects().saveProject(edited)));
    EXPECT_EQ(app.state().projects[0].roles.size(), 1);
    EXPECT_FALSE(QDir(edited.rootPath + "/Links").exists());
    EXPECT_EQ(app.accessProblem(), std::nullopt);
}

TEST_F(AppModelDrivesTest, SavingRecordsTheDriveOfANewOrMovedProject)
{
    AppModel app(stateWith({}));
    Project acme = onDrive("Acme", "Acme");
    ASSERT_TRUE(awaitTask(app.projects().saveProject(acme)));
    ASSERT_TRUE(app.state().projects[0].drive);
    EXPECT_EQ(app.state().projects[0].drive->path, "Acme");

    // A record given with an unchanged folder is kept as given.
    Project kept = app.state().projects[0];
    kept.drive->name = "Renamed by hand";
    ASSERT_TRUE(awaitTask(app.projects().saveProject(kept)));
    EXPECT_EQ(app.state().projects[0].drive->name, "Renamed by hand");

    Project moved = app.state().projects[0];
    // The folder changes this time, so the record is built anew from the drive: the path becomes
    // "Elsewhere" and the hand-written name gives way to "Work".
    moved.rootPath = machine.media("Work") + "/Elsewhere";
    ASSERT_TRUE(awaitTask(app.projects().saveProject(moved)));
    EXPECT_EQ(app.state().projects[0].drive->path, "Elsewhere");
    EXPECT_EQ(app.state().projects[0].drive->name, "Work");
}
