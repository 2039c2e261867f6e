/*
 * Checks that RootState derives what the window shows from the application model. One test runs
 * the bare choice from a table; the others build a RootState over a real AppModel, change that
 * model and read the result back at once. Source folders are made under a temporary home that
 * belongs to the single test.
 */
#include "shell/RootState.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "offload/OffloadModel.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

// The two source rows differ only in hasModel, which decides between Triage and Gone. A failure
// prints the expected detail as its enum number.
TEST(RootDetail, ChosenBySelection)
{
    const QUuid id = QUuid::createUuid();
    const struct
    {
        std::optional<SidebarItem> selection;
        bool hasModel;
        RootState::Detail detail;
    } cases[] = {
        {std::nullopt, false, RootState::Detail::Empty},
        {SidebarItem::offload(), false, RootState::Detail::Offload},
        {SidebarItem::source(id), true, RootState::Detail::Triage},
        {SidebarItem::source(id), false, RootState::Detail::Gone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootState::detailFor(c.selection, c.hasModel), c.detail) << int(c.detail);
}

namespace {

class RootStateTest : public ::testing::Test
{
protected:
    TestEnvironment environment;

    // Makes the folder on disk and returns a source for it with a fresh id. It enters no state by
    // itself; the caller adds it.
    Source source(const QString& name)
    {
        const QString path = environment.root() + "/" + name;
        QDir().mkpath(path);
        return {QUuid::createUuid(), name, path, "folder"};
    }
};

} // namespace

TEST_F(RootStateTest, EachSourceGetsAScreenOfItsOwn)
{
    AppState state;
    const Source downloads = source("Downloads");
    const Source desktop = source("Desktop");
    state.sources = {downloads, desktop};
    state.onboarded = true;
    AppModel app(state);
    RootState root(&app);
    // Spied on after construction, so the final count covers just the four selections below:
    // Desktop, offload, an unknown id and none. Going from Downloads to Desktop keeps the detail
    // at Triage, yet counts as a change.
    QSignalSpy changed(&root, &RootState::detailChanged);

    EXPECT_EQ(root.detail(), RootState::Detail::Triage);
    EXPECT_EQ(root.triageModel(), app.sources().triageModel(downloads.id));
    const QString first = root.screenKey();

    app.setSelection(SidebarItem::source(desktop.id));
    EXPECT_EQ(root.triageModel(), app.sources().triageModel(desktop.id));
    EXPECT_NE(root.screenKey(), first);

    app.setSelection(SidebarItem::offload());
    EXPECT_EQ(root.detail(), RootState::Detail::Offload);
    EXPECT_EQ(root.triageModel(), nullptr);
    // One offload model for the application model, whoever asks.
    EXPECT_EQ(root.offload(), &OffloadModel::of(app));
    EXPECT_EQ(RootState(&app).offload(), root.offload());

    // A selection whose source went meanwhile.
    app.setSelection(SidebarItem::source(QUuid::createUuid()));
    EXPECT_EQ(root.detail(), RootState::Detail::Gone);

    app.setSelection(std::nullopt);
    EXPECT_EQ(root.detail(), RootState::Detail::Empty);
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(RootStateTest, TheBannerFollowsItsNotice)
{
    AppState state;
    state.onboarded = true;
    AppModel app(state);
    RootState root(&app);

    EXPECT_EQ(root.noticeKey(), "");
    // The folder does not exist, so the call leaves a notice. The second failure replaces that
    // notice and has to change the key.
    awaitTask(app.projects().makeProjects({environment.root() + "/not-there"}, 0, true));
    ASSERT_TRUE(app.projects().projectNotice());
    const QString notice = root.noticeKey();
    EXPECT_FALSE(notice.isEmpty());
    awaitTask(app.projects().makeProjects({environment.root() + "/also-not-there"}, 0, true));
    EXPECT_NE(root.noticeKey(), notice);
    app.projects().setProjectNotice(std::nullopt);
    EXPECT_EQ(root.noticeKey(), "");
}

TEST_F(RootStateTest, AChosenFolderBecomesTheSelectedSource)
{
    AppState state;
    state.onboarded = true;
    AppModel app(state);
    RootState root(&app);
    const Source folder = source("Inbox");
    // Nothing is selected by hand here: choosing the folder must both add the source and select
    // it.
    root.chooseFolder(QUrl::fromLocalFile(folder.path));
    ASSERT_EQ(app.state().sources.size(), 1);
    EXPECT_EQ(app.state().sources.first().path, folder.path);
    EXPECT_EQ(root.detail(), RootState::Detail::Triage);
}
