/*
 * Tests the project editor, from its single rules up to whole edits of an AppModel. The rule tests
 * hand values straight to static functions. The fixture tests put a draft into the app's
 * projects(), where the editor picks it up as its working copy, then change it through the
 * editor's setters and save, dismiss or remove it. The editor is given no pointer to the AppModel,
 * so each test creates the app first. The folders are real ones under the test environment,
 * because hints and saving look at the disk.
 */
#include "shell/editor/ProjectEditor.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "shell/editor/ProjectRoleList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

// Each call makes a new id, so two calls with the same arguments give two different roles. To
// rename a stored role, a test changes a copy of it.
Role role(const QString& key, const QString& folder, QSet<FileKind> accepts = {})
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// The project is pinned, has colour 0 and is not offloaded. The default root is just a path for
// the rule tests; tests that touch the disk pass one made by folder().
Project projectWith(QList<Role> roles, const QString& name = "Acme", const QString& root = "/work/Acme")
{
    return {QUuid::createUuid(), name, root, 0, std::move(roles), true, std::nullopt, std::nullopt};
}

// Keeps the order of the roles, so a comparison with the result also checks the order of the rows.
QStringList folders(const QList<Role>& roles)
{
    QStringList result;
    for (const Role& role : roles)
        result.append(role.folder);
    return result;
}

QStringList keys(const QList<Role>& roles)
{
    QStringList result;
    for (const Role& role : roles)
        result.append(role.key);
    return result;
}

class ProjectEditorTest : public ::testing::Test
{
protected:
    // As a member of the fixture it outlives the AppModel and the editor, which are locals of the
    // test body.
    TestEnvironment environment;

    // Makes the folder at once, parents included, and returns its absolute path. Calling it for a
    // folder that exists does no harm.
    QString folder(const QString& relative)
    {
        const QString path = environment.root() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

    // There are no sources unless a test passes some, so the rules about sorted folders stay out
    // of the other tests.
    AppState stateWith(QList<Project> projects, QList<Source> sources = {})
    {
        AppState state;
        state.projects = std::move(projects);
        state.sources = std::move(sources);
        state.onboarded = true;
        return state;
    }
};

} // namespace

// The path is split at its slashes, spaces and tabs around each part go, and empty parts are
// dropped: " Links / Old " becomes "Links/Old", and " / " leaves nothing. A newline stays. So do
// dots and tildes: keeping a path inside the project is the job of validationProblem().
TEST(ProjectEditorRules, NormalizedFolder)
{
    const struct
    {
        const char* typed;
        const char* tidied;
    } cases[] = {
        {" Links / Old ", "Links/Old"},
        {"/Renders/", "Renders"},
        {"/Renders//Final/", "Renders/Final"},
        {" / ", ""},
        {"\tLinks\t", "Links"},
        {"Links\n", "Links\n"},
        {"./~/../Sub", "./~/../Sub"},
        {"Keep Case", "Keep Case"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectEditor::normalizedFolder(c.typed), c.tidied) << c.typed;
}

TEST(ProjectEditorRules, ValidationReportsTheFirstBrokenRule)
{
    const Source downloads {QUuid::createUuid(), "Downloads", "/home/me/Downloads", "folder"};
    const Role savedTop = role("t", "");
    const Project stored = projectWith({savedTop});

    // Cases that break two rules fix the order: the project's name comes before its folder, and a
    // subfolder's name before its key. Only a whole path part of two dots leaves the project, so
    // "a/../b" is refused while "..." and "a..b" pass. The last kind of key is one letter that
    // takes two UTF-16 units, so the length of the string can't be used to count letters.
    const struct
    {
        const char* what;
        Project project;
        std::optional<QString> problem;
    } cases[] = {
        {"fine", projectWith({role("l", "Links"), role("r", "Renders")}), std::nullopt},
        {"no subfolders", projectWith({}), std::nullopt},
        {"spaces only", projectWith({}, "   "), "Give the project a name."},
        {"no name and no folder", projectWith({}, "", ""), "Give the project a name."},
        {"no folder", projectWith({}, "Acme", ""), "Choose the project's folder."},
        {"files into a source", projectWith({}, "Acme", "/home/me/Downloads/"),
            "You sort this folder, so add a subfolder to file into."},
        {"a source with a subfolder", projectWith({role("l", "Links")}, "Acme", "/home/me/Downloads"),
            std::nullopt},
        {"two unnamed subfolders", projectWith({role("a", ""), role("b", "")}),
            "Every subfolder needs a name."},
        {"leaves the project", projectWith({role("e", "../Elsewhere")}),
            "Subfolders must stay inside the project."},
        {"leaves in the middle", projectWith({role("e", "a/../b")}),
            "Subfolders must stay inside the project."},
        {"dots that stay", projectWith({role("a", "..."), role("b", "a..b")}), std::nullopt},
        {"same name in other case", projectWith({role("l", "Links"), role("k", "links")}),
            "Two subfolders have the same name."},
        {"empty key", projectWith({role("", "Links")}), "Each subfolder key must be one letter."},
        {"digit key", projectWith({role("7", "Links")}), "Each subfolder key must be one letter."},
        {"two letters", projectWith({role("ab", "Links")}), "Each subfolder key must be one letter."},
        {"shared key", projectWith({role("l", "Links"), role("l", "Logos")}), "Two subfolders share a key."},
        {"g, s and accented keys", projectWith({role("g", "G"), role("s", "S"), role("é", "E")}),
            std::nullopt},
        {"letter outside the basic plane", projectWith({role("𐐨", "Deseret")}), std::nullopt},
        {"name before key", projectWith({role("", ""), role("", "")}), "Every subfolder needs a name."},
    };
    for (const auto& c : cases) {
        // The check expects tidied input: "   " has to become an empty name, and
        // "/home/me/Downloads/" has to lose its slash to match the source. There is no stored
        // project here, so every role counts as new.
        const Project tidied = ProjectEditor::tidied(c.project);
        EXPECT_EQ(ProjectEditor::validationProblem(tidied, std::nullopt, {downloads}), c.problem) << c.what;
    }

    // A top-level subfolder saved before may stay; a new one may not.
    Project edited = stored;
    EXPECT_EQ(ProjectEditor::validationProblem(edited, stored, {}), std::nullopt);
    edited.roles.append(role("n", ""));
    EXPECT_EQ(ProjectEditor::validationProblem(edited, stored, {}), "Every subfolder needs a name.");
}

TEST(ProjectEditorRules, HintsUnderTheFolderField)
{
    // The hint has up to two parts, joined by a middle dot. The first shows the last path part
    // without its leading number, and only if that changes it: "Work/02_Renders" shows as Renders,
    // "Links" gives nothing. The second names the kept folder, if there is one.
    const struct
    {
        const char* folder;
        std::optional<QString> kept;
        const char* hint;
    } cases[] = {
        {"01 Links", std::nullopt, "Shows as Links"},
        {"Links", std::nullopt, ""},
        {"Work/02_Renders", std::nullopt, "Shows as Renders"},
        {"", std::nullopt, ""},
        {"Graphics", "Links", "Files already in Links stay there"},
        {"01 Links", "Links", "Shows as Links · Files already in Links stay there"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectEditor::hint(c.folder, c.kept), c.hint) << c.folder;
}

// A folder is reported as kept only if the role was stored with a named folder, its new name
// differs after tidying, the old folder is on the disk and the project still has its stored root.
// Each expectation below takes away one of these.
TEST_F(ProjectEditorTest, KeptFolderWhenARenameLeavesFilesBehind)
{
    const QString root = folder("Work/Acme");
    folder("Work/Acme/Links");
    const Role links = role("l", "Links");
    const Role notOnDisk = role("r", "Renders");
    const Role top = role("t", "");
    const Project stored = projectWith({links, notOnDisk, top}, "Acme", root);

    Project working = stored;
    // Copies the role with its id, so that it still counts as the stored role under a new name.
    const auto renamed = [&](const Role& from, const QString& folder) {
        Role role = from;
        role.folder = folder;
        return role;
    };
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, renamed(links, "Graphics")), "Links");
    // The space goes in tidying, so this is no rename.
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, renamed(links, "Links ")), std::nullopt);
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, links), std::nullopt);
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, renamed(notOnDisk, "Output")), std::nullopt);
    // The top-level role files into the project's own folder, so no subfolder of its own is left
    // behind.
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, renamed(top, "Top")), std::nullopt);
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, role("n", "Graphics")), std::nullopt);
    EXPECT_EQ(ProjectEditor::keptFolder(working, std::nullopt, renamed(links, "Graphics")), std::nullopt);
    // Changes the working copy for good, so it has to stay the last case.
    working.rootPath = folder("Work/Other");
    EXPECT_EQ(ProjectEditor::keptFolder(working, stored, renamed(links, "Graphics")), std::nullopt);
}

// A QSet has no order, so the pill sorts the kinds into a fixed one, shows the first four and
// counts the others.
TEST(ProjectEditorRules, KindsPillShowsFourKindsAndCountsTheRest)
{
    using K = FileKind;
    EXPECT_TRUE(ProjectRoleList::shownKinds({}).isEmpty());
    EXPECT_EQ(ProjectRoleList::moreKinds({}), "");
    const QSet<FileKind> four {K::video, K::image, K::font, K::audio};
    EXPECT_EQ(ProjectRoleList::shownKinds(four), (QList<FileKind> {K::image, K::video, K::audio, K::font}));
    EXPECT_EQ(ProjectRoleList::moreKinds(four), "");
    QSet<FileKind> five = four;
    five.insert(K::design);
    // Design comes before video in the fixed order, so it pushes font, the last of the five, out
    // of the four that are shown and into the "+1".
    EXPECT_EQ(ProjectRoleList::shownKinds(five), (QList<FileKind> {K::image, K::design, K::video, K::audio}));
    EXPECT_EQ(ProjectRoleList::moreKinds(five), "+1");
    const QSet<FileKind> all(fileKind::all().cbegin(), fileKind::all().cend());
    // Four are shown and nine counted, so this number changes whenever a file kind is added or
    // removed.
    EXPECT_EQ(ProjectRoleList::moreKinds(all), "+9");
}

TEST_F(ProjectEditorTest, CreatesANewProjectWithItsSubfolders)
{
    const QString root = folder("Work/Brand");
    AppModel app(stateWith({}));
    ProjectEditor editor;
    EXPECT_FALSE(editor.hasDraft());

    // Watches from before the draft exists, to show that an editor already there notices a draft
    // begun in the model, and does so once.
    QSignalSpy opened(&editor, &ProjectEditor::hasDraftChanged);
    app.projects().beginNewProject();
    EXPECT_EQ(opened.count(), 1);
    ASSERT_TRUE(editor.hasDraft());
    EXPECT_TRUE(editor.isNew());
    EXPECT_TRUE(editor.isPinned());
    EXPECT_EQ(editor.roles()->count(), 0);

    // The slash at the end is dropped from the path, and the name is still empty, so it is taken
    // from the last part of the folder.
    editor.chooseFolder(QUrl::fromLocalFile(root + "/"));
    EXPECT_EQ(editor.rootPath(), root);
    EXPECT_EQ(editor.name(), "Brand") << "an empty name takes the folder's";
    editor.setName("  Brand refresh\t");
    editor.chooseFolder(QUrl::fromLocalFile(root));
    EXPECT_EQ(editor.name(), "  Brand refresh\t") << "a name that is set is kept";
    // Only local files can be a project's folder; another URL leaves the path as it was.
    editor.chooseFolder(QUrl("https://example.com/folder"));
    EXPECT_EQ(editor.rootPath(), root);
    EXPECT_EQ(editor.shownRootPath(), root);
    // The short form with the tilde is for display.
    editor.chooseFolder(QUrl::fromLocalFile(QDir::homePath() + "/Work/Brand"));
    EXPECT_EQ(editor.shownRootPath(), "~/Work/Brand");
    // Back to the folder on the disk, where the save below has to make the subfolders.
    editor.chooseFolder(QUrl::fromLocalFile(root));

    editor.setColorIndex(3);
    editor.addSubfolder();
    editor.addSubfolder();
    editor.setRoleFolder(0, " Links ");
    editor.setRoleFolder(1, "/Renders//Final/");
    // A new row accepts no particular kinds, so the first toggle adds the kind.
    editor.toggleRoleKind(1, static_cast<int>(FileKind::video));
    // The rows got their keys when they were added, before they had a folder name, and naming them
    // leaves the keys alone.
    EXPECT_EQ(keys(editor.project().roles), (QStringList {"a", "b"}));

    // save() is a coroutine, and awaitTask() runs it to its end and hands back whether the project
    // was saved.
    EXPECT_TRUE(awaitTask(editor.save()));
    EXPECT_FALSE(editor.hasDraft());
    EXPECT_EQ(app.projects().projectDraft(), std::nullopt);
    ASSERT_EQ(app.state().projects.size(), 1);
    const Project& saved = app.state().projects[0];
    EXPECT_EQ(saved.name, "Brand refresh");
    EXPECT_EQ(saved.colorIndex, 3);
    // The fields held the text as typed until now; saving tidied " Links " and "/Renders//Final/"
    // before they were stored and made on the disk.
    EXPECT_EQ(folders(saved.roles), (QStringList {"Links", "Renders/Final"}));
    EXPECT_EQ(saved.roles[1].accepts, QSet<FileKind> {FileKind::video});
    EXPECT_TRUE(QDir(root + "/Links").exists());
    EXPECT_TRUE(QDir(root + "/Renders/Final").exists());
}

TEST_F(ProjectEditorTest, AFailedSaveKeepsTheTidyingAndShowsItsProblemUntilTheNextEdit)
{
    AppModel app(stateWith({}));
    app.projects().beginNewProject();
    // Here the draft is older than the editor, which has to pick it up when it is made.
    ProjectEditor editor;
    ASSERT_TRUE(editor.hasDraft());

    editor.setName("   ");
    // Set up after the edit above, so it counts only the change that save() itself makes.
    QSignalSpy names(&editor, &ProjectEditor::nameChanged);
    EXPECT_FALSE(awaitTask(editor.save()));
    EXPECT_EQ(editor.name(), "") << "the trimmed name is written back";
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(editor.problem(), "Give the project a name.") << "the write-back must not hide the problem";
    EXPECT_TRUE(editor.hasDraft());
    EXPECT_TRUE(app.state().projects.isEmpty());

    editor.setName("Acme");
    EXPECT_EQ(editor.problem(), "") << "an edit clears the problem";
    // With the name in order, the next rule in line is the one reported.
    EXPECT_FALSE(awaitTask(editor.save()));
    EXPECT_EQ(editor.problem(), "Choose the project's folder.");
    // A new project starts out pinned, so this sets the value it already has.
    editor.setPinned(true);
    EXPECT_EQ(editor.problem(), "Choose the project's folder.") << "no change, no clearing";
    editor.setPinned(false);
    EXPECT_EQ(editor.problem(), "");

    // A key field keeps the last letter typed; an unchanged key leaves the problem standing.
    editor.chooseFolder(QUrl::fromLocalFile(folder("Work/Acme")));
    editor.addSubfolder();
    editor.setRoleFolder(0, "Links");
    // A digit is no letter, so it empties the key that the row was given when it was added.
    editor.setRoleKey(0, "7");
    EXPECT_EQ(editor.project().roles[0].key, "");
    EXPECT_FALSE(awaitTask(editor.save()));
    EXPECT_EQ(editor.problem(), "Each subfolder key must be one letter.");
    // This is refused as well and the key was already empty, so nothing changes and the problem
    // stays.
    editor.setRoleKey(0, "%");
    EXPECT_EQ(editor.problem(), "Each subfolder key must be one letter.");
    // Keys are kept in lower case.
    editor.setRoleKey(0, "L");
    EXPECT_EQ(editor.project().roles[0].key, "l");
    EXPECT_EQ(editor.problem(), "");
    editor.setRoleKey(0, "lk");
    EXPECT_EQ(editor.project().roles[0].key, "k");
}

TEST_F(ProjectEditorTest, AFolderThatCannotBeCreatedShowsInTheSheetNotTheWindow)
{
    // A plain file stands where the project's folder should be. The path and the name taken from
    // it pass the rules, so the save gets as far as making "Links" and fails there.
    const QString blocker = writeFile(environment.root() + "/Work/file-not-folder");
    AppModel app(stateWith({}));
    app.projects().beginNewProject();
    ProjectEditor editor;
    editor.chooseFolder(QUrl::fromLocalFile(blocker));
    editor.addSubfolder();
    editor.setRoleFolder(0, "Links");

    EXPECT_FALSE(awaitTask(editor.save()));
    EXPECT_TRUE(editor.problem().contains("file-not-folder")) << editor.problem().toStdString();
    // The model's own problem, which the window would show, has to stay unset.
    EXPECT_EQ(app.accessProblem(), std::nullopt);
    EXPECT_TRUE(app.state().projects.isEmpty());
    EXPECT_TRUE(editor.hasDraft());
}

// The editor holds to the folder rules the state file is read by: a project it saves is never one
// the next start leaves out. A source's folder with subfolders is refused too, as the first run does.
TEST_F(ProjectEditorTest, FoldersNothingMayBeFiledIntoAreRefused)
{
    const QString downloads = folder("home/Downloads");
    AppModel app(stateWith({}, {{QUuid::createUuid(), "Downloads", downloads, "folder"}}));
    // Each folder breaks a different rule: the home folder itself, a folder among the program's
    // own files, a source, and a folder inside a source.
    const struct
    {
        QString folder;
        const char* problem;
    } cases[] = {
        {QDir::homePath(), "Your home folder can’t be a project, so pick a folder inside it."},
        {folder("varnholt-home/Inside"), "This folder holds Varnholt’s own files, so pick another folder."},
        {downloads, "You chose to sort this folder, so pick another folder."},
        {folder("home/Downloads/Brand"),
            "This folder is inside Downloads, which you chose to sort, so pick another folder."},
    };
    for (const auto& c : cases) {
        // Every round begins a new draft in the same app, in place of the one that the refused
        // save left open.
        app.projects().beginNewProject();
        ProjectEditor editor;
        editor.setName("Brand");
        editor.chooseFolder(QUrl::fromLocalFile(c.folder));
        // With a subfolder the draft passes validationProblem(), even for a source's folder, so
        // the refusal has to come from the folder check that save() makes as well.
        editor.addSubfolder();
        editor.setRoleFolder(0, "Links");
        EXPECT_FALSE(awaitTask(editor.save())) << c.folder.toStdString();
        EXPECT_EQ(editor.problem(), c.problem);
        EXPECT_TRUE(app.state().projects.isEmpty());
        // The check comes before anything is made, so a refused project leaves no folder behind.
        EXPECT_FALSE(QFileInfo::exists(c.folder + "/Links")) << c.folder.toStdString();
    }
}

TEST_F(ProjectEditorTest, SubfoldersFromExistingFoldersAndTemplates)
{
    const QString root = folder("Work/Acme");
    AppModel app(stateWith({}));
    app.projects().beginNewProject();
    ProjectEditor editor;
    // Follows the role list through the whole test and reports any change that breaks the rules
    // for Qt item models, such as rows removed without the matching signals.
    QAbstractItemModelTester tester(editor.roles());
    editor.chooseFolder(QUrl::fromLocalFile(root));
    // These two are on the disk but must not be offered: one is the program's folder for conflicts
    // by name, the other is hidden. With nothing else there, the project counts as having no
    // subfolders.
    folder("Work/Acme/_conflicts");
    folder("Work/Acme/.cache");

    editor.addSubfolder();
    editor.setRoleFolder(0, "Mine");
    awaitTask(editor.useExistingSubfolders());
    EXPECT_EQ(editor.problem(), "That folder has no subfolders yet.");
    // A search that finds nothing leaves the rows that were typed in.
    EXPECT_EQ(folders(editor.project().roles), QStringList {"Mine"});

    folder("Work/Acme/Renders");
    folder("Work/Acme/Links");
    // Folders that are found replace all the rows, "Mine" included. They come sorted by name,
    // whatever order they were made in, and here each key is the first letter of its folder.
    awaitTask(editor.useExistingSubfolders());
    EXPECT_EQ(editor.problem(), "");
    EXPECT_EQ(folders(editor.project().roles), (QStringList {"Links", "Renders"}));
    EXPECT_EQ(keys(editor.project().roles), (QStringList {"l", "r"}));
    EXPECT_EQ(editor.roles()->count(), 2);

    editor.applyTemplate(0);
    const QList<Role> first = editor.project().roles;
    // Applying the template again replaces its rows and doesn't add to them. The keys come out the
    // same, but each role gets a new id, so the rows are not taken for the earlier ones.
    editor.applyTemplate(0);
    ASSERT_EQ(editor.project().roles.size(), first.size());
    EXPECT_EQ(keys(editor.project().roles), keys(first));
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_NE(editor.project().roles[i].id, first[i].id);

    // The spies start after the templates, whose changes would otherwise be counted too.
    QSignalSpy removed(editor.roles(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(editor.roles(), &QAbstractItemModel::modelReset);
    // Removing a row has to be announced as just that: a reset would make a view build all its
    // rows again.
    editor.removeRole(1);
    EXPECT_EQ(removed.count(), 1) << "the other rows keep their place";
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(editor.roles()->count(), first.size() - 1);

    editor.clearSubfolders();
    EXPECT_EQ(editor.roles()->count(), 0);
}

TEST_F(ProjectEditorTest, EditsAStoredProjectAndWarnsAboutFilesLeftBehind)
{
    const QString root = folder("Work/Acme");
    folder("Work/Acme/Links");
    Project stored = projectWith({role("l", "Links")}, "Acme", root);
    stored.offloaded
        = OffloadNote {"Archive", std::nullopt, "/Projects/Acme", QDateTime::currentDateTimeUtc()};
    AppModel app(stateWith({stored}));
    ProjectEditor editor;
    // The flag in the draft says whether the project is new; with false the editor treats it as
    // one that is already stored.
    app.projects().setProjectDraft(ProjectDraft {stored, false});
    ASSERT_TRUE(editor.hasDraft());
    EXPECT_FALSE(editor.isNew());
    EXPECT_TRUE(editor.isOffloaded());
    EXPECT_EQ(editor.offloadedTitle(), "On Archive");

    // Reads the rows afresh at each call, since every edit can change the hint.
    const auto hint = [&] { return editor.roles()->rows().first().hint; };
    editor.setRoleFolder(0, "Graphics");
    EXPECT_EQ(hint(), "Files already in Links stay there");
    // Tidied, this is the stored name again, so the warning has to go.
    editor.setRoleFolder(0, "Links ");
    EXPECT_EQ(hint(), "");
    editor.setRoleFolder(0, "01 Graphics");
    EXPECT_EQ(hint(), "Shows as Graphics · Files already in Links stay there");
    // With another root the old "Links" is no longer a folder of this project, so only the part
    // about the shown name is left.
    editor.chooseFolder(QUrl::fromLocalFile(folder("Work/Other")));
    EXPECT_EQ(hint(), "Shows as Graphics");

    // Nothing reaches the model until Save.
    editor.markBackOnComputer();
    EXPECT_FALSE(editor.isOffloaded());
    // Dropping the draft leaves the stored project offloaded, although the working copy no longer
    // was.
    editor.dismiss();
    EXPECT_FALSE(editor.hasDraft());
    EXPECT_TRUE(app.state().projects[0].offloaded);

    // The same draft opened again starts from the stored project.
    app.projects().setProjectDraft(ProjectDraft {stored, false});
    EXPECT_EQ(editor.rootPath(), root);
    EXPECT_TRUE(editor.isOffloaded());
    editor.markBackOnComputer();
    editor.setName("Acme 2");
    EXPECT_TRUE(awaitTask(editor.save()));
    EXPECT_EQ(app.state().projects[0].name, "Acme 2");
    EXPECT_FALSE(app.state().projects[0].offloaded);
}

TEST_F(ProjectEditorTest, TheHintsLookAtTheDiskAgainWhenTheSheetOpensAgain)
{
    const QString root = folder("Work/Acme");
    const QString links = folder("Work/Acme/Links");
    const Project stored = projectWith({role("l", "Links")}, "Acme", root);
    AppModel app(stateWith({stored}));
    ProjectEditor editor;
    // The copy keeps the role's id, so the changed folder counts as a rename of the stored "Links"
    // and not as a new subfolder.
    Project renamed = stored;
    renamed.roles[0].folder = "Graphics";
    const auto hint = [&] { return editor.roles()->rows().first().hint; };

    app.projects().setProjectDraft(ProjectDraft {renamed, false});
    EXPECT_EQ(hint(), "Files already in Links stay there");
    editor.dismiss();

    // The same working copy again, but the old folder has gone in the meantime.
    ASSERT_TRUE(QDir(links).removeRecursively());
    // The draft is the same as before and only the disk has changed, so an answer remembered from
    // the first opening would be wrong here.
    app.projects().setProjectDraft(ProjectDraft {renamed, false});
    EXPECT_EQ(hint(), "");
}

TEST_F(ProjectEditorTest, TheOffloadDateReadsAsDayMonthAndYearOfTheLocale)
{
    // Noon UTC falls on 12 March in time zones from UTC-12 to UTC+11, so there the expected day
    // doesn't depend on the zone of the machine.
    Project stored = projectWith({}, "Acme", folder("Work/Acme"));
    stored.offloaded = OffloadNote {
        "Archive", std::nullopt, "/Projects/Acme", QDateTime(QDate(2024, 3, 12), QTime(12, 0), Qt::UTC)};
    AppModel app(stateWith({stored}));
    ProjectEditor editor;
    app.projects().setProjectDraft(ProjectDraft {stored, false});

    const struct
    {
        QLocale locale;
        const char* date;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 12, 2024"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "12 Mar 2024"},
        {QLocale(QLocale::German, QLocale::Germany), "12. März 2024"},
    };
    // A QLocale made without arguments is the current default. It is kept to be set again at the
    // end, because the default holds for the whole process and would reach later tests.
    const QLocale previous;
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        // The draft is not opened again between the rounds, so the text has to be made from the
        // default locale at each call.
        EXPECT_EQ(editor.offloadedDate(), QString::fromUtf8(c.date)) << c.locale.name().toStdString();
    }
    QLocale::setDefault(previous);
}

TEST_F(ProjectEditorTest, RemovingForgetsTheProjectAndKeepsItsFiles)
{
    const QString root = folder("Work/Acme");
    writeFile(root + "/Links/logo.svg");
    const Project stored = projectWith({role("l", "Links")}, "Acme", root);
    const Project other = projectWith({}, "Other", folder("Work/Other"));
    AppModel app(stateWith({stored, other}));
    ProjectEditor editor;

    app.projects().beginNewProject();
    editor.remove();
    EXPECT_TRUE(editor.hasDraft()) << "an unsaved project has nothing to remove";

    // Replaces the unsaved draft, which remove() left open.
    app.projects().setProjectDraft(ProjectDraft {stored, false});
    // The renamed working copy must still lead to the stored project, and the new name must not be
    // saved on the way.
    editor.setName("Renamed, not saved");
    editor.remove();
    EXPECT_FALSE(editor.hasDraft());
    ASSERT_EQ(app.state().projects.size(), 1);
    // The project that is left is told by its id, which shows that the right one was removed.
    EXPECT_EQ(app.state().projects[0].id, other.id);
    EXPECT_TRUE(QFile::exists(root + "/Links/logo.svg"));
}
