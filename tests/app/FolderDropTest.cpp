/*
 * Turns dropped folders into projects through Projects::makeProjects and checks what comes of each
 * drop. A drop can add projects to the state, open a draft in the editor or be refused; the tests
 * read the outcome from the notice, the last creation and the project list. Undoing or forgetting
 * a drop works on that last creation, which a later refused drop clears. The wording of the notice
 * is also checked directly, without a model.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "shell/menus/MenuCommands.h"

#include <QDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

class FolderDropTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Initialised from the environment, so it has to be declared after it.
    QString root = environment.root();

    QString folder(const QString& relative, const QStringList& subfolders = {})
    {
        const QString path = root + "/" + relative;
        QDir().mkpath(path);
        for (const QString& subfolder : subfolders)
            QDir().mkpath(path + "/" + subfolder);
        return path;
    }

    // The one source is home/Downloads, which is what the refusals about sorted folders are
    // measured against.
    AppState state(QList<Project> projects = {})
    {
        AppState result;
        result.sources = {{QUuid::createUuid(), "Downloads", folder("home/Downloads"), "arrow.down.circle"}};
        result.projects = std::move(projects);
        result.onboarded = true;
        return result;
    }

    Project existing(const QString& name, const QString& path)
    {
        return {QUuid::createUuid(), name, path, 0, {}, true, std::nullopt, std::nullopt};
    }
};

} // namespace

TEST_F(FolderDropTest, RefusalsAndTheirNotices)
{
    const QString workshop = folder("Workshop");
    const QString file = writeFile(root + "/notes.txt");
    AppModel app(state({existing("Workshop", workshop)}));
    // Links are compared by where they lead.
    makeLink(root + "/Shortcut", workshop.toUtf8());
    // Leads to Workshop/Deep, yet the notice names the link itself: the target decides the refusal
    // and the dropped name is what the user gets to read.
    makeLink(root + "/Inner link", folder("Workshop/Deep").toUtf8());
    makeLink(root + "/Incoming", (root + "/home/Downloads").toUtf8());

    // Some places break more than one rule. The root holds both the Workshop project and the
    // Downloads source, and the notice speaks of the projects, so the order of the rules shows in
    // the expected texts.
    const struct
    {
        QString dropped;
        QString notice;
    } cases[] = {
        {file, "Only folders can become projects"},
        {root + "/missing", "Only folders can become projects"},
        {"", "Only folders can become projects"}, // a web link
        {root + "/Shortcut", "Workshop is already a project"},
        {root + "/Inner link", "Inner link is inside Workshop"},
        {root + "/Incoming", "Incoming is a folder you sort from"},
        {workshop + "/", "Workshop is already a project"},
        {folder("Workshop/Inner"), "Inner is inside Workshop"},
        {root, QDir(root).dirName() + " holds other projects"},
        {"/", "/ holds other projects"}, // the project rules come first
        {folder("home"), "home is a folder you sort from"}, // the home folder and a folder holding a source
        {folder("home/Downloads"), "Downloads is a folder you sort from"},
        {folder("home/Downloads/Acme"), "Acme is inside Downloads"},
        {folder("varnholt-home/Inside"), "Inside holds Varnholt’s own files"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(awaitTask(app.projects().makeProjects({c.dropped}, 0, true)).isEmpty())
            << c.dropped.toStdString();
        ASSERT_TRUE(app.projects().projectNotice());
        EXPECT_EQ(app.projects().projectNotice()->text, c.notice);
        EXPECT_TRUE(app.projects().projectNotice()->isProblem);
        EXPECT_EQ(app.projects().projectNotice()->symbol, "exclamationmark.triangle");
        EXPECT_EQ(app.projects().lastCreation(), std::nullopt);
    }
    // None of the refused drops added anything: the one project is the Workshop the model started
    // with.
    EXPECT_EQ(app.state().projects.size(), 1);

    // A folder beside a project whose name starts the same is fine.
    EXPECT_EQ(awaitTask(app.projects().makeProjects({folder("Work")}, 0, true)).size(), 1u);
}

// A web link dropped alone is refused like any other non-folder, so the drop says why it made
// nothing; among folders it counts as one skipped.
TEST_F(FolderDropTest, DroppedWebLinksAreRefusedAsNotFolders)
{
    AppModel app(state());
    const QUrl link("https://example.com/brief.pdf");
    // A web link has no local path and becomes an empty string instead of vanishing, so it can
    // still be refused or counted. The trailing slash of the real folder is removed.
    EXPECT_EQ(
        droppedFolderPaths({link, QUrl::fromLocalFile(root + "/Work/")}), (QStringList {"", root + "/Work"}));

    EXPECT_TRUE(awaitTask(app.projects().makeProjects(droppedFolderPaths({link}), 0, true)).isEmpty());
    ASSERT_TRUE(app.projects().projectNotice());
    EXPECT_EQ(app.projects().projectNotice()->text, "Only folders can become projects");
    EXPECT_TRUE(app.projects().projectNotice()->isProblem);

    EXPECT_EQ(awaitTask(app.projects().makeProjects(
                            droppedFolderPaths({link, QUrl::fromLocalFile(folder("Work"))}), 0, true))
                  .size(),
        1);
    EXPECT_EQ(app.projects().projectNotice()->text, "Work is a project · 1 skipped");
}

TEST_F(FolderDropTest, AFolderBecomesAProjectWithItsSubfolders)
{
    const QString brand = folder("Brand", {"Links", "Renders", "Deliverables", ".cache", "_conflicts"});
    writeFile(brand + "/readme.txt");
    AppModel app(state());

    // The folder is given twice. The first makes the project and the second is refused as one that
    // exists, which is the "1 skipped" in the notice.
    const QList<Project> made = awaitTask(app.projects().makeProjects({brand, brand}, 0, true));
    ASSERT_EQ(made.size(), 1);
    const Project& project = app.state().projects.first();
    EXPECT_EQ(project.name, "Brand");
    EXPECT_EQ(project.rootPath, brand);
    // Five subfolders exist, but ".cache" and "_conflicts" are left out, and the loose readme.txt
    // doesn't count.
    ASSERT_EQ(project.roles.size(), 3);
    // Created third but listed first, as the subfolders are put in order of name. Its key comes
    // from its first letter.
    EXPECT_EQ(project.roles[0].folder, "Deliverables");
    EXPECT_EQ(project.roles[0].key, "d");
    EXPECT_TRUE(project.isPinned);
    ASSERT_TRUE(app.projects().projectNotice());
    EXPECT_EQ(app.projects().projectNotice()->text, "Brand is a project · 3 subfolders · 1 skipped");
    EXPECT_EQ(app.projects().projectNotice()->projectID, project.id);
    EXPECT_EQ(app.projects().projectNotice()->creationID, app.projects().lastCreation()->id);
    EXPECT_FALSE(app.projects().projectNotice()->isProblem);
}

TEST_F(FolderDropTest, FullSlotsAndInsertionPlace)
{
    QList<Project> projects;
    // Eight pinned projects leave one of the nine slots free, so of the two folders dropped next
    // the first is pinned and the second isn't.
    for (int index = 0; index < 8; ++index)
        projects.append(existing(QString("P%1").arg(index), folder(QString("Projects/P%1").arg(index))));
    AppModel app(state(projects));

    const QList<Project> made
        = awaitTask(app.projects().makeProjects({folder("New/One"), folder("New/Two")}, 0, false));
    ASSERT_EQ(made.size(), 2);
    // Both go in at position 0 and keep the order they were dropped in.
    EXPECT_EQ(app.state().projects[0].name, "One");
    EXPECT_EQ(app.state().projects[1].name, "Two");
    EXPECT_TRUE(app.state().projects[0].isPinned);
    EXPECT_FALSE(app.state().projects[1].isPinned);
    EXPECT_EQ(
        app.projects().projectNotice()->text, "Made 2 projects · slots are full, so it’s in the sidebar");
    // With two projects made there is no single one for the notice to point to.
    EXPECT_EQ(app.projects().projectNotice()->projectID, std::nullopt);

    // An insertion place beyond the end is taken as the end.
    awaitTask(app.projects().makeProjects({folder("New/Three")}, 99, false));
    EXPECT_EQ(app.state().projects.last().name, "Three");
    EXPECT_EQ(
        app.projects().projectNotice()->text, "Three is a project · slots are full, so it’s in the sidebar");
}

TEST_F(FolderDropTest, ManySubfoldersOpenTheEditor)
{
    QStringList twelve;
    for (int index = 1; index <= 12; ++index)
        twelve.append(QString::number(index));
    AppModel app(state());
    EXPECT_EQ(
        awaitTask(app.projects().makeProjects({folder("Twelve", twelve)}, 0, true)).first().roles.size(), 12);

    // Twelve subfolders still make a project at once; the thirteenth tips it over. The drop then
    // returns no project and leaves a new draft holding all 13 subfolders, so the state still has
    // just "Twelve".
    const QString thirteen = folder("Thirteen", twelve + QStringList {"13"});
    EXPECT_TRUE(awaitTask(app.projects().makeProjects({thirteen}, 0, true)).isEmpty());
    ASSERT_TRUE(app.projects().projectDraft());
    EXPECT_TRUE(app.projects().projectDraft()->isNew);
    EXPECT_EQ(app.projects().projectDraft()->project.roles.size(), 13);
    EXPECT_EQ(app.state().projects.size(), 1);
    EXPECT_EQ(app.projects().lastCreation(), std::nullopt);
}

TEST_F(FolderDropTest, UndoRemovesTheProjectsAndOnlyEmptyFoldersItMade)
{
    AppModel app(state());
    awaitTask(app.projects().makeProjects({folder("One"), folder("Two")}, 0, true));
    ASSERT_TRUE(app.projects().lastCreation());
    // One undo takes back the whole drop, both projects together, and the notice uses the plural
    // wording; a single project is named instead, as below.
    app.projects().undoLastCreation();
    EXPECT_TRUE(app.state().projects.isEmpty());
    EXPECT_EQ(app.projects().projectNotice()->text, "Those folders are no longer projects");
    EXPECT_EQ(app.projects().lastCreation(), std::nullopt);
    EXPECT_TRUE(QDir(root + "/One").exists()) << "project folders themselves are never touched";

    awaitTask(app.projects().makeProjects({folder("Solo")}, 0, true));
    app.projects().undoLastCreation();
    EXPECT_EQ(app.projects().projectNotice()->text, "Solo is no longer a project");
    const auto notice = app.projects().projectNotice();
    app.projects().undoLastCreation(); // nothing left to undo: nothing happens
    EXPECT_EQ(app.projects().projectNotice(), notice);
}

TEST_F(FolderDropTest, ForgettingADropClearsOnlyItsOwnBanner)
{
    AppModel app(state());
    awaitTask(app.projects().makeProjects({folder("One")}, 0, true));
    // Forgetting gives up the chance to undo and takes down the notice that belonged to that drop.
    app.projects().forgetLastCreation();
    EXPECT_EQ(app.projects().lastCreation(), std::nullopt);
    EXPECT_EQ(app.projects().projectNotice(), std::nullopt);

    awaitTask(app.projects().makeProjects({folder("Two")}, 0, true));
    awaitTask(app.projects().makeProjects(
        {root + "/nothing-here"}, 0, true)); // a refusal: the drop is no longer undoable
    EXPECT_EQ(app.projects().lastCreation(), std::nullopt);
    // The refusal has already cleared the last creation, so there is nothing to forget and the
    // refusal's own notice must stay up.
    app.projects().forgetLastCreation();
    ASSERT_TRUE(app.projects().projectNotice());
    EXPECT_TRUE(app.projects().projectNotice()->isProblem);
}

TEST(ProjectNoticeText, Parts)
{
    // Three empty subfolder records are enough, since the text uses just their number.
    const Project brand {
        QUuid::createUuid(), "Brand", "/x", 0, {{}, {}, {}}, true, std::nullopt, std::nullopt};
    // The first flag decides whether subfolders are mentioned, the number is how many were
    // skipped, and the last flag adds the words about full slots.
    EXPECT_EQ(Projects::projectNoticeText({brand}, true, 0, false), "Brand is a project · 3 subfolders");
    EXPECT_EQ(Projects::projectNoticeText({brand}, false, 0, false), "Brand is a project");
    // For two projects the subfolder count is left out even though the flag asks for it, and the
    // skipped count comes last.
    EXPECT_EQ(Projects::projectNoticeText({brand, brand}, true, 2, true),
        "Made 2 projects · slots are full, so it’s in the sidebar · 2 skipped");
}
