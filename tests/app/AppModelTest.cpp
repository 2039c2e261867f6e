/*
 * Drives AppModel from launch to quit: sources, onboarding, project order and slots, hints, saves
 * and damaged or refused state files. A test either hands the model a state, which stays in
 * memory, or saves a state first and opens the model with std::nullopt, so that it loads from the
 * state file and writes back to it. Saves and scans run behind the caller, so tests wait for them
 * before reading the file or a triage model. Files and folders are made under the fixture's test
 * environment.
 */
#include "app/AppModel.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

class AppModelTest : public ::testing::Test
{
protected:
    TestEnvironment environment;

    // Creates the folder as well as naming it, so the sources and projects built from it below
    // point at folders that exist.
    QString folder(const QString& relative)
    {
        const QString path = environment.root() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

    Source source(const QString& relative)
    {
        return {QUuid::createUuid(), lastPathComponent(relative), folder(relative), "folder"};
    }

    // The root is Work/<name> inside the environment, so two projects of the same name would share
    // a folder. Every project starts with colour 0 and no subfolders; tests that need others set
    // them afterwards.
    Project project(const QString& name, bool pinned = true)
    {
        return {QUuid::createUuid(), name, folder("Work/" + name), 0, {}, pinned, std::nullopt, std::nullopt};
    }

    // A state given to the model is used as it is and never saved.
    AppState stateWith(QList<Source> sources, QList<Project> projects = {})
    {
        AppState state;
        state.sources = std::move(sources);
        state.projects = std::move(projects);
        state.onboarded = true;
        return state;
    }

    // The state file once the latest model's saves are written.
    QJsonObject savedState()
    {
        // Saves are written behind the caller, so reading at once could show an older file. With
        // no model alive there is nothing to wait for and the file is read as it stands.
        if (AppModel* app = AppModel::instance())
            app->waitForSaves();
        return QJsonDocument::fromJson(readFile(AppState::filePath())).object();
    }
};

QStringList names(const QList<Project>& projects)
{
    QStringList result;
    for (const Project& project : projects)
        result.append(project.name);
    return result;
}

} // namespace

TEST_F(AppModelTest, FirstLaunchUsesTheDefaultsAndSavesThem)
{
    folder("home/Downloads");
    folder("home/Desktop");
    AppModel app(std::nullopt);

    ASSERT_EQ(app.state().sources.size(), 2);
    EXPECT_EQ(app.state().sources[0].name, "Downloads");
    EXPECT_EQ(app.selection(), SidebarItem::source(app.state().sources[0].id));
    ASSERT_TRUE(app.state().lastSeen);
    EXPECT_EQ(app.state().lastSeen->size(), 2);
    // The flag has three states. Unset without projects, as here, shows the first run; unset with
    // projects is turned into true at launch; a stored false shows the first run even when there
    // are projects.
    EXPECT_EQ(app.state().onboarded, std::nullopt);
    EXPECT_TRUE(app.isOnboarding());
    EXPECT_FALSE(app.sources().triageModel(app.state().sources[0].id)->isStarted())
        << "nothing starts while onboarding";
    EXPECT_TRUE(savedState().contains("lastSeen"));
    EXPECT_EQ(app.updates(), nullptr);
}

TEST_F(AppModelTest, LaunchMarksOnboardedWhenThereAreProjectsAndStampsOnlyMissingSeenDates)
{
    const Source seen = source("Seen");
    const Source fresh = source("Fresh");
    AppState state = stateWith({seen, fresh}, {project("Acme")});
    state.onboarded.reset();
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    // Just one of the two sources has a date, so the launch has one to keep and one to stamp.
    state.lastSeen = QMap<QString, QDateTime> {{stored::uuidText(seen.id), earlier}};
    state.save();

    // Set back by a second, so a stamp that lost its fraction of a second still passes the
    // comparison below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The first scan waits behind a held job until the test has looked, however fast it would be.
    SerialPool pool;
    // The hold has to be in place before the model is built, since the launch itself starts the
    // first source's scan.
    pool.hold();
    AppModel app(std::nullopt);
    EXPECT_EQ(app.state().onboarded, true);
    EXPECT_FALSE(app.isOnboarding());
    EXPECT_EQ(app.sources().lastSeen(seen.id), earlier);
    EXPECT_GE(app.sources().lastSeen(fresh.id), before);
    EXPECT_EQ(savedState()["onboarded"].toBool(), true);
    // Sources start one after another: the next once the first scan of the one before has ended.
    TriageModel* first = app.sources().triageModel(seen.id);
    TriageModel* second = app.sources().triageModel(fresh.id);
    EXPECT_TRUE(first->isStarted());
    EXPECT_FALSE(second->isStarted());
    bool firstDoneBeforeSecond = false;
    QObject::connect(
        second, &TriageModel::isLoadingChanged, [&] { firstDoneBeforeSecond = !first->isLoading(); });
    // Letting the held job go allows the first scan to end, and that in turn starts the second
    // source. Both steps need the event loop, which the wait below keeps running.
    pool.release();
    EXPECT_TRUE(waitUntil([&] { return second->isStarted() && !second->isLoading(); }));
    EXPECT_FALSE(first->isLoading());
    EXPECT_TRUE(firstDoneBeforeSecond);
}

TEST_F(AppModelTest, LaunchThatChangesNothingLeavesTheStateFileAlone)
{
    const Source downloads = source("Downloads");
    AppState state = stateWith({downloads});
    // With the flag set and the only source already stamped, the launch has nothing to fill in and
    // so no reason to save.
    state.lastSeen
        = QMap<QString, QDateTime> {{stored::uuidText(downloads.id), QDateTime::currentDateTimeUtc()}};
    state.save();
    // The file's identity is compared rather than its content: a save puts a new file in place, so
    // even one writing identical bytes would show up as a different item.
    const std::optional<struct stat> before = itemAttributes(AppState::filePath());
    ASSERT_TRUE(before);

    AppModel app(std::nullopt);
    const std::optional<struct stat> after = itemAttributes(AppState::filePath());
    ASSERT_TRUE(after);
    EXPECT_TRUE(isSameItem(*before, *after)) << "saving replaces the file";
}

TEST_F(AppModelTest, OnboardedFalseShowsTheFirstRunEvenWithProjects)
{
    AppState state = stateWith({source("A")}, {project("Acme")});
    state.onboarded = false;
    state.save();
    AppModel app(std::nullopt);
    EXPECT_TRUE(app.isOnboarding());
    // While the first run is shown there is no active triage model, although a source exists.
    EXPECT_EQ(app.sources().activeTriageModel(), nullptr);
}

TEST_F(AppModelTest, AddingAndRemovingSources)
{
    const Source downloads = source("Downloads");
    // This state has no seen dates, so the launch stamps the source and saves. That save must be
    // finished before the file's bytes are taken for comparison, or it could land in between and
    // look like a save by addSource.
    AppState state = stateWith({downloads});
    state.save();
    AppModel app(std::nullopt);
    app.waitForSaves(); // the launch's own save

    // The same path text selects the existing source and saves nothing.
    const QByteArray before = readFile(AppState::filePath());
    app.sources().addSource(downloads.path);
    EXPECT_EQ(app.state().sources.size(), 1);
    EXPECT_EQ(readFile(AppState::filePath()), before);

    // A different form of the path counts as another folder.
    app.sources().addSource(downloads.path + "/");
    EXPECT_EQ(app.state().sources.size(), 2);

    const QString projectsFolder = folder("Inbox Two");
    app.sources().addSource(projectsFolder);
    ASSERT_EQ(app.state().sources.size(), 3);
    // A copy, not a reference: its id is still needed after the source has been removed from the
    // list.
    const Source added = app.state().sources.last();
    EXPECT_EQ(added.name, "Inbox Two");
    EXPECT_EQ(added.symbol, "folder");
    EXPECT_EQ(app.selection(), SidebarItem::source(added.id));
    EXPECT_TRUE(app.sources().triageModel(added.id)->isStarted());
    EXPECT_EQ(savedState()["sources"].toArray().size(), 3);

    // Removing the selected source selects the first remaining one; removing another keeps it.
    app.sources().removeSource(added.id);
    EXPECT_EQ(app.selection(), SidebarItem::source(downloads.id));
    EXPECT_FALSE(app.state().lastSeen->contains(stored::uuidText(added.id)));
    EXPECT_EQ(app.sources().triageModel(added.id), nullptr);
    // Index 1 is now the entry whose path ends in a slash, as the list went from three to two. It
    // isn't selected, so the selection stays on the first source.
    app.sources().removeSource(app.state().sources[1].id);
    EXPECT_EQ(app.selection(), SidebarItem::source(downloads.id));
    app.sources().removeSource(downloads.id);
    // With no source left to fall back on, the selection becomes empty rather than keeping the
    // removed id.
    EXPECT_EQ(app.selection(), std::nullopt);
    EXPECT_TRUE(savedState()["sources"].toArray().isEmpty());
}

TEST_F(AppModelTest, FinishingOnboardingKeepsExistingSourcesByFolder)
{
    const Source downloads = source("Downloads");
    const Source desktop = source("Desktop");
    AppState state = stateWith({downloads, desktop});
    state.onboarded.reset();
    state.save();
    AppModel app(std::nullopt);
    ASSERT_TRUE(app.isOnboarding());
    const QDateTime seenDownloads = app.sources().lastSeen(downloads.id);
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // the dropped source's model is really gone.
    QPointer<TriageModel> desktopModel = app.sources().triageModel(desktop.id);

    // Same folder as the existing source, but with a new id, another name, another symbol and a
    // trailing slash. Here the folder decides, unlike in addSource where the slash makes a second
    // entry: the old record is kept whole, with its id and seen date, and nothing of this one is
    // taken over.
    Source chosen {QUuid::createUuid(), "Downloads again", downloads.path + "/", "x"};
    const Source other = source("Projects Inbox");
    app.finishOnboarding({chosen, other});

    ASSERT_EQ(app.state().sources.size(), 2);
    EXPECT_EQ(app.state().sources[0], downloads);
    EXPECT_EQ(app.state().sources[1], other);
    EXPECT_EQ(app.sources().lastSeen(downloads.id), seenDownloads);
    EXPECT_FALSE(app.state().lastSeen->contains(stored::uuidText(desktop.id)));
    EXPECT_EQ(app.state().onboarded, true);
    EXPECT_FALSE(app.isOnboarding());
    EXPECT_EQ(app.selection(), SidebarItem::source(downloads.id));
    EXPECT_TRUE(waitUntil([&] { return app.sources().triageModel(other.id)->isStarted(); }));
    // Objects given to deleteLater are freed by a deferred event that plain event processing
    // outside a running event loop doesn't deliver, so it is sent explicitly before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(desktopModel.isNull());
}

TEST_F(AppModelTest, SlotsAreTheFirstNinePinnedProjectsNotOffloaded)
{
    QList<Project> projects;
    for (int index = 1; index <= 12; ++index)
        projects.append(project(QString("P%1").arg(index)));
    // Index 2 is P3 and index 3 is P4. Taking both out leaves ten candidates for nine slots, so
    // P12 has to wait.
    projects[2].offloaded = OffloadNote {"Drive", std::nullopt, "/x", QDateTime::currentDateTimeUtc()};
    projects[3].isPinned = false;
    AppModel app(stateWith({}, projects));

    EXPECT_EQ(names(app.projects().slotProjects()),
        (QStringList {"P1", "P2", "P5", "P6", "P7", "P8", "P9", "P10", "P11"}));
    // Slots follow list order: with P12 moved to the front, the last of the ten candidates, now
    // P11, drops out.
    app.projects().moveProjects({11}, 0);
    EXPECT_EQ(names(app.projects().slotProjects()),
        (QStringList {"P12", "P1", "P2", "P5", "P6", "P7", "P8", "P9", "P10"}));
    // The first call unpins P12 and the other nine fill the slots. The second pins it again
    // although those nine are pinned, so a full set of slots doesn't stop a project from being
    // pinned this way.
    app.projects().togglePinned(app.state().projects[0].id);
    app.projects().togglePinned(app.state().projects[0].id);
    EXPECT_TRUE(app.state().projects[0].isPinned);
}

TEST_F(AppModelTest, MoveProjectsMovesABlockBeforeTheDestination)
{
    QList<Project> projects;
    for (const char* name : {"A", "B", "C", "D", "E"})
        projects.append(project(name));
    AppModel app(stateWith({}, projects));
    // The destination counts positions in the list before the block is taken out. Here 4 means
    // "before E", so A and B land between D and E; 5, the length of the list, means the end, as
    // the last move shows.
    app.projects().moveProjects({0, 1}, 4);
    EXPECT_EQ(names(app.state().projects), (QStringList {"C", "D", "A", "B", "E"}));
    app.projects().moveProjects({4}, 1);
    EXPECT_EQ(names(app.state().projects), (QStringList {"C", "E", "D", "A", "B"}));
    app.projects().moveProjects({0}, 5);
    EXPECT_EQ(names(app.state().projects), (QStringList {"E", "D", "A", "B", "C"}));
}

TEST_F(AppModelTest, NextColorIndex)
{
    const auto withColors = [&](QList<int> colors) {
        QList<Project> projects;
        for (int color : colors) {
            projects.append(project(QString::number(projects.size())));
            projects.last().colorIndex = color;
        }
        // The model is a temporary that lives until the end of this statement, long enough for the
        // index to be worked out and returned.
        return AppModel(stateWith({}, projects)).projects().nextColorIndex();
    };
    EXPECT_EQ(withColors({}), 0);
    // A gap is filled with the lowest unused colour: 0, 1 and 3 are taken, so 2 comes next.
    EXPECT_EQ(withColors({0, 1, 3}), 2);
    // All eight colours are in use, so no gap is left. Ten projects give 2, which is 10 modulo 8;
    // picking the least used colour would have given 0.
    EXPECT_EQ(withColors({0, 1, 2, 3, 4, 5, 6, 7, 7, 7}), 2);
}

TEST_F(AppModelTest, SavingAProjectCreatesItsSubfolders)
{
    const QString root = environment.root() + "/Work/Acme";
    AppModel app(stateWith({}));
    // Written out rather than made with the fixture's helper, which would create the root folder
    // and spoil the check that saving creates nothing.
    Project acme {QUuid::createUuid(), "Acme", root, 0, {}, true, std::nullopt, std::nullopt};
    EXPECT_TRUE(awaitTask(app.projects().saveProject(acme)));
    EXPECT_FALSE(QDir(root).exists()) << "a project without subfolders creates nothing";

    // The second subfolder is three levels deep, and its missing parents have to be made along
    // with it.
    acme.roles
        = {{QUuid::createUuid(), "l", "Links", {}}, {QUuid::createUuid(), "r", "Renders/Final/4K", {}}};
    EXPECT_TRUE(awaitTask(app.projects().saveProject(acme)));
    EXPECT_TRUE(QDir(root + "/Links").exists());
    EXPECT_TRUE(QDir(root + "/Renders/Final/4K").exists());
    EXPECT_EQ(app.state().projects.size(), 1);
    // Saving a project whose id is already in the list replaces that entry, and subfolders that
    // already exist are no failure.
    EXPECT_TRUE(awaitTask(app.projects().saveProject(acme)));
    EXPECT_EQ(app.state().projects.size(), 1);
}

TEST_F(AppModelTest, AFolderThatCannotBeCreatedReportsTheProblemAndChangesNothing)
{
    // A plain file stands where the project's root should be, so creating "Links" beneath it must
    // fail. The project must then stay out of the state too, and the problem is signalled once.
    const QString blocker = writeFile(environment.root() + "/Work/file-not-folder");
    AppModel app(stateWith({}));
    Project acme {QUuid::createUuid(), "Acme", blocker, 0, {{QUuid::createUuid(), "l", "Links", {}}}, true,
        std::nullopt, std::nullopt};
    QSignalSpy problems(&app, &AppModel::accessProblemChanged);
    EXPECT_FALSE(awaitTask(app.projects().saveProject(acme)));
    EXPECT_TRUE(app.state().projects.isEmpty());
    ASSERT_TRUE(app.accessProblem());
    EXPECT_TRUE(app.accessProblem()->contains("file-not-folder")) << app.accessProblem()->toStdString();
    EXPECT_EQ(problems.count(), 1);
}

TEST_F(AppModelTest, OffloadMarksAndBatchCounter)
{
    AppModel app(stateWith({}, {project("Acme")}));
    const QUuid id = app.state().projects[0].id;
    const OffloadNote note {"Archive", "UUID-1", "/media/Archive/Acme", QDateTime::currentDateTimeUtc()};
    // Marking a project as offloaded also unpins it, which empties its slot.
    app.drives().markOffloaded(id, note);
    EXPECT_EQ(app.state().projects[0].offloaded, note);
    EXPECT_FALSE(app.state().projects[0].isPinned);
    EXPECT_TRUE(app.projects().slotProjects().isEmpty());
    // The second argument brings the pin back. Clearing the mark, as done further down, removes
    // the note but leaves the project unpinned.
    app.drives().restoreOffloaded(id, true);
    EXPECT_EQ(app.state().projects[0].offloaded, std::nullopt);
    EXPECT_TRUE(app.state().projects[0].isPinned);
    app.drives().markOffloaded(id, note);
    app.drives().clearOffloaded(id);
    EXPECT_FALSE(app.state().projects[0].isPinned);

    // Zero handled batches must not turn the unset counter into a stored 0.
    app.projects().noteBatchesHandled(0);
    EXPECT_EQ(app.state().batchesHandled, std::nullopt);
    // The counter goes up by two per call until it reaches 6, and the fourth call leaves it there.
    for (int expected : {2, 4, 6, 6}) {
        app.projects().noteBatchesHandled(2);
        EXPECT_EQ(app.state().batchesHandled, expected);
    }
}

// Each action asks for one save, however many files it teaches the hints; a count noted to go
// with a later save is written at quit when no later save came.
TEST_F(AppModelTest, OneSavePerActionAndANotedChangeIsWrittenAtQuit)
{
    stateWith({}, {project("Acme")}).save();
    QUuid id;
    {
        // The inner block ends the model's life, which stands for quitting. The file is loaded
        // after that, so it shows what was written on the way out.
        AppModel app(std::nullopt);
        id = app.state().projects[0].id;
        // Counted from here, since the launch may have asked for a save of its own.
        const int before = app.savesRequested();
        app.projects().togglePinned(id);
        EXPECT_EQ(app.savesRequested(), before + 1);
        QList<FileItem> filed;
        // The three names share the word "brief", so one learning action raises that word's count
        // for the project to 3 while asking for a single save.
        for (const char* name : {"alpha brief.pdf", "beta brief.pdf", "gamma brief.pdf"}) {
            FileItem file;
            file.url = folder("In") + "/" + name;
            filed.append(file);
        }
        app.projects().learnHints(filed, id);
        EXPECT_EQ(app.savesRequested(), before + 2);
        // Reading the file also waits for the saves asked for so far. None is left that could
        // carry the batch count noted next, so only the quit can write it.
        EXPECT_EQ(savedState()["projects"].toArray()[0].toObject()["isPinned"].toBool(), false);
        app.projects().noteBatchesFiled(1);
        EXPECT_EQ(app.savesRequested(), before + 2);
    }
    const AppState saved = AppState::load();
    EXPECT_EQ(saved.batchesHandled, 1);
    EXPECT_EQ(saved.hints.byToken.value("brief").value(stored::uuidText(id)), 3);
}

TEST_F(AppModelTest, SuggestionsComeFromHintsOfSlotProjects)
{
    Project acme = project("Acme");
    acme.roles
        = {{QUuid::createUuid(), "l", "Links", {FileKind::image}}, {QUuid::createUuid(), "d", "Docs", {}}};
    Project unpinned = project("Side", false);
    AppState state = stateWith({}, {acme, unpinned});
    FileItem earlier;
    earlier.url = "/d/brochure.pdf";
    earlier.originDomain = "client.com";
    state.hints.learn(earlier, acme.id);
    // The unpinned project learns the same file twice against Acme's once, so by hints alone it
    // would win. Acme is suggested because the other one holds no slot.
    state.hints.learn(earlier, unpinned.id);
    state.hints.learn(earlier, unpinned.id);
    AppModel app(state);

    FileItem incoming;
    // The name has nothing in common with the learned brochure, so the domain is what matches.
    // That is why changing the domain at the end leaves no suggestion.
    incoming.url = "/d/x.mp3";
    incoming.kind = FileKind::audio;
    incoming.originDomain = "client.com";
    const auto suggestion = app.projects().suggestion(incoming);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->project.id, acme.id) << "unpinned projects are never suggested";
    EXPECT_EQ(suggestion->role.folder, "Links") << "no role takes audio: the first one";
    incoming.originDomain = "elsewhere.com";
    EXPECT_EQ(app.projects().suggestion(incoming), std::nullopt);
}

// Two tasks that end together end the wait once; nothing reaches the wait once it is over (the
// sanitizer build sees a use of its freed state).
TEST_F(AppModelTest, QuittingWaitsForRunningFileTasks)
{
    AppModel app(stateWith({}));
    // Each scope stands for a running file task from its creation until it is reset.
    auto first = std::make_unique<RunningFileTasks::Scope>();
    auto second = std::make_unique<RunningFileTasks::Scope>();
    bool idle = false;
    // The coroutine lambda must outlive its run: its captures live in the lambda object.
    const auto wait = [&]() -> QCoro::Task<> {
        co_await app.sources().untilSortingIdle();
        idle = true;
    };
    // The coroutine runs at once up to its co_await and is suspended there. The returned task is
    // kept in a variable so that it lives as long as the wait.
    auto waiting = wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(idle);
    // No events are processed between the two resets, so the wait sees both tasks end in one go.
    first.reset();
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return idle; }));
    // Anything still queued by the second ending gets its chance to arrive here, while the
    // finished wait is still in scope.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A save the disk can't take leaves the file as it was and is told once for a run of failing saves;
// after one goes through again, the next failure is told again.
TEST_F(AppModelTest, ASaveTheDiskCannotTakeIsToldOnceAndLosesNothing)
{
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    // Set before the first save, so that the state file lies on the disk that is going to be
    // filled.
    qputenv("VARNHOLT_HOME", (disk.folder() + "/home").toUtf8());
    stateWith({}, {project("Acme")}).save();
    AppModel app(std::nullopt);
    const QUuid id = app.state().projects[0].id;
    // Each change's save written, and what it came to told.
    const auto change = [&] {
        // Toggling gives each round a real difference to save. The wait lets the write end, and
        // the events then bring its outcome back to the model.
        app.projects().togglePinned(id);
        app.waitForSaves();
        QCoreApplication::processEvents();
    };
    change();
    // Taken after a save that still had room, so this is the last good content. It must survive
    // the two failing saves unchanged.
    const QByteArray before = readFile(AppState::filePath());
    ASSERT_TRUE(disk.fill());
    QSignalSpy told(&app, &AppModel::homeProblemChanged);
    change();
    change();
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(app.homeProblem());
    EXPECT_TRUE(app.homeProblem()->startsWith("Couldn't save state.json: No space left on device."))
        << app.homeProblem()->toStdString();
    EXPECT_EQ(readFile(AppState::filePath()), before);

    // Takes the old message away, so a text seen later belongs to a new failure.
    app.setHomeProblemText("");
    disk.makeRoom();
    change();
    // The changes whose saves failed stayed in memory, so the first save that goes through brings
    // the file level with the model.
    EXPECT_EQ(AppState::load(), app.state());
    ASSERT_TRUE(disk.fill());
    // Starts the count afresh, so just the failure after the successful save is measured.
    told.clear();
    change();
    EXPECT_EQ(told.count(), 1);
}

// A state file with a record that can't be read opens with the rest, says so, and is written
// again at once with what could be read; the file as it was is kept aside.
TEST_F(AppModelTest, AStateFileReadInPartOpensWithTheRestAndSaysSo)
{
    stateWith({}, {project("Acme"), project("Beta")}).save();
    QJsonObject object = QJsonDocument::fromJson(readFile(AppState::filePath())).object();
    QJsonArray projects = object["projects"].toArray();
    QJsonObject beta = projects[1].toObject();
    // An empty note is valid JSON but no readable offload record, so Beta is dropped while the
    // file as a whole still parses.
    beta["offloaded"] = QJsonObject {};
    // Qt's JSON values are taken out as copies, so the changed record has to be put back into the
    // array, and the array into the object.
    projects[1] = beta;
    object["projects"] = projects;
    const QByteArray damaged = QJsonDocument(object).toJson();
    writeFile(AppState::filePath(), damaged);

    AppModel app(std::nullopt);
    EXPECT_FALSE(app.isOnboarding());
    EXPECT_EQ(names(app.state().projects), QStringList {"Acme"});
    ASSERT_TRUE(app.homeProblem());
    EXPECT_TRUE(app.homeProblem()->contains("left out: 1 project.")) << app.homeProblem()->toStdString();
    EXPECT_EQ(savedState()["projects"].toArray().size(), 1);
    const QStringList aside = QDir(homeFolder()).entryList({"state.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    // The copy set aside is compared byte for byte, so the record that was left out can still be
    // found in it.
    EXPECT_EQ(readFile(homeFolder() + "/" + aside.first()), damaged);
}

// A stored project whose folder nothing may be filed into, or whose subfolder leaves it, opens
// without it and says so; its digit and its key file nothing. The projects filed into here would
// be the home folder, Varnholt's own folder, the working folder and the folder sorted.
TEST_F(AppModelTest, AProjectInAPlaceNothingMayBeFiledIntoIsLeftOutAndFilesNothing)
{
    const Source downloads = source("Downloads");
    writeFile(downloads.path + "/varnholt-probe.txt", "probe");
    QDir().mkpath(homeFolder());
    Project kept = project("Kept");
    // The second subfolder climbs two levels out of Work/Kept and would end up beside Work. It is
    // dropped on its own, and the project stays with "Links".
    kept.roles = {{QUuid::createUuid(), "l", "Links", {}}, {QUuid::createUuid(), "e", "../../escaped", {}}};
    QList<Project> projects;
    for (const QString& folder : {QDir::homePath(), homeFolder() + "/inside", QStringLiteral("relproj/Beta"),
             downloads.path + "/Brand"}) {
        Project bad = project("Bad");
        // The helper has made an ordinary folder under Work; replacing the root here gives the
        // project one of the four refused places instead.
        bad.rootPath = folder;
        projects.append(bad);
    }
    projects.append(kept);
    stateWith({downloads}, projects).save();

    AppModel app(std::nullopt);
    EXPECT_TRUE(app.homeProblemText().contains("left out: 4 projects and 1 subfolder."))
        << app.homeProblemText().toStdString();
    // The four refused projects stood first in the file, so Kept moves up from fifth place to the
    // first slot and answers to digit 1.
    EXPECT_EQ(names(app.projects().slotProjects()), QStringList {"Kept"});
    EXPECT_EQ(savedState()["projects"].toArray().size(), 1);

    TriageModel* model = app.sources().triageModel(downloads.id);
    ASSERT_TRUE(model);
    // The keys act on the queued file, so the scan has to be over and the probe in the queue
    // before any are pressed.
    ASSERT_TRUE(waitUntil([&] { return !model->isScanning() && model->queue().size() == 1; }));
    // Five digits cover the five stored projects. After digit 1, which now means Kept, the key of
    // its dropped subfolder is pressed as well; none of this may file the probe.
    for (int digit = 1; digit <= 5; ++digit) {
        model->pressDigit(digit);
        if (digit == 1)
            model->pressLetter("e");
    }
    // The one filing that may happen shows that none happened before it.
    model->pressDigit(1);
    model->pressLetter("l");
    const QString filed = kept.rootPath + "/Links/varnholt-probe.txt";
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(filed); }));
    // The relative root is looked up under the current working folder, since that is where a
    // relative path would lead.
    for (const QString& folder :
        {QDir::homePath(), homeFolder() + "/inside", QDir::currentPath() + "/relproj/Beta",
            downloads.path + "/Brand", kept.rootPath + "/../../escaped"})
        EXPECT_FALSE(QFileInfo::exists(folder + "/varnholt-probe.txt")) << folder.toStdString();
}
