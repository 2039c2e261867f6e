/*
 * Checks which menu commands are enabled, what undo acts on, and what the commands do to the
 * model. The two rules behind this, menuEnabling() and undoTarget(), are plain functions and are
 * tested first with tables of inputs. The fixture tests then put MenuCommands over an AppModel
 * with one source and change the model directly, to see that the commands follow it. File manager
 * calls are caught by a scoped replacement.
 */
#include "shell/menus/MenuCommands.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "model/MoveRecord.h"
#include "platform/FileManager.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

TEST(MenuEnabling, FollowsOnboardingTheEditorTheActiveSourceAndGridMode)
{
    // Commands a row doesn't name are expected to be disabled, so comparing the whole struct also
    // catches one that is enabled too many.
    const struct
    {
        MenuInputs inputs;
        MenuEnabling enabled;
    } cases[] = {
        // Nothing selected: only the commands that need no source.
        {{.isOnboarding = false, .editorOpen = false, .hasActiveModel = false, .activeIsGrid = false},
            {.newProject = true, .welcomeTour = true, .addFolder = true}},
        // A source in deck mode.
        {{.isOnboarding = false, .editorOpen = false, .hasActiveModel = true, .activeIsGrid = false},
            {.newProject = true,
                .welcomeTour = true,
                .moveToTrash = true,
                .showInFileManager = true,
                .toggleGrid = true,
                .addFolder = true}},
        // In grid mode "Deselect All" joins them.
        {{.isOnboarding = false, .editorOpen = false, .hasActiveModel = true, .activeIsGrid = true},
            {.newProject = true,
                .welcomeTour = true,
                .moveToTrash = true,
                .showInFileManager = true,
                .deselectAll = true,
                .toggleGrid = true,
                .addFolder = true}},
        // The editor sheet disables what acts on cards, but not the grid.
        {{.isOnboarding = false, .editorOpen = true, .hasActiveModel = true, .activeIsGrid = true},
            {.newProject = true, .welcomeTour = true, .toggleGrid = true, .addFolder = true}},
        // Onboarding disables everything that needs the working layout.
        {{.isOnboarding = true, .editorOpen = false, .hasActiveModel = true, .activeIsGrid = true}, {}},
    };
    for (const auto& c : cases) {
        const MenuEnabling enabled = menuEnabling(c.inputs);
        // Rows have no names; the four inputs printed in order tell which one failed.
        EXPECT_EQ(enabled, c.enabled) << c.inputs.isOnboarding << c.inputs.editorOpen
                                      << c.inputs.hasActiveModel << c.inputs.activeIsGrid;
    }
}

TEST(UndoTarget, TheEditorFirstThenTheFolderDropThenTheSource)
{
    // The first condition that holds decides: with a folder drop and a source but no editor, the
    // drop wins. With none of the three, undo falls back to the focused field, as it does with the
    // editor open.
    const struct
    {
        bool editorOpen, hasLastCreation, hasActiveModel;
        UndoTarget target;
    } cases[] = {
        {true, true, true, UndoTarget::FocusedField},
        {false, true, true, UndoTarget::LastCreation},
        {false, true, false, UndoTarget::LastCreation},
        {false, false, true, UndoTarget::SortingModel},
        {false, false, false, UndoTarget::FocusedField},
    };
    for (const auto& c : cases)
        EXPECT_EQ(undoTarget(c.editorOpen, c.hasLastCreation, c.hasActiveModel), c.target)
            << c.editorOpen << c.hasLastCreation << c.hasActiveModel;
}

namespace {

// Each test builds its own AppModel from state() and then MenuCommands on a pointer to it.
// Declared in that order, the commands are destroyed before the model they point to.
class MenuCommandsTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Initialised from environment, so it has to stay declared after it.
    QString root = environment.root();

    QString folder(const QString& relative)
    {
        QDir().mkpath(root + "/" + relative);
        return root + "/" + relative;
    }

    AppState state()
    {
        AppState state;
        // The source's folder is really created on disk. The id is new on each call, so two states
        // made here are never equal.
        state.sources = {{QUuid::createUuid(), "Downloads", folder("Downloads"), "folder"}};
        state.onboarded = true;
        return state;
    }
};

} // namespace

TEST_F(MenuCommandsTest, EnabledStatesFollowTheModel)
{
    AppModel app(state());
    MenuCommands commands(&app);
    QSignalSpy changed(&commands, &MenuCommands::enablingChanged);
    EXPECT_TRUE(commands.canMoveToTrash());
    EXPECT_FALSE(commands.hasUpdater());

    // The open editor blocks what acts on cards, while the grid can still be toggled.
    app.projects().beginNewProject();
    EXPECT_FALSE(commands.canMoveToTrash());
    EXPECT_TRUE(commands.canToggleGrid());
    app.projects().setProjectDraft(std::nullopt);
    EXPECT_TRUE(commands.canMoveToTrash());

    // On the offload page no source is active, so there is no grid to toggle.
    app.setSelection(SidebarItem::offload());
    EXPECT_FALSE(commands.canToggleGrid());

    app.startWelcomeTour();
    EXPECT_FALSE(commands.canNewProject());
    EXPECT_FALSE(commands.canAddFolder());
    // One signal for each of the four steps: draft begun, draft dropped, offload page selected,
    // tour started. A step that signalled twice or not at all would show here.
    EXPECT_EQ(changed.count(), 4);

    // A command whose rule no longer holds does nothing.
    commands.newProject();
    EXPECT_FALSE(app.projects().projectDraft());
}

TEST_F(MenuCommandsTest, DeselectAllFollowsTheActiveSourcesGridMode)
{
    AppModel app(state());
    MenuCommands commands(&app);
    EXPECT_FALSE(commands.canDeselectAll());
    commands.toggleGrid();
    EXPECT_TRUE(app.sources().activeTriageModel()->isGrid());
    EXPECT_TRUE(commands.canDeselectAll());
    // Toggled on the model itself this time, so the command must follow the source's mode and not
    // its own last call.
    app.sources().activeTriageModel()->toggleGrid();
    EXPECT_FALSE(commands.canDeselectAll());
}

TEST_F(MenuCommandsTest, UndoTakesBackAFolderDropBeforeTheSource)
{
    AppModel app(state());
    MenuCommands commands(&app);
    // makeProjects() is a coroutine; it has to finish before lastCreation() can be read.
    awaitTask(app.projects().makeProjects({folder("Work/Client")}, 0, true));
    ASSERT_TRUE(app.projects().lastCreation());
    ASSERT_EQ(app.state().projects.size(), 1);

    // True means the undo was taken here. It also clears lastCreation(), so by the order tested
    // above the next undo would go to the source.
    EXPECT_TRUE(commands.undo());
    EXPECT_TRUE(app.state().projects.isEmpty());
    EXPECT_FALSE(app.projects().lastCreation());

    // With the editor open the undo belongs to its text fields.
    app.projects().beginNewProject();
    // False tells the caller that the undo was not taken here.
    EXPECT_FALSE(commands.undo());
}

TEST_F(MenuCommandsTest, AddingAFolderSelectsItAndAddsItOnce)
{
    AppModel app(state());
    MenuCommands commands(&app);
    // The trailing slash must not end up in the stored path, or the same folder given without it
    // below would be added a second time.
    commands.addFolderToSort(QUrl::fromLocalFile(folder("Desktop") + "/"));
    ASSERT_EQ(app.state().sources.size(), 2);
    const QUuid added = app.state().sources.last().id;
    EXPECT_EQ(app.state().sources.last().path, folder("Desktop"));
    EXPECT_EQ(app.selection(), SidebarItem::source(added));

    // Moves the selection away first, so that adding the known folder again visibly selects it.
    app.setSelection(SidebarItem::offload());
    commands.addFolderToSort(QUrl::fromLocalFile(folder("Desktop")));
    EXPECT_EQ(app.state().sources.size(), 2);
    EXPECT_EQ(app.selection(), SidebarItem::source(added));

    // A web address has no local path, so it adds no source.
    commands.addFolderToSort(QUrl("https://example.org/Desktop"));
    EXPECT_EQ(app.state().sources.size(), 2);
}

TEST_F(MenuCommandsTest, ShowMovesLogSelectsTheLogOnceItExists)
{
    QStringList revealed;
    QStringList opened;
    // Stands in for the desktop's file manager while it is in scope. Its functions write to the
    // two lists by reference, so the lists are declared before it.
    const ScopedFileManager fileManager({
        .reveal = [&](const QStringList& paths) { revealed += paths; },
        .openFolder = [&](const QString& folder) { opened += folder; },
    });
    AppModel app(state());
    MenuCommands commands(&app);
    QDir().mkpath(homeFolder());

    // With no moves logged yet there is no journal to point at, and the home folder is opened
    // instead.
    commands.showMovesLog();
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_EQ(opened, QStringList {homeFolder()});

    // Writes the first record, which brings the journal file into being; the same command now
    // reveals that file.
    appendToJournal(MoveRecord::make("Filed a file", {}));
    commands.showMovesLog();
    EXPECT_EQ(revealed, QStringList {journalPath()});
}
