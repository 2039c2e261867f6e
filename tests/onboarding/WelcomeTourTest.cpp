/*
 * Runs one scenario in which a folder is dropped from the app's sources while a file from it is
 * still being moved. A hook holds the rename back, so the tour can finish in the middle of the
 * move, and a weak pointer shows whether the folder's model still lives. Opening the gate, waiting
 * for the running tasks and landing the card have to come in that order: the model goes only after
 * the last of them.
 */
#include "FeedbackRecorder.h"
#include "HookGate.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOperations.h"
#include "onboarding/OnboardingModel.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

// A Welcome Tour that switches off a folder while a file from it is still on its way: the folder's
// sorting model stays until the move is done, so the move gets its undo step.
TEST(WelcomeTour, KeepsASwitchedOffFoldersModelUntilItsFilesHaveMoved)
{
    TestEnvironment environment;
    FeedbackRecorder feedback;
    const QString downloads = environment.root() + "/Downloads";
    const QString desktop = environment.root() + "/Desktop";
    const QString acme = environment.root() + "/Work/Acme";
    QDir().mkpath(acme);
    QDir().mkpath(desktop);
    writeFile(downloads + "/report.pdf", "r");

    AppState state;
    state.onboarded = true;
    const Source downloadsSource {QUuid::createUuid(), "Downloads", downloads, "folder"};
    state.sources = {downloadsSource, {QUuid::createUuid(), "Desktop", desktop, "folder"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, std::nullopt, std::nullopt}};
    state.save();
    AppModel app(std::nullopt);
    // QPointer becomes null when the model is deleted, so the test can watch for that without
    // keeping the model alive.
    QPointer<TriageModel> model = app.sources().triageModel(downloadsSource.id);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->isStarted() && !model->isScanning() && !model->isLoading(); }));
    ASSERT_EQ(model->queue().size(), 1);

    HookGate gate;
    setFileOperationHooks({.beforeRenaming = [pass = gate.waiter()](const QString&) { pass(); }});
    // Digit 1 sends the only queued card to the first project, Acme. The rename then blocks on the
    // gate.
    model->pressDigit(1);
    ASSERT_TRUE(model->isBusy());

    app.startWelcomeTour();
    {
        OnboardingModel tour(&app);
        tour.toggle(downloads);
        tour.finish();
    }
    // Runs the event loop for a while, so that a deletion posted too early would have taken place
    // before the check.
    QTest::qWait(100);
    ASSERT_TRUE(model) << "the model stays while its file moves";

    gate.open();
    ASSERT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
    setFileOperationHooks({});
    EXPECT_TRUE(QFileInfo::exists(acme + "/report.pdf"));
    ASSERT_TRUE(model) << "its card is still in the air";
    EXPECT_EQ(model->history().size(), 1) << "the move was recorded for undo";
    for (const Flight& flight : model->flights())
        model->land(flight.id);
    EXPECT_TRUE(waitUntil([&] { return model.isNull(); })) << "and then it goes";
    EXPECT_EQ(app.state().sources.size(), 1);
}
