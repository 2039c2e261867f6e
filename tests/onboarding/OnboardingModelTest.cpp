/*
 * Exercises the model behind the first-run pages without a window: which folders it offers and
 * counts, how the project draft is checked and created, and how the choices reach AppModel at the
 * end. Apart from the static refusal check, each test builds an AppModel over a hand-made state
 * and passes a raw pointer to an OnboardingModel, which is declared later and so destroyed first.
 * Counting and project creation finish asynchronously, so results are read after awaitTask or
 * waitForCounts. Sounds pile up in the FeedbackRecorder until clear() is called, so expected lists
 * cover everything since the last clear.
 */
#include "onboarding/OnboardingModel.h"
#include "FeedbackRecorder.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "onboarding/PracticeDeck.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Members are initialised in declaration order, and that order matters here. The environment has
// to exist before home is read and before Downloads and Desktop are created beneath it.
class OnboardingModelTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    FeedbackRecorder feedback;
    // This folder lies below environment.root(). The refusal case for the root relies on that,
    // because it expects the root to hold Downloads.
    QString home = QDir::homePath();
    QString downloads = folder(home + "/Downloads");
    QString desktop = folder(home + "/Desktop");

    // mkpath creates missing parents and accepts a folder that already exists, so calling this
    // again for the same path is harmless.
    static QString folder(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }

    // An empty name falls back to the last part of the path, so source(desktop) is called
    // "Desktop". Every call makes a new id, so two sources for one path still differ by id.
    Source source(const QString& path, const QString& name = {})
    {
        return {QUuid::createUuid(), name.isEmpty() ? QDir(path).dirName() : name, path, "folder"};
    }

    // Creates the project's folder on disk as a side effect, under Work in the environment root.
    // The project has no roles and no offload note; a test that needs a note sets it afterwards.
    Project project(const QString& name, int colorIndex, bool pinned = true)
    {
        return {QUuid::createUuid(), name, folder(environment.root() + "/Work/" + name), colorIndex, {},
            pinned, std::nullopt, std::nullopt};
    }

    // A model of the application that never saves.
    std::unique_ptr<AppModel> app(QList<Source> sources = {}, QList<Project> projects = {})
    {
        AppState state;
        state.sources = std::move(sources);
        state.projects = std::move(projects);
        return std::make_unique<AppModel>(state);
    }

    // Flattens each choice to its name and switch, such as "Inbox on", so that one comparison
    // checks the order, the members and the state together.
    static QStringList names(const QList<FolderChoice>& choices)
    {
        QStringList result;
        for (const FolderChoice& choice : choices)
            result.append(choice.source.name + (choice.isOn ? " on" : " off"));
        return result;
    }

    // The result refers to the model's own element and is not a copy. Read it before the next
    // change to the choices, and look it up again after a toggle or retry, as the tests do.
    static const FolderChoice& choiceNamed(const OnboardingModel& model, const QString& name)
    {
        for (const FolderChoice& choice : model.folderChoices()) {
            if (choice.source.name == name)
                return choice;
        }
        // A missing name records a failure without stopping the test. The static blank choice
        // gives the caller something to read that outlives this call.
        static const FolderChoice none;
        ADD_FAILURE() << "no choice " << name.toStdString();
        return none;
    }

    // Waits for counts that begin as a side effect of toggle, retry or adding a folder, where the
    // test holds no task to await. A timeout fails the test, but ASSERT leaves just this helper,
    // so the test body carries on after it.
    static void waitForCounts(const OnboardingModel& model)
    {
        ASSERT_TRUE(
            waitUntil([&] {
                return std::none_of(model.folderChoices().cbegin(), model.folderChoices().cend(),
                    [](const FolderChoice& choice) { return choice.isLooking; });
            }));
    }
};

} // namespace

// Sources come first, switched on and in the order of the state; Downloads and Desktop follow,
// switched off, unless a source already covers them. With Inbox and Desktop as sources, Desktop
// keeps its second place and Downloads is the one folder left to add. A trailing slash must not
// make Downloads look like a second folder.
TEST_F(OnboardingModelTest, OffersTheSourcesThenTheStandardFoldersOnce)
{
    const QString other = folder(environment.root() + "/Inbox");
    const struct
    {
        const char* name;
        QList<Source> sources;
        QStringList expected;
    } cases[] = {
        {"no sources", {}, {"Downloads off", "Desktop off"}},
        {"Downloads with a trailing slash", {source(downloads + "/", "Downloads")},
            {"Downloads on", "Desktop off"}},
        {"another folder first", {source(other), source(desktop)},
            {"Inbox on", "Desktop on", "Downloads off"}},
    };
    for (const auto& c : cases) {
        const auto application = app(c.sources);
        OnboardingModel model(application.get());
        // Attaching the tester runs Qt's consistency checks on the list model at once and again
        // whenever the model signals a change.
        QAbstractItemModelTester tester(model.folders());
        EXPECT_EQ(names(model.folderChoices()), c.expected) << c.name;
        EXPECT_EQ(model.step(), OnboardingModel::Welcome);
        EXPECT_TRUE(model.isForward());
    }
}

// The colour is the lowest index no project holds, and 0 again when all eight are taken: 0, 1 and
// 3 in use gives 2. The two rules look at different projects. The unpinned project A still holds
// colour 0, so the model picks 1, yet neither it nor the offloaded one makes the model skip the
// project page.
TEST_F(OnboardingModelTest, PicksTheFirstFreeColourAndSkipsTheProjectPageOnlyWithSlotProjects)
{
    auto offloaded = project("Old", 5);
    // The project is pinned by default, so this note alone keeps it from counting as a slot
    // project.
    offloaded.offloaded = OffloadNote {"Archive", std::nullopt, "Old", QDateTime::currentDateTimeUtc()};
    const struct
    {
        const char* name;
        QList<Project> projects;
        int colorIndex;
        bool skips;
    } cases[] = {
        {"none", {}, 0, false},
        {"0, 1 and 3", {project("A", 0), project("B", 1), project("C", 3)}, 2, true},
        {"all eight",
            {project("A", 0), project("B", 1), project("C", 2), project("D", 3), project("E", 4),
                project("F", 5), project("G", 6), project("H", 7)},
            0, true},
        {"unpinned and offloaded only", {project("A", 0, false), offloaded}, 1, false},
    };
    for (const auto& c : cases) {
        const auto application = app({}, c.projects);
        OnboardingModel model(application.get());
        EXPECT_EQ(model.colorIndex(), c.colorIndex) << c.name;
        EXPECT_EQ(model.skipsProject(), c.skips) << c.name;
        EXPECT_EQ(model.stepCount(), c.skips ? 3 : 4) << c.name;

        // Through the pages and back; the ends change nothing.
        model.back();
        EXPECT_TRUE(model.isForward()) << "back on the first page changes nothing";
        QList<OnboardingModel::Step> visited {model.step()};
        // Four pages need three moves, so five calls run past the end and show that the last page
        // holds. Recording a step only when it differs from the previous one keeps those surplus
        // calls out of the list.
        for (int i = 0; i < 5; ++i) {
            model.next();
            if (visited.last() != model.step())
                visited.append(model.step());
        }
        EXPECT_EQ(visited, model.steps()) << c.name;
        EXPECT_TRUE(model.isForward());
        // The connection is made after the forward walk, so the list holds just the single back().
        // The slot reads isForward() while stepChanged is being emitted, which is the moment a
        // listener would pick the direction of its transition.
        QList<bool> directions;
        QObject::connect(
            &model, &OnboardingModel::stepChanged, [&] { directions.append(model.isForward()); });
        model.back();
        EXPECT_EQ(directions, QList<bool> {false}) << "the direction is set before the page";
        // The walk ended on the practice page, so one step back lands on the folders when the
        // project page is skipped.
        EXPECT_EQ(model.step(), c.skips ? OnboardingModel::Folders : OnboardingModel::ProjectPage) << c.name;
    }
}

// Counts follow the deck's own rules: hidden names, partial downloads and a browser's empty
// placeholder beside its ".part" are no cards, so they are not waiting either.
TEST_F(OnboardingModelTest, CountsWhatTheDeckWouldShowAndSaysWhyAFolderCantBeRead)
{
    writeFile(downloads + "/report.pdf", "r");
    writeFile(downloads + "/.hidden", "h");
    writeFile(downloads + "/movie.mkv.crdownload", "m");
    writeFile(downloads + "/song.mp3.part", "s");
    writeFile(downloads + "/song.mp3");
    writeFile(downloads + "/.3f2a.varnholt-partial", "p");
    folder(downloads + "/unzipped");
    writeFile(desktop + "/.DS_Store", "x");
    const QString locked = folder(environment.root() + "/Locked");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // Mode 0 does not keep root from reading a folder, so the checks on an unreadable folder run
    // only where the permissions took effect.
    const bool canLock = !QDir(locked).isReadable();

    const auto application = app({source(downloads), source(desktop), source(locked)});
    OnboardingModel model(application.get());
    awaitTask(model.countFolders());
    EXPECT_EQ(choiceNamed(model, "Downloads").count, 2) << "report.pdf and the folder unzipped";
    EXPECT_EQ(choiceNamed(model, "Desktop").count, 0);
    if (canLock) {
        const FolderChoice& failed = choiceNamed(model, "Locked");
        // No value means the folder could not be counted. That differs from 0, the count of a
        // readable folder with nothing to show, such as Desktop above.
        EXPECT_EQ(failed.count, std::nullopt);
        ASSERT_TRUE(failed.problem);
        EXPECT_TRUE(failed.problem->contains("Locked")) << failed.problem->toStdString();
        EXPECT_EQ(model.folderProblems().size(), 1);

        ::chmod(QFile::encodeName(locked).constData(), 0755);
        // The folder is readable again by now and empty, so a retry has to replace the problem
        // with a count of 0.
        model.retry(failed.id());
        waitForCounts(model);
        EXPECT_EQ(choiceNamed(model, "Locked").count, 0);
        EXPECT_EQ(choiceNamed(model, "Locked").problem, std::nullopt);
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_TRUE(feedback.played().isEmpty()) << "counting and retrying are silent";

    // Off keeps the count and is silent; on again plays the landing and counts again.
    writeFile(desktop + "/notes.txt", "n");
    // The file notes.txt was written after the first count. A count that stays 0 shows that
    // switching off does not look at the disk again, and the 1 after switching on shows a fresh
    // count.
    model.toggle(choiceNamed(model, "Desktop").id());
    EXPECT_FALSE(choiceNamed(model, "Desktop").isOn);
    EXPECT_EQ(choiceNamed(model, "Desktop").count, 0);
    EXPECT_TRUE(feedback.played().isEmpty());
    model.toggle(choiceNamed(model, "Desktop").id());
    waitForCounts(model);
    EXPECT_EQ(choiceNamed(model, "Desktop").count, 1);
    EXPECT_EQ(feedback.played(), QStringList {"note 2"});
}

// A folder is recognised by its cleaned path, so "/./Downloads/" finds the existing tile, which
// keeps its place, name and symbol. An unknown folder is appended at the end, switched on, with
// the plain "folder" symbol. Both ways in, by path and by URL, play the landing note once.
TEST_F(OnboardingModelTest, AddingAKnownFolderSwitchesItsTileOnInsteadOfAddingOne)
{
    const auto application = app();
    OnboardingModel model(application.get());
    QAbstractItemModelTester tester(model.folders());
    model.addFolderPath(home + "/./Downloads/");
    waitForCounts(model);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(names(model.folderChoices()), (QStringList {"Downloads on", "Desktop off"}));
    EXPECT_EQ(choiceNamed(model, "Downloads").source.symbol, "arrow.down.circle")
        << "its name and symbol stay";
    // The test never calls countFolders, so this count comes from adding the folder.
    EXPECT_EQ(choiceNamed(model, "Downloads").count, 0);

    const QString inbox = folder(environment.root() + "/Inbox");
    model.addFolder(QUrl::fromLocalFile(inbox));
    waitForCounts(model);
    EXPECT_EQ(names(model.folderChoices()), (QStringList {"Downloads on", "Desktop off", "Inbox on"}));
    EXPECT_EQ(choiceNamed(model, "Inbox").source.symbol, "folder");
    EXPECT_EQ(model.chosenCount(), 2);
    EXPECT_EQ(feedback.played(), (QStringList {"note 2", "note 2"}));
}

// The layout depends on both the template and the folder. A folder with subfolders switches the
// draft to "subfolders"; one without them keeps a chosen template, but cannot keep "subfolders"
// and falls back to "none".
TEST_F(OnboardingModelTest, LayoutsFollowTheChosenFolder)
{
    const QString plain = folder(environment.root() + "/Work/Plain");
    const QString brand = folder(environment.root() + "/Work/Brand");
    folder(brand + "/Renders");
    folder(brand + "/Assets");
    // The hidden folder and _conflicts must not become roles, which is why the count below is 2
    // and not 4.
    folder(brand + "/.cache");
    folder(brand + "/_conflicts");

    const auto application = app();
    OnboardingModel model(application.get());
    QAbstractItemModelTester tester(model.projectRoles());
    model.applyTemplate("subfolders");
    model.applyTemplate("bogus");
    EXPECT_EQ(model.templateID(), "none") << "no subfolders yet, and no such template";

    model.applyTemplate("standard");
    EXPECT_EQ(model.roleCount(), 4);
    awaitTask(model.chooseProjectFolderPath(plain));
    EXPECT_EQ(model.templateID(), "standard") << "a folder without subfolders keeps a template";
    EXPECT_EQ(model.projectName(), "Plain");
    // A chosen folder without subfolders reports -1, not 0.
    EXPECT_EQ(model.subfolderCount(), -1);

    // The name "Plain" was filled in from the folder, whereas a typed name no longer follows the
    // folder. Its outer spaces stay in the draft and are trimmed when the project is made.
    model.setProjectName("  Brand refresh ");
    awaitTask(model.chooseProjectFolderPath(brand));
    EXPECT_EQ(model.templateID(), "subfolders");
    EXPECT_EQ(model.projectName(), "  Brand refresh ") << "a typed name stays";
    ASSERT_EQ(model.subfolderCount(), 2);
    EXPECT_EQ(model.project().roles, *model.subfolderRoles());

    // The roles taken from Brand do not belong to this folder, so going back to it has to clear
    // them along with the layout.
    awaitTask(model.chooseProjectFolderPath(plain));
    EXPECT_EQ(model.templateID(), "none");
    EXPECT_TRUE(model.project().roles.isEmpty());
}

// A project in a folder that is sorted, inside one, around one, or the home folder would let its
// subfolders turn up as cards, where one Delete trashes a subfolder with everything filed in it.
TEST_F(OnboardingModelTest, RefusesProjectFoldersThatCollideWithSortedFoldersOrOtherProjects)
{
    // The link has a path of its own, so refusing it shows that folders are compared by where they
    // lead and not by spelling.
    const QString linked = environment.root() + "/LinkToDownloads";
    makeLink(linked, QFile::encodeName(downloads));
    // The project is unpinned, and its folder is still off limits for a new one.
    const Project existing = project("Acme", 0, false);
    const struct
    {
        const char* name;
        QString folder;
        const char* problem; // empty: accepted
    } cases[] = {
        {"the sorted folder", downloads, "You chose to sort this folder, so pick another folder."},
        {"the sorted folder through a link", linked,
            "You chose to sort this folder, so pick another folder."},
        {"inside it", downloads + "/Brand",
            "This folder is inside Downloads, which you chose to sort, so pick another folder."},
        {"around it", home, "Your home folder can’t be a project, so pick a folder inside it."},
        {"the root", "/", "The whole disk can’t be a project, so pick a folder inside it."},
        {"around a sorted folder", environment.root(),
            "This folder holds Downloads, which you chose to sort, so pick another folder."},
        {"another project's folder", existing.rootPath,
            "Acme is already a project in this folder, so pick another folder."},
        {"inside another project", existing.rootPath + "/Sub",
            "This folder is inside Acme, so pick another folder."},
        {"a switched-off folder", desktop, ""},
        {"elsewhere", environment.root() + "/Work/Brand", ""},
    };
    for (const auto& c : cases) {
        folder(c.folder);
        Project draft {QUuid::createUuid(), "Brand", c.folder, 0, {}, true, std::nullopt, std::nullopt};
        // The check is static and gets the sorted folders, projects and home as arguments, so no
        // model is needed. Downloads is the one sorted folder passed in, which is why Desktop is
        // accepted. Home and "/" hold Downloads too but get messages of their own, so those checks
        // take precedence over the general one for a folder around a sorted one.
        const std::optional<QString> refusal = OnboardingModel::projectFolderRefusal(
            draft, {source(downloads, "Downloads")}, {existing}, home);
        EXPECT_EQ(refusal.value_or(""), QString(c.problem)) << c.name;
        draft.roles = Role::freshCopies(ProjectTemplate::all().first().roles);
        EXPECT_EQ(
            OnboardingModel::projectFolderRefusal(draft, {source(downloads, "Downloads")}, {existing}, home)
                .has_value(),
            QString(c.problem) != "")
            << c.name << ": a template changes nothing";
    }
}

// Making a project is tried against each obstacle in turn: a blank name, a sorted folder and a
// parent that can't be written, then a folder that works. The same model is used throughout, so
// name, template and problem carry over from one attempt to the next.
TEST_F(OnboardingModelTest, CreatingTrimsRefusesWithASoundAndSavesOnce)
{
    const auto application = app({source(downloads)});
    OnboardingModel model(application.get());
    // The state has no projects, so the project page is not skipped and two steps from Welcome
    // reach it.
    model.next();
    model.next();
    ASSERT_EQ(model.step(), OnboardingModel::ProjectPage);

    model.setProjectName("   ");
    awaitTask(model.chooseProjectFolderPath(downloads));
    // Choosing a folder can fill in the name, so the blank one is typed again before the attempt.
    model.setProjectName(" \t ");
    awaitTask(model.makeProject());
    EXPECT_EQ(model.projectName(), "");
    EXPECT_EQ(model.projectProblem(), "") << "a blank name is refused without a word";
    EXPECT_TRUE(feedback.played().isEmpty());

    model.setProjectName("  Brand refresh  ");
    model.applyTemplate("standard");
    awaitTask(model.makeProject());
    EXPECT_EQ(model.projectName(), "Brand refresh");
    EXPECT_EQ(model.projectProblem(), "You chose to sort this folder, so pick another folder.");
    EXPECT_EQ(feedback.played(), QStringList {"problem"});
    EXPECT_TRUE(application->state().projects.isEmpty());

    // A folder whose parent can't be written: the application's problem moves here.
    const QString readOnly = folder(environment.root() + "/ReadOnly");
    ::chmod(QFile::encodeName(readOnly).constData(), 0555);
    // Root can write despite mode 0555, so this part runs only where the folder really is
    // read-only. Brand does not exist inside it, so making the project would have to create it
    // there.
    if (!QFileInfo(readOnly).isWritable()) {
        awaitTask(model.chooseProjectFolderPath(readOnly + "/Brand"));
        EXPECT_EQ(model.projectProblem(), "") << "choosing a folder clears the problem";
        awaitTask(model.makeProject());
        EXPECT_FALSE(model.projectProblem().isEmpty());
        EXPECT_EQ(application->accessProblem(), std::nullopt);
        EXPECT_EQ(model.step(), OnboardingModel::ProjectPage);
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0755);

    feedback.clear();
    // Nothing in this test has created this path, and the standard template applied earlier is
    // still selected. Making the project has to create the folder and its subfolders, such as
    // Renders.
    const QString brand = environment.root() + "/Work/Brand";
    awaitTask(model.chooseProjectFolderPath(brand));
    awaitTask(model.makeProject());
    EXPECT_EQ(model.projectProblem(), "");
    EXPECT_EQ(model.step(), OnboardingModel::Practice);
    EXPECT_EQ(feedback.played(), QStringList {"note 2"});
    // A single project here also shows that none of the refused attempts left one behind.
    ASSERT_EQ(application->state().projects.size(), 1);
    EXPECT_EQ(application->state().projects.first(), model.project());
    EXPECT_TRUE(QFileInfo(brand + "/Renders").isDir());
    EXPECT_EQ(model.practiceProject(), model.project()) << "the practice files into the new project";
}

// With no project in the application, the practice gets a made-up one with four roles and no
// folder on disk. Its ids are new on each call, so code that needs them to stay the same must keep
// the returned project and not ask again.
TEST_F(OnboardingModelTest, ThePretendProjectIsMadeAnewOnEveryRead)
{
    const auto application = app();
    OnboardingModel model(application.get());
    const Project first = model.practiceProject();
    const Project second = model.practiceProject();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "Brand refresh");
    EXPECT_EQ(first.roles.size(), 4);
    EXPECT_NE(first.roles.first().id, second.roles.first().id);
    EXPECT_TRUE(first.rootPath.isEmpty());
}

// Return while the page changes, a double click, or Skip then Return must not finish twice.
TEST_F(OnboardingModelTest, FinishesOnceWithTheSwitchedOnFoldersInPageOrder)
{
    // The state is built by hand because the app() helper offers no way to mark the first run as
    // still open.
    AppState state;
    state.sources = {source(desktop)};
    state.onboarded = false;
    auto application = std::make_unique<AppModel>(state);
    ASSERT_TRUE(application->isOnboarding());
    OnboardingModel model(application.get());
    // Desktop starts switched on as the state's source and Downloads starts off, so the two
    // toggles swap them. Finishing then has to drop Desktop from the sources as well as add
    // Downloads.
    model.toggle(choiceNamed(model, "Downloads").id());
    model.toggle(choiceNamed(model, "Desktop").id());
    waitForCounts(model);
    feedback.clear();
    // The spy starts after the toggles. One signal for two finish() calls means the sources and
    // the end of the first run arrive in a single change, and the second call adds none.
    QSignalSpy changes(application.get(), &AppModel::stateChanged);

    model.finish();
    model.finish();
    EXPECT_EQ(feedback.played(), QStringList {"clear [0, 2, 4, 5]"});
    EXPECT_FALSE(application->isOnboarding());
    ASSERT_EQ(application->state().sources.size(), 1);
    EXPECT_EQ(application->state().sources.first().name, "Downloads");
    EXPECT_EQ(changes.size(), 1);
}
