#include "FeedbackRecorder.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOperations.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A sorting model of a real source folder whose moves log can't take a line: a pipe stands in its
// place. Acme, in the first slot, has no subfolders.
class TriageJournalTest : public ::testing::Test
{
protected:
    TriageJournalTest()
    {
        Preferences::shared().setValue("batchDownloads", "off");
        Preferences::shared().setValue("groupRelatedFiles", false);
        QDir().mkpath(source());
        QDir().mkpath(acme.rootPath);
    }
    ~TriageJournalTest() override
    {
        finishFileWork();
        setFileOperationHooks({});
        Preferences::shared().remove("batchDownloads");
        Preferences::shared().remove("groupRelatedFiles");
    }

    QString source() const { return environment.root() + "/Downloads"; }

    void start()
    {
        AppState state;
        state.projects = {acme};
        state.sources = {{sourceID, "Downloads", source(), "folder"}};
        state.onboarded = true;
        state.save();
        app = std::make_unique<AppModel>(std::nullopt);
        model = app->sources().triageModel(sourceID);
        ASSERT_TRUE(model);
        TriageModel::Timing timing;
        timing.rescanDelay = 1h;
        timing.streakEndDelay = 1h;
        model->setTiming(timing);
        ASSERT_TRUE(waitUntil([&] { return !model->isLoading() && !model->isScanning(); }));
    }

    static void finishFileWork()
    {
        ASSERT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
    }

    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files); }
    QString toastText() const { return model->toast() ? model->toast()->text : QString(); }

    TestEnvironment environment;
    FeedbackRecorder feedback;
    QUuid sourceID = QUuid::createUuid();
    Project acme {QUuid::createUuid(), "Acme", environment.root() + "/Projects/Acme", 0, {}, true,
        std::nullopt, std::nullopt};
    std::unique_ptr<AppModel> app;
    TriageModel* model = nullptr;
};

} // namespace

// The first file goes, its line fails, and the filing stops there: that file stays undoable, the
// others stay where they are, back in the deck, and the person sees why. Undo brings the file back
// and, its line failing too, says so and can be retried.
TEST_F(TriageJournalTest, AFilingStopsAtTheFirstLineTheLogCannotTake)
{
    QList<FileItem> members;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        FileItem member;
        member.url = writeFile(source() + "/" + name, name);
        member.kind = FileKind::document;
        members.append(member);
    }
    start();
    // The action's announcement is written; the line of its first step (or undone step) is not.
    const auto failStepLines = [](bool undoing) {
        FileOperationHooks hooks;
        hooks.beforeRecording = [undoing](const MoveStep&, bool undone) {
            if (undone == undoing && QFileInfo(journalPath()).isFile()) {
                QFile::remove(journalPath());
                makeFifo(journalPath());
            }
        };
        setFileOperationHooks(hooks);
    };
    failStepLines(false);
    model->setQueue({*FileItem::group(members)});
    model->pressDigit(1);
    finishFileWork();

    const QStringList moved = filesIn(acme.rootPath);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(filesIn(source()).size(), 2);
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().record.steps,
        (QList<MoveStep> {
            MoveStep::moved(source() + "/" + moved.first(), acme.rootPath + "/" + moved.first())}));
    for (const QString& left : filesIn(source()))
        EXPECT_TRUE(model->deck().indexHolding(source() + "/" + left)) << left.toStdString();
    ASSERT_TRUE(model->toast() && model->toast()->isProblem);
    EXPECT_TRUE(toastText().contains("moves.jsonl")) << toastText().toStdString();

    QFile::remove(journalPath());
    failStepLines(true);
    model->undo();
    ASSERT_TRUE(waitUntil([&] { return !model->isUndoing(); }));
    setFileOperationHooks({});
    EXPECT_TRUE(filesIn(acme.rootPath).isEmpty());
    EXPECT_EQ(filesIn(source()).size(), 3);
    EXPECT_TRUE(toastText().contains("moves.jsonl")) << toastText().toStdString();
    EXPECT_TRUE(toastText().endsWith("You can retry Undo.")) << toastText().toStdString();
}

// A log that can't take the line announcing the action stops it before anything moves: every file
// stays where it is and in the deck, there is nothing to undo, and the person sees why.
TEST_F(TriageJournalTest, NothingMovesWhenTheLogCannotTakeTheAnnouncement)
{
    QList<FileItem> members;
    for (const char* name : {"one.pdf", "two.pdf"}) {
        FileItem member;
        member.url = writeFile(source() + "/" + name, name);
        member.kind = FileKind::document;
        members.append(member);
    }
    start();
    makeFifo(journalPath());
    model->setQueue({*FileItem::group(members)});
    model->pressDigit(1);
    finishFileWork();

    EXPECT_TRUE(filesIn(acme.rootPath).isEmpty());
    EXPECT_EQ(filesIn(source()).size(), 2);
    EXPECT_TRUE(model->history().isEmpty());
    for (const FileItem& member : members)
        EXPECT_TRUE(model->deck().indexHolding(member.url)) << member.url.toStdString();
    ASSERT_TRUE(model->toast() && model->toast()->isProblem);
    EXPECT_TRUE(toastText().contains("moves.jsonl")) << toastText().toStdString();
}
