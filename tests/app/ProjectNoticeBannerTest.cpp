/*
 * Checks how long a project notice stays and what its banner offers meanwhile, using a real
 * AppModel and a delay that the test fires by hand. The notice lives in the model: a test puts it
 * there first, then makes the banner, which starts its wait at once. Firing that delay is what
 * takes the notice away, so the outcome is read back from the model.
 */
#include "app/ProjectNoticeBanner.h"
#include "AudioFakes.h"
#include "TestSupport.h"
#include "app/AppModel.h"

#include <QDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

class ProjectNoticeBannerTest : public ::testing::Test
{
protected:
    // Declared before the model, so it is set up first and torn down last.
    TestEnvironment environment;
    AppModel app {initialState()};

    AppState initialState()
    {
        AppState state;
        state.onboarded = true;
        return state;
    }

    QString folder(const QString& name)
    {
        QDir().mkpath(environment.root() + "/" + name);
        return environment.root() + "/" + name;
    }

    ProjectNotice notice(bool problem)
    {
        return {QUuid::createUuid(), "Notice", "folder.badge.plus", problem, std::nullopt, std::nullopt};
    }

    // A banner with a delay the test fires.
    std::pair<std::unique_ptr<ProjectNoticeBanner>, ManualDelay*> banner()
    {
        auto* delay = new ManualDelay;
        // The banner owns the delay; the raw pointer lets the test inspect and fire it, and is
        // valid just as long as the banner lives.
        return {std::make_unique<ProjectNoticeBanner>(&app, std::unique_ptr<RestartableDelay>(delay)), delay};
    }
};

} // namespace

TEST_F(ProjectNoticeBannerTest, AProblemLeavesAfterThreeSecondsAnythingElseAfterSix)
{
    for (const bool problem : {true, false}) {
        app.projects().setProjectNotice(notice(problem));
        auto [view, delay] = banner();
        EXPECT_EQ(delay->delay, problem ? 3s : 6s);
        ASSERT_TRUE(delay->isPending());
        delay->fire();
        EXPECT_FALSE(app.projects().projectNotice()) << problem;
    }
}

TEST_F(ProjectNoticeBannerTest, HoveringHoldsTheBannerAndLeavingStartsTheFullWaitAgain)
{
    app.projects().setProjectNotice(notice(false));
    auto [view, delay] = banner();
    view->setHovering(true);
    // The wait that ends while the pointer rests on the banner changes nothing.
    delay->fire();
    EXPECT_TRUE(app.projects().projectNotice());

    view->setHovering(false);
    // Two starts in all: one when the banner was made and one when the pointer left, so entering
    // the banner starts none.
    EXPECT_EQ(delay->restarts, 2);
    EXPECT_EQ(delay->delay, 6s);
    delay->fire();
    EXPECT_FALSE(app.projects().projectNotice());
}

TEST_F(ProjectNoticeBannerTest, ABannerNeverClearsTheNoticeThatReplacedIt)
{
    app.projects().setProjectNotice(notice(true));
    auto [view, delay] = banner();
    const ProjectNotice newer = notice(false);
    app.projects().setProjectNotice(newer);
    delay->fire();
    // The old banner's wait did end, but the model by then held a notice with another id, which
    // stays.
    EXPECT_EQ(app.projects().projectNotice(), newer);
}

TEST_F(ProjectNoticeBannerTest, EditAndUndoAreOfferedWhileTheyStillApply)
{
    awaitTask(app.projects().makeProjects({folder("Work/Client")}, 0, true));
    ASSERT_TRUE(app.projects().projectNotice());
    auto [one, delay] = banner();
    EXPECT_TRUE(one->canEdit());
    EXPECT_TRUE(one->canUndo());

    one->edit();
    ASSERT_TRUE(app.projects().projectDraft());
    EXPECT_EQ(app.projects().projectDraft()->project.name, "Client");
    EXPECT_FALSE(app.projects().projectDraft()->isNew);
    app.projects().setProjectDraft(std::nullopt);

    // The project deleted meanwhile: no "Edit".
    app.projects().deleteProject(app.state().projects.first().id);
    // The same banner is asked again: its answer follows the model's present state and is not
    // fixed when the banner is made.
    EXPECT_FALSE(one->canEdit());

    app.projects().forgetLastCreation();
    EXPECT_FALSE(one->canUndo());

    // Several projects offer only "Undo"; the undo's own notice offers neither.
    awaitTask(app.projects().makeProjects({folder("Work/A"), folder("Work/B")}, 0, true));
    auto [several, severalDelay] = banner();
    EXPECT_FALSE(several->canEdit());
    EXPECT_TRUE(several->canUndo());
    several->undo();
    // Client was deleted above, so an empty list means that one undo removed both A and B.
    EXPECT_TRUE(app.state().projects.isEmpty());
    auto [undone, undoneDelay] = banner();
    EXPECT_FALSE(undone->canEdit());
    EXPECT_FALSE(undone->canUndo());
}
