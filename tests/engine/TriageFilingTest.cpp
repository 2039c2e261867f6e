#include "FeedbackRecorder.h"
#include "HookGate.h"
#include "MountFixture.h"
#include "MovesLog.h"
#include "TestSupport.h"
#include "WritingProcess.h"
#include "app/AppModel.h"
#include "engine/CardListModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "model/FileOperations.h"
#include "model/FileOpsError.h"
#include "model/PartialCopies.h"
#include "model/StoredForm.h"
#include "offload/LoopDrive.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"
#include "platform/Trash.h"
#include "triage/TriageScreen.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

Role projectRole(const QString& key, const QString& folder, QSet<FileKind> accepts)
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// The lines that record what was done.
QList<MoveRecord> journal()
{
    return recordedLines();
}

QStringList summaries(const QList<MoveRecord>& records)
{
    QStringList result;
    for (const MoveRecord& record : records)
        result.append(record.summary);
    return result;
}

QStringList names(const QList<FileItem>& cards)
{
    QStringList result;
    for (const FileItem& card : cards)
        result.append(card.title());
    return result;
}

bool exists(const QString& path)
{
    return itemExists(path);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A sorting model of a real source folder, in an application model that reads and saves its state
// file in a temporary home. Acme (first slot) has the subfolders "01 Links" (l, documents) and
// "Renders" (r, images); Beta (second slot) has none and lives on a second volume when there is one.
class TriageFilingTest : public ::testing::Test
{
protected:
    TriageFilingTest()
    {
        Preferences::shared().setValue("batchDownloads", "off");
        Preferences::shared().setValue("groupRelatedFiles", true);
        QDir().mkpath(source());
        acme = {QUuid::createUuid(), "Acme", environment.root() + "/Projects/Acme", 0,
            {projectRole("l", "01 Links", {FileKind::document}), projectRole("r", "Renders", {FileKind::image})}, true,
            std::nullopt, std::nullopt};
        for (const Role& each : std::as_const(acme.roles))
            QDir().mkpath(acme.urlForRole(each));
        if (QFileInfo("/dev/shm").isDir() && shm.isValid()) {
            beta.rootPath = shm.path() + "/Beta";
            secondVolume = deviceOf(shm.path()) != deviceOf(environment.root());
        } else {
            beta.rootPath = environment.root() + "/Projects/Beta";
        }
        QDir().mkpath(beta.rootPath);
    }
    ~TriageFilingTest() override
    {
        EXPECT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
        setFileOperationHooks({});
        Preferences::shared().remove("batchDownloads");
        Preferences::shared().remove("groupRelatedFiles");
    }

    static dev_t deviceOf(const QString& path)
    {
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_dev;
    }

    QString source() const { return environment.root() + "/Downloads"; }
    QString links() const { return acme.rootPath + "/01 Links"; }
    QString inSource(const QString& name) const { return source() + "/" + name; }

    // Files arriving one after another, the last one newest (the front card).
    void arrive(const QList<std::pair<QString, QByteArray>>& files)
    {
        for (const auto& [name, contents] : files) {
            EXPECT_TRUE(waitForFileClockTick());
            writeFile(inSource(name), contents);
        }
    }

    // Writes the state file, then starts the program's model on it and waits for the first scan.
    // `fromFile`: the state as the program reads it at start. Without it the model takes the state
    // as it is, as one changed while the program runs: a folder added to sort inside a project's,
    // which the state file's reader would leave out.
    void start(Hints hints = {}, const QList<Project>& others = {}, bool fromFile = true)
    {
        AppState state;
        state.projects = QList<Project> {acme, beta} + others;
        state.sources = {{sourceID, "Downloads", source(), "folder"}};
        state.onboarded = true;
        state.hints = std::move(hints);
        state.save();
        app = std::make_unique<AppModel>(fromFile ? std::nullopt : std::optional(state));
        model = app->sources().triageModel(sourceID);
        ASSERT_TRUE(model);
        TriageModel::Timing timing;
        timing.rescanDelay = 1h; // rescans only where a test asks
        timing.streakEndDelay = 1h;
        timing.conflictPause = 30ms;
        model->setTiming(timing);
        ASSERT_TRUE(waitUntil([&] { return !model->isLoading() && !model->isScanning(); }));
    }

    // What the flight layer does when the cards arrive on screen.
    void landAll()
    {
        const QList<Flight> flights = model->flights();
        for (const Flight& flight : flights)
            model->land(flight.id);
    }
    static void finishFileWork()
    {
        ASSERT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
    }
    // The filings' workers read the disk before anything moves; what they find comes back to the
    // deck after the cards have left it.
    void waitForChecks()
    {
        ASSERT_TRUE(waitUntil([&] { return model->filingsBeingChecked() == 0; }));
    }
    void waitForUndo()
    {
        ASSERT_TRUE(waitUntil([&] { return !model->isUndoing(); }));
    }

    // A card made by hand for a file written into the source.
    FileItem fileCard(const QString& name, const QByteArray& contents = "x")
    {
        writeFile(inSource(name), contents);
        FileItem item;
        item.url = inSource(name);
        item.kind = fileKind::classify(item.url, false);
        item.size = contents.size();
        return item;
    }
    // Delays in milliseconds, rounded, so that sums of steps compare exactly.
    static QList<int> delays(const QList<Flight>& flights)
    {
        QList<int> result;
        for (const Flight& flight : flights)
            result.append(qRound(flight.delay * 1000));
        return result;
    }

    QString toastText() const { return model->toast() ? model->toast()->text : QString(); }
    bool toastIsProblem() const { return model->toast() && model->toast()->isProblem; }
    int tallyAt(const FlightAnchor& anchor) const { return model->tally().counts.value(anchor); }
    QStringList queueNames() const { return names(model->queue()); }

    TestEnvironment environment;
    FeedbackRecorder feedback;
    QTemporaryDir shm {"/dev/shm/varnholt-test-XXXXXX"};
    bool secondVolume = false;
    QUuid sourceID = QUuid::createUuid();
    Project acme;
    Project beta {QUuid::createUuid(), "Beta", {}, 1, {}, true, std::nullopt, std::nullopt};
    std::unique_ptr<AppModel> app;
    QPointer<TriageModel> model;
};

// The child of the killed-filing test: files the group "one.pdf", "two.pdf", "three.pdf" of the
// state's source into its second slot (across volumes) and is killed while the third file's copy
// is checked, before that file has moved.
int fileAGroupAndDie()
{
    int copies = 0;
    setFileOperationHooks({.beforeVerifying = [&copies](const QString&) {
        if (++copies == 3)
            ::kill(::getpid(), SIGKILL);
    }});
    AppModel app(std::nullopt);
    TriageModel* model = app.sources().triageModel(app.state().sources.first().id);
    if (!model || !waitUntil([&] { return !model->isLoading() && !model->isScanning(); }))
        return 2;
    QList<FileItem> members;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        FileItem member;
        member.url = app.state().sources.first().path + "/" + name;
        member.kind = FileKind::document;
        members.append(member);
    }
    model->setQueue({*FileItem::group(members)});
    model->pressDigit(2);
    // The copy of the third file ends the process; the parent kills one that never gets there.
    QEventLoop().exec();
    return 3;
}

const bool childRegistered = registerChildWork("killed-filing", &fileAGroupAndDie);

} // namespace

TEST_F(TriageFilingTest, DigitThenLetterFilesIntoTheSubfolderAndRecordsIt)
{
    arrive({{"photo.png", "pixels"}, {"brief.pdf", "pages"}});
    start();
    ASSERT_EQ(queueNames(), (QStringList {"brief.pdf", "photo.png"}));
    // The slot bar reads what landed from the screen's slot list.
    TriageScreen screen;
    screen.setModel(model.get());
    const auto slotRole = [&](const char* role) {
        const QAbstractItemModel* list = screen.slotProjects();
        return list->data(list->index(0, 0), list->roleNames().key(role));
    };

    model->pressDigit(1);
    EXPECT_EQ(model->pendingProjectID(), acme.id);
    EXPECT_EQ(model->bumps().value(FlightAnchor::slot(acme.id)), 1);
    EXPECT_TRUE(model->flights().isEmpty()) << "nothing moves before the subfolder is named";

    QSignalSpy stateChanges(app.get(), &AppModel::stateChanged);
    EXPECT_TRUE(model->pressLetter("L"));
    EXPECT_EQ(toastText(), "brief.pdf → Acme / Links");
    EXPECT_EQ(model->pendingProjectID(), std::nullopt);
    EXPECT_EQ(model->streak(), 1);
    EXPECT_EQ(queueNames(), (QStringList {"photo.png"}));
    ASSERT_EQ(model->flights().size(), 1);
    const Flight flight = model->flights().first();
    EXPECT_EQ(flight.target, FlightAnchor::slot(acme.id));
    EXPECT_EQ(flight.card, FlightAnchor::deck());
    EXPECT_DOUBLE_EQ(flight.delay, 0);
    EXPECT_TRUE(flight.startsLeaning) << "the card leant towards the pending slot";
    EXPECT_TRUE(model->movingIDs().contains(inSource("brief.pdf")));

    landAll();
    finishFileWork();
    EXPECT_TRUE(exists(links() + "/brief.pdf"));
    EXPECT_FALSE(exists(inSource("brief.pdf")));
    EXPECT_TRUE(model->movingIDs().isEmpty());
    EXPECT_EQ(model->filedCounts().value(acme.id), 1);
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 1);
    EXPECT_EQ(model->bumps().value(FlightAnchor::slot(acme.id)), 2);
    EXPECT_EQ(names(model->recentLandings().value(acme.id)), (QStringList {"brief.pdf"}));
    EXPECT_EQ(slotRole("count").toInt(), 1);
    EXPECT_EQ(slotRole("bump").toInt(), 2);
    EXPECT_EQ(slotRole("recentKinds").toStringList(), (QStringList {"document"}));
    // The fan shows the file where it went, once its move is recorded.
    EXPECT_EQ(slotRole("recentPictures").toStringList(), (QStringList {links() + "/brief.pdf"}));
    EXPECT_EQ(feedback.played(), (QStringList {"note 0"})) << "slot 1, first of a streak";

    ASSERT_EQ(model->history().size(), 1);
    const HistoryEntry& entry = model->history().first();
    EXPECT_EQ(entry.record.summary, "brief.pdf → Acme/Links");
    EXPECT_EQ(entry.record.steps,
        (QList<MoveStep> {MoveStep::moved(inSource("brief.pdf"), links() + "/brief.pdf")}));
    EXPECT_EQ(entry.roleCounts, (QMap<QString, int> {{"Links", 1}}));
    EXPECT_EQ(entry.target, FlightAnchor::slot(acme.id));

    // The moves log announces the move, then holds its record as one compact line of file URLs.
    const QList<QByteArray> lines = readFile(journalPath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    const MoveRecord announced = moveRecordFromJson(QJsonDocument::fromJson(lines[0]).object());
    EXPECT_EQ(announced.id, entry.record.id);
    EXPECT_TRUE(announced.steps.isEmpty());
    EXPECT_EQ(stepsOf(announced.intended), entry.record.steps);
    const QJsonObject line = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(line["id"].toString(), stored::uuidText(entry.record.id));
    EXPECT_EQ(line["summary"].toString(), "brief.pdf → Acme/Links");
    const QJsonObject moved = line["steps"].toArray().first().toObject()["moved"].toObject();
    EXPECT_EQ(moved["from"].toString(), fileUrlText(inSource("brief.pdf")));
    EXPECT_EQ(moved["to"].toString(), fileUrlText(links() + "/brief.pdf"));
    const MoveRecord logged = journal().first();
    EXPECT_EQ(logged.id, entry.record.id);
    EXPECT_EQ(logged.steps, entry.record.steps);
    EXPECT_LE(qAbs(logged.date.secsTo(entry.record.date)), 1);

    // The hints learnt the file's name for Acme, and the state file holds them.
    EXPECT_EQ(stateChanges.size(), 1) << "one learnt file, one save";
    app->waitForSaves();
    const Hints saved = AppState::load().hints;
    EXPECT_EQ(saved.byToken.value("brief").value(stored::uuidText(acme.id)), 1);
    EXPECT_EQ(saved, app->state().hints);
}

TEST_F(TriageFilingTest, ABatchFliesMemberByMemberIntoTheSubfoldersOfItsKinds)
{
    start();
    const FileItem four
        = *FileItem::batch({fileCard("a.png"), fileCard("b.pdf"), fileCard("c.png"), fileCard("d.pdf")});
    model->setQueue({four});

    model->pressDigit(1);
    model->pressDigit(1);
    EXPECT_EQ(delays(model->flights()), (QList<int> {0, 70, 140, 210}));
    EXPECT_EQ(toastText(), "4 files → Acme / Renders, Links");
    finishFileWork();
    EXPECT_TRUE(exists(acme.rootPath + "/Renders/c.png"));
    EXPECT_TRUE(exists(links() + "/d.pdf"));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().record.summary, "4 files → Acme/Renders, Links");
    EXPECT_EQ(model->history().first().roleCounts, (QMap<QString, int> {{"Links", 2}, {"Renders", 2}}));
}

// Filing a batch is one action: its files move in one pass off the main thread, each logged before
// the next moves, and the hints they teach and the batch count are saved once.
TEST_F(TriageFilingTest, ABatchOfFiftyMovesInOnePassAndSavesOnce)
{
    start();
    QList<FileItem> files;
    for (int index = 0; index < 50; ++index)
        files.append(fileCard(QStringLiteral("scan-%1.pdf").arg(index)));
    model->setQueue({*FileItem::batch(files)});
    std::atomic<int> renames = 0;
    QList<int> loggedBefore; // written on the worker, read once it has finished
    setFileOperationHooks({.beforeRenaming = [&](const QString&) {
        loggedBefore.append(int(journal().size()));
        ++renames;
    }});
    const int savesBefore = app->savesRequested();

    model->pressDigit(1);
    model->pressDigit(1);
    // The main thread takes no turn meanwhile: a move that waited for it would never come.
    QDeadlineTimer deadline(waitBudget(eventWait));
    while (renames < 50 && !deadline.hasExpired())
        QThread::msleep(2);
    EXPECT_EQ(renames, 50);
    finishFileWork();
    setFileOperationHooks({});

    QList<int> inOrder;
    for (int index = 0; index < 50; ++index)
        inOrder.append(index);
    EXPECT_EQ(loggedBefore, inOrder) << "each move is logged before the next starts";
    EXPECT_TRUE(exists(links() + "/scan-49.pdf"));
    EXPECT_EQ(app->savesRequested() - savesBefore, 1);
    app->waitForSaves();
    const AppState saved = AppState::load();
    EXPECT_EQ(saved.batchesHandled, 1);
    EXPECT_EQ(saved.hints, app->state().hints);
    EXPECT_EQ(saved.hints.byToken.value("scan").value(stored::uuidText(acme.id)), 50);
}

// Keys that come faster than the window lands cards keep only a few in the air: the oldest lands
// at once, through the same landing as any other, so every card is counted once. One action's own
// cards (a selection of the grid) all fly.
TEST_F(TriageFilingTest, KeysFasterThanLandingsKeepOnlyAFewCardsInTheAir)
{
    constexpr int singles = 30;
    constexpr int selected = TriageModel::flightsAtOnce + 3;
    for (int index = 0; index < singles + selected; ++index)
        writeFile(inSource(QStringLiteral("note %1.txt").arg(index)), "n");
    start();
    const FlightAnchor slot = FlightAnchor::slot(beta.id);
    QSet<QUuid> launched;
    const auto inTheAir = [&] {
        for (const Flight& flight : model->flights())
            launched.insert(flight.id);
        return model->flights().size();
    };

    // Nothing lands by itself here: no flight layer draws the cards.
    for (int key = 1; key <= singles; ++key) {
        model->pressDigit(2); // Beta has no subfolders: the front card goes at once
        ASSERT_EQ(inTheAir(), std::min<qsizetype>(key, TriageModel::flightsAtOnce)) << "key " << key;
        ASSERT_EQ(tallyAt(slot), launched.size() - model->flights().size())
            << "every card out of the air landed once, no card in it did";
    }
    EXPECT_EQ(launched.size(), singles);

    model->toggleGrid();
    model->selectAll();
    ASSERT_EQ(model->selection().size(), selected);
    model->pressDigit(2);
    EXPECT_EQ(inTheAir(), selected) << "the earlier cards landed, this action's all fly";
    EXPECT_EQ(tallyAt(slot), singles);

    const QUuid first = model->flights().first().id;
    landAll();
    model->land(first); // a second report changes nothing
    EXPECT_EQ(tallyAt(slot), singles + selected);
    EXPECT_EQ(feedback.played().filter(QRegularExpression("^note ")).size(), singles + selected)
        << "one landing sound per card";
    finishFileWork();
    EXPECT_EQ(QDir(beta.rootPath).entryList(QDir::Files).size(), singles + selected);
    EXPECT_EQ(model->filedCounts().value(beta.id), singles + selected);
}

TEST_F(TriageFilingTest, OneFailedFileOfAGroupComesBackAlone)
{
    start();
    const FileItem group
        = *FileItem::group({fileCard("alpha.pdf"), fileCard("bravo.pdf"), fileCard("charlie.pdf")});
    model->setQueue({group, fileCard("z.txt")});
    // The failure comes after the card has landed.
    const SystemError failure = SystemError::fromErrno("move bravo.pdf", EIO);
    HookGate gate;
    setFileOperationHooks({.beforeRenaming = [failure, pass = gate.waiter()](const QString& target) {
        if (!target.endsWith("/bravo.pdf"))
            return;
        pass();
        failure.raise();
    }});

    model->pressDigit(1);
    model->pressLetter("l");
    landAll();
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 3);
    gate.open();
    finishFileWork();
    EXPECT_EQ(toastText(), failure.message());
    EXPECT_EQ(queueNames(), (QStringList {"bravo.pdf", "z.txt"}));
    ASSERT_EQ(model->history().size(), 1);
    const HistoryEntry& entry = model->history().first();
    EXPECT_EQ(entry.record.steps,
        (QList<MoveStep> {MoveStep::moved(inSource("alpha.pdf"), links() + "/alpha.pdf"),
            MoveStep::moved(inSource("charlie.pdf"), links() + "/charlie.pdf")}));
    EXPECT_EQ(entry.item.title(), "alpha.pdf + 1");
    EXPECT_EQ(model->filedCounts().value(acme.id), 2);
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 2);
    EXPECT_TRUE(model->recentLandings().value(acme.id).isEmpty()) << "the group held the failed file";
    app->waitForSaves();
    const Hints saved = AppState::load().hints;
    EXPECT_EQ(saved.byToken.value("charlie").value(stored::uuidText(acme.id)), 1);
    EXPECT_FALSE(saved.byToken.contains("bravo"));
}

TEST_F(TriageFilingTest, AGroupLeavesItsClashingFileInTheDeck)
{
    writeFile(links() + "/y.pdf", "other");
    start();
    const FileItem group = *FileItem::group({fileCard("x.pdf"), fileCard("y.pdf"), fileCard("z.pdf")});
    model->setQueue({group});
    model->pressDigit(1);
    model->pressLetter("l");
    waitForChecks();
    EXPECT_EQ(toastText(), "x.pdf + 1 → Acme / Links");
    EXPECT_EQ(queueNames(), (QStringList {"y.pdf"}));
    ASSERT_EQ(model->flights().size(), 1);
    EXPECT_EQ(model->flights().first().item.title(), "x.pdf + 1");
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
    EXPECT_EQ(model->conflict()->item.url, inSource("y.pdf"));
    finishFileWork();
    EXPECT_TRUE(exists(links() + "/z.pdf"));
    EXPECT_EQ(readFile(inSource("y.pdf")), "x");
}

TEST_F(TriageFilingTest, FilesAlreadyInTheProjectAreRefused)
{
    const Project here {QUuid::createUuid(), "Here", source(), 2, {}, true, std::nullopt, std::nullopt};
    arrive({{"brief.pdf", "b"}});
    start({}, {here}, false);
    model->pressDigit(1);
    model->pressDigit(3);
    waitForChecks();
    EXPECT_EQ(toastText(), "These files are already in Here. Give it a subfolder to file into.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(model->pendingProjectID(), acme.id) << "a refused filing leaves the pending project";
    EXPECT_EQ(model->streak(), 0);
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf"}));
    EXPECT_TRUE(model->flights().isEmpty());
    EXPECT_TRUE(model->movingIDs().isEmpty());
    finishFileWork();
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(QFile::exists(journalPath()));
    EXPECT_EQ(readFile(inSource("brief.pdf")), "b");
}

// In the grid, the files the check refuses come back where they were, still selected, and a
// refused card of several takes the whole filing back: nothing of it moves.
TEST_F(TriageFilingTest, ARefusedGridFilingPutsEveryCardBack)
{
    const Project here {QUuid::createUuid(), "Here", source(), 2,
        {projectRole("l", "", {FileKind::document}), projectRole("r", "Renders", {FileKind::image})}, true, std::nullopt,
        std::nullopt};
    arrive({{"a.png", "a"}, {"b.txt", "b"}, {"c.pdf", "c"}, {"d.png", "d"}});
    start({}, {here}, false);
    ASSERT_EQ(queueNames(), (QStringList {"d.png", "c.pdf", "b.txt", "a.png"}));
    model->toggleGrid();
    model->extendSelection(inSource("d.png"), false);
    model->extendSelection(inSource("c.pdf"), false);
    model->extendSelection(inSource("a.png"), false);
    ASSERT_EQ(model->selection(), (QSet<QString> {inSource("c.pdf"), inSource("a.png")}));
    // By kind: a.png to Renders, c.pdf to the top level, which is where it is.
    model->pressDigit(3);
    model->pressDigit(3);
    waitForChecks();
    EXPECT_EQ(toastText(), "These files are already in Here. Give it a subfolder to file into.");
    EXPECT_EQ(queueNames(), (QStringList {"d.png", "c.pdf", "b.txt", "a.png"}));
    EXPECT_EQ(model->selection(), (QSet<QString> {inSource("c.pdf"), inSource("a.png")}));
    EXPECT_TRUE(model->flights().isEmpty());
    EXPECT_EQ(model->pendingProjectID(), here.id);
    finishFileWork();
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(QFile::exists(journalPath()));
    EXPECT_TRUE(exists(inSource("a.png")));
    EXPECT_FALSE(exists(source() + "/Renders/a.png"));
}

TEST_F(TriageFilingTest, TrashedCardsFlyApartOneAfterAnother)
{
    start();
    const FileItem group = *FileItem::group({fileCard("a.pdf"), fileCard("b.pdf"), fileCard("c.pdf")});
    const FileItem pair = *FileItem::batch({fileCard("d.png"), fileCard("e.png")});
    const FileItem single = fileCard("f.txt");
    model->setQueue({group, pair, single, fileCard("g.txt")});

    model->trash();
    EXPECT_EQ(toastText(), "3 files → Trash");
    EXPECT_EQ(delays(model->flights()), (QList<int> {0, 90, 180}));
    EXPECT_EQ(model->flights().first().item.title(), "a.pdf") << "a group flies apart file by file";

    model->toggleGrid();
    model->extendSelection(single.url, false);
    model->trash();
    EXPECT_EQ(toastText(), "3 files → Trash") << "the batch and the single card";
    const QList<Flight> flights = model->flights().mid(3);
    EXPECT_EQ(delays(flights), (QList<int> {0, 90, 180}));
    EXPECT_EQ(flights[0].card, FlightAnchor::cell(pair.url));
    EXPECT_EQ(flights[2].card, FlightAnchor::cell(single.url));
    EXPECT_EQ(queueNames(), (QStringList {"g.txt"}));
    finishFileWork();
    EXPECT_EQ(model->trashedCount(), 6);
    const QList<MoveRecord> lines = journal();
    ASSERT_EQ(lines.size(), 6) << "one line per file";
    // Each trash is one action, whose lines share its id, each line naming its own card.
    QHash<QString, QUuid> actionOf;
    for (const MoveRecord& line : lines)
        actionOf.insert(line.summary, line.id);
    EXPECT_EQ(QSet(actionOf.keyBegin(), actionOf.keyEnd()),
        (QSet<QString> {"a.pdf → Trash", "b.pdf → Trash", "c.pdf → Trash", "d.png → Trash", "e.png → Trash",
            "f.txt → Trash"}));
    EXPECT_EQ(actionOf.value("b.pdf → Trash"), actionOf.value("a.pdf → Trash"));
    EXPECT_EQ(actionOf.value("c.pdf → Trash"), actionOf.value("a.pdf → Trash"));
    EXPECT_EQ(actionOf.value("e.png → Trash"), actionOf.value("d.png → Trash"));
    EXPECT_EQ(actionOf.value("f.txt → Trash"), actionOf.value("d.png → Trash"))
        << "the batch and the single card";
    EXPECT_NE(actionOf.value("d.png → Trash"), actionOf.value("a.pdf → Trash"));
}

TEST_F(TriageFilingTest, ReturnLeavesCardsWithoutASuggestionSelected)
{
    arrive({{"scan.pdf", "same"}, {"scan (1).pdf", "same"}, {"copy (1).txt", "other"}, {"copy.txt", "other"},
        {"invoice.pdf", "bill"}});
    Hints hints;
    hints.byToken = {{"invoice", {{stored::uuidText(acme.id), 4}}}};
    start(hints);
    model->toggleGrid();
    model->clearSelection();
    model->extendSelection(inSource("scan (1).pdf"), false);
    model->extendSelection(inSource("copy (1).txt"), false);
    model->extendSelection(inSource("invoice.pdf"), false);

    model->acceptSuggestions();
    EXPECT_EQ(toastText(), "2 without a suggestion stayed selected");
    EXPECT_FALSE(toastIsProblem());
    EXPECT_EQ(model->selection(), (QSet<QString> {inSource("scan (1).pdf"), inSource("copy (1).txt")}));
    finishFileWork();
    EXPECT_TRUE(exists(links() + "/invoice.pdf"));
    EXPECT_TRUE(exists(inSource("scan (1).pdf")));
}

TEST_F(TriageFilingTest, AProjectWithoutSubfoldersFilesAtOnceAcrossVolumes)
{
    if (!secondVolume)
        GTEST_SKIP() << "/dev/shm is not a second file system here";
    ASSERT_NE(deviceOf(beta.rootPath), deviceOf(source()));
    arrive({{"logo.svg", "<svg/>"}, {"notes.txt", "words"}, {"song.mp3", "tune"}});
    start();
    model->toggleGrid();
    model->selectAll();

    QSignalSpy stateChanges(app.get(), &AppModel::stateChanged);
    model->pressDigit(2);
    EXPECT_EQ(model->pendingProjectID(), std::nullopt);
    EXPECT_EQ(toastText(), "3 files → Beta");
    for (const Flight& flight : model->flights()) {
        EXPECT_EQ(flight.card, FlightAnchor::cell(flight.item.url));
        EXPECT_FALSE(flight.startsLeaning);
    }
    EXPECT_EQ(delays(model->flights()), (QList<int> {0, 40, 80}));
    EXPECT_TRUE(model->selection().isEmpty());

    finishFileWork();
    landAll();
    for (const char* name : {"logo.svg", "notes.txt", "song.mp3"}) {
        EXPECT_FALSE(readFile(beta.rootPath + "/" + name).isEmpty()) << name;
        EXPECT_FALSE(exists(inSource(name))) << name;
    }
    EXPECT_EQ(model->filedCounts().value(beta.id), 3);
    EXPECT_EQ(stateChanges.size(), 1) << "one filing, one save";
    ASSERT_EQ(model->history().size(), 3) << "one entry per card";
    EXPECT_TRUE(model->history().first().roleCounts.isEmpty()) << "the project folder has no label";
    EXPECT_EQ(
        model->history().first().record.summary, model->history().first().item.title() + " → Beta/Top level");
    // One action: every line, the announcement's too, under its id; each card undone by itself.
    const QList<MoveRecord> lines = journal();
    ASSERT_EQ(lines.size(), 3);
    for (const MoveRecord& line : lines) {
        EXPECT_EQ(line.id, announcementLines().first().id);
        EXPECT_TRUE(line.summary.endsWith(" → Beta/Top level")) << line.summary.toStdString();
    }
    EXPECT_EQ(announcementLines().first().summary, "3 files → Beta");
    QSet<QUuid> entries;
    for (const HistoryEntry& entry : model->history())
        entries.insert(entry.record.id);
    EXPECT_EQ(entries.size(), 3);

    // Undo copies the last card back across the volumes.
    const QString last = model->history().last().item.url;
    model->undo();
    waitForUndo();
    EXPECT_TRUE(exists(last));
    EXPECT_FALSE(exists(beta.rootPath + "/" + lastPathComponent(last)));
    EXPECT_EQ(model->filedCounts().value(beta.id), 2);
    EXPECT_EQ(model->history().size(), 2) << "the other cards stay in Undo";

    // One card says where it went.
    model->toggleGrid();
    model->pressDigit(2);
    EXPECT_EQ(toastText(), lastPathComponent(last) + " → Beta / Top level");
    finishFileWork();
}

// A file that another program is still writing, filed onto another volume, keeps everything written
// to it: it stays, its card comes back saying why, and the moves log says the move wasn't done. Once
// the writer is finished it files as any other; an undo while the filed copy is being written waits.
TEST_F(TriageFilingTest, AFileStillBeingWrittenIsNotMovedAcrossVolumes)
{
    if (!secondVolume)
        GTEST_SKIP() << "/dev/shm is not a second file system here";
    const QString capture = inSource("capture.log");
    const MoveStep filed = MoveStep::moved(capture, beta.rootPath + "/capture.log");
    const auto lines = [](const QString& path) { return readFile(path).count('\n'); };
    auto writer = std::make_unique<WritingProcess>(capture, WritingProcess::Pace::lineEveryTenth);
    ASSERT_TRUE(writer->opened());
    ASSERT_TRUE(waitUntil([&] { return lines(capture) >= 2; }));
    start();
    ASSERT_EQ(queueNames(), QStringList {"capture.log"});

    model->pressDigit(2);
    finishFileWork();
    landAll();
    const QString message
        = QString::fromUtf8("capture.log is still being written. Try again once it’s finished.");
    EXPECT_EQ(toastText(), message);
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(queueNames(), QStringList {"capture.log"}) << "the card is back";
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_EQ(model->filedCounts().value(beta.id), 0);
    EXPECT_TRUE(journal().isEmpty()) << "nothing is logged as moved";
    EXPECT_EQ(announcedSteps(), QList {filed});
    EXPECT_EQ(notDoneSteps(), QList {filed}) << "the announced move is said not to be done";
    EXPECT_EQ(entriesOf(beta.rootPath), QStringList {}) << "no copy, no partial copy";

    // What the writer writes afterwards is in the file, every line of it.
    ASSERT_TRUE(exists(capture));
    const qsizetype written = lines(capture);
    ASSERT_TRUE(waitUntil([&] { return lines(capture) >= written + 3; }));
    writer.reset();
    QByteArray expected;
    for (qsizetype line = 1; line <= lines(capture); ++line)
        expected += "line " + QByteArray::number(line) + '\n';
    EXPECT_EQ(readFile(capture), expected);

    model->pressDigit(2);
    finishFileWork();
    landAll();
    EXPECT_EQ(readFile(beta.rootPath + "/capture.log"), expected) << toastText().toStdString();
    EXPECT_FALSE(exists(capture));
    ASSERT_EQ(model->history().size(), 1);

    // The filed copy is being written when undo would bring it back.
    WritingProcess holder(beta.rootPath + "/capture.log", WritingProcess::Pace::quiet);
    ASSERT_TRUE(holder.opened());
    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), message);
    EXPECT_EQ(model->history().size(), 1) << "the undo can be tried again";
    EXPECT_EQ(readFile(beta.rootPath + "/capture.log"), expected);
    EXPECT_FALSE(exists(capture));
    EXPECT_EQ(recordedSteps(), QList {filed});
    EXPECT_EQ(notDoneSteps(), (QList {filed, filed})) << "the undo's step too is said not to be done";
    holder.stop();
    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(capture), expected);
    EXPECT_TRUE(model->history().isEmpty());
}

TEST_F(TriageFilingTest, ReturnFilesSuggestedCardsAndTrashesDuplicates)
{
    arrive({{"scan.pdf", "same"}, {"scan (1).pdf", "same"}, {"invoice-march.pdf", "bill"}});
    Hints hints;
    hints.byToken = {{"invoice", {{stored::uuidText(acme.id), 4}}}};
    start(hints);
    ASSERT_EQ(queueNames(), (QStringList {"invoice-march.pdf", "scan (1).pdf", "scan.pdf"}));
    ASSERT_TRUE(model->queue()[1].duplicateOf);

    model->acceptSuggestions();
    EXPECT_EQ(toastText(), "invoice-march.pdf → Acme / Links");
    EXPECT_FALSE(model->flights().first().startsLeaning);
    finishFileWork();
    EXPECT_TRUE(exists(links() + "/invoice-march.pdf"));

    // A front card without a suggestion stays.
    model->skip();
    ASSERT_EQ(queueNames(), (QStringList {"scan.pdf", "scan (1).pdf"}));
    model->acceptSuggestions();
    EXPECT_EQ(toastText(), "No suggestion yet. Press 1–9 to pick a project.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(queueNames(), (QStringList {"scan.pdf", "scan (1).pdf"}));

    // Nothing but duplicates targeted: they go to the Trash, merging into the file they repeat.
    model->toggleGrid();
    model->clearSelection();
    model->extendSelection(inSource("scan (1).pdf"), false);
    model->acceptSuggestions();
    EXPECT_EQ(toastText(), "scan (1).pdf → Trash");
    ASSERT_EQ(model->flights().size(), 2);
    const Flight trashed = model->flights().last();
    EXPECT_EQ(trashed.target, FlightAnchor::trash());
    EXPECT_EQ(trashed.merge, (Merge {inSource("scan.pdf"), FileKind::document, "Same file", std::nullopt}));
    finishFileWork();
    EXPECT_FALSE(exists(inSource("scan (1).pdf")));
    EXPECT_EQ(readFile(homeTrashFolder() + "/files/scan (1).pdf"), "same");
    EXPECT_EQ(model->trashedCount(), 1);
    EXPECT_EQ(model->history().last().merge, trashed.merge);
    EXPECT_EQ(summaries(journal()), (QStringList {"invoice-march.pdf → Acme/Links", "scan (1).pdf → Trash"}));
}

// The original leaving through the program: its copy is an ordinary card at once, and Return
// then leaves it where it is.
TEST_F(TriageFilingTest, ACopyWhoseOriginalLeavesIsADuplicateNoMore)
{
    for (const bool filed : {false, true}) {
        SCOPED_TRACE(filed ? "filed" : "trashed");
        QDir(source()).removeRecursively();
        arrive({{"scan (1).pdf", "same"}, {"scan.pdf", "same"}});
        start();
        ASSERT_EQ(queueNames(), (QStringList {"scan.pdf", "scan (1).pdf"}));
        ASSERT_EQ(model->queue()[1].duplicateOf, inSource("scan.pdf"));

        if (filed)
            model->pressDigit(2); // Beta has no subfolders
        else
            model->trash();
        ASSERT_EQ(queueNames(), (QStringList {"scan (1).pdf"}));
        EXPECT_FALSE(model->queue().first().duplicateOf);
        landAll();
        finishFileWork();
        EXPECT_FALSE(model->queue().first().duplicateOf);

        model->acceptSuggestions();
        EXPECT_EQ(toastText(), "No suggestion yet. Press 1–9 to pick a project.");
        finishFileWork();
        EXPECT_TRUE(exists(inSource("scan (1).pdf")));
        EXPECT_EQ(queueNames(), (QStringList {"scan (1).pdf"}));
        app.reset();
    }
}

// The original changed or went behind the program's back, after the copy was marked: Return keeps
// the copy and says why.
TEST_F(TriageFilingTest, ReturnKeepsACopyWhoseOriginalIsGoneOrDifferent)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "rewritten");
        QDir(source()).removeRecursively();
        arrive({{"scan.pdf", "same"}, {"scan (1).pdf", "same"}});
        start();
        ASSERT_EQ(queueNames(), (QStringList {"scan (1).pdf", "scan.pdf"}));
        ASSERT_TRUE(model->queue().first().duplicateOf);
        if (removed)
            ASSERT_TRUE(QFile::remove(inSource("scan.pdf")));
        else
            writeFile(inSource("scan.pdf"), "SAME"); // the same size, other bytes

        model->acceptSuggestions();
        landAll();
        finishFileWork();
        EXPECT_EQ(readFile(inSource("scan (1).pdf")), "same");
        EXPECT_FALSE(exists(homeTrashFolder() + "/files/scan (1).pdf"));
        EXPECT_EQ(
            toastText(), "scan (1).pdf was kept: scan.pdf is no longer beside it with the same contents.");
        EXPECT_TRUE(toastIsProblem());
        ASSERT_FALSE(model->queue().isEmpty());
        EXPECT_EQ(model->queue().first().url, inSource("scan (1).pdf"));
        EXPECT_FALSE(model->queue().first().duplicateOf);
        EXPECT_EQ(model->trashedCount(), 0);
        EXPECT_TRUE(journal().isEmpty());
        app.reset();
    }
}

TEST_F(TriageFilingTest, TrashAndUndoTakeTheCountsBack)
{
    arrive({{"draft.txt", "a"}, {"brief.pdf", "b"}});
    start();

    model->undo();
    EXPECT_EQ(toastText(), "Nothing to undo");

    // Trash the front card; its flight lands before the file work ends.
    model->trash();
    EXPECT_EQ(toastText(), "brief.pdf → Trash");
    landAll();
    EXPECT_EQ(feedback.played(), (QStringList {"thump"}));
    finishFileWork();
    EXPECT_EQ(model->trashedCount(), 1);
    EXPECT_EQ(tallyAt(FlightAnchor::trash()), 1);
    EXPECT_FALSE(exists(inSource("brief.pdf")));

    // File the other one into Acme, then undo both, newest first.
    model->pressDigit(1);
    model->pressDigit(1);
    EXPECT_EQ(toastText(), "draft.txt → Acme / Links") << "a second digit files with automatic subfolders";
    landAll();
    finishFileWork();
    EXPECT_EQ(model->filedCounts().value(acme.id), 1);
    EXPECT_TRUE(model->queue().isEmpty());
    feedback.clear();

    // Held on its way back, so that a second Command-Z comes while it runs.
    HookGate gate;
    setFileOperationHooks({.beforeRenaming = [pass = gate.waiter()](const QString&) { pass(); }});
    ASSERT_GT(model->streak(), 0);
    model->undo();
    EXPECT_TRUE(model->isUndoing());
    EXPECT_EQ(model->streak(), 0) << "an undo ends the streak";
    model->undo();
    gate.open();
    waitForUndo();
    setFileOperationHooks({});
    EXPECT_TRUE(exists(inSource("draft.txt")));
    EXPECT_EQ(model->filedCounts().value(acme.id), 0);
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 0);
    EXPECT_TRUE(model->recentLandings().value(acme.id).isEmpty());
    EXPECT_EQ(queueNames(), (QStringList {"draft.txt"}));
    EXPECT_EQ(toastText(), "Put back draft.txt");
    EXPECT_EQ(model->returningIDs(), (QSet<QString> {inSource("draft.txt")}));
    ASSERT_EQ(model->flights().size(), 1);
    EXPECT_TRUE(model->flights().first().isReturn);
    EXPECT_EQ(model->flights().first().target, FlightAnchor::slot(acme.id));
    EXPECT_EQ(feedback.played(), (QStringList {"undo 0"}));
    landAll();
    EXPECT_TRUE(model->returningIDs().isEmpty());
    EXPECT_EQ(model->history().size(), 1);

    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(inSource("brief.pdf")), "b");
    EXPECT_EQ(model->trashedCount(), 0);
    EXPECT_EQ(tallyAt(FlightAnchor::trash()), 0);
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf", "draft.txt"}));
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(exists(trashInfoPath(homeTrashFolder() + "/files/brief.pdf")));
    EXPECT_EQ(summaries(journal()),
        (QStringList {"brief.pdf → Trash", "draft.txt → Acme/Links", "Undo: draft.txt → Acme/Links",
            "Undo: brief.pdf → Trash"}));
    EXPECT_EQ(journal().last().steps,
        (QList {MoveStep::trashed(inSource("brief.pdf"), homeTrashFolder() + "/files/brief.pdf")}))
        << "an undo's line names the step it undid";
}

TEST_F(TriageFilingTest, AnUndoBlockedAtTheOldPlaceCanBeRetried)
{
    arrive({{"brief.pdf", "b"}});
    start();
    model->pressDigit(1);
    model->pressLetter("l");
    finishFileWork();
    landAll();

    writeFile(inSource("brief.pdf"), "something new");
    model->undo();
    waitForUndo();
    EXPECT_EQ(
        toastText(), FileOpsError::undoBlocked(inSource("brief.pdf")).message() + " You can retry Undo.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->filedCounts().value(acme.id), 1);
    EXPECT_EQ(journal().size(), 1) << "a failed undo writes nothing";

    QFile::remove(inSource("brief.pdf"));
    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(inSource("brief.pdf")), "b");
    EXPECT_TRUE(model->history().isEmpty());
}

TEST_F(TriageFilingTest, UndoPutsBackOnlyTheFilesThatCameBack)
{
    // A trash whose second file got no place in the Trash: undo can bring back the first only.
    arrive({{"a.txt", "a"}, {"b.txt", "b"}});
    start();
    model->toggleGrid();
    model->selectAll();
    const QList<FileItem> cards = model->queue();
    model->trash();
    finishFileWork();
    landAll();
    ASSERT_EQ(model->trashedCount(), 2);
    QList<HistoryEntry> history = model->history();
    ASSERT_EQ(history.size(), 2);
    history.first().record.steps.clear(); // as if the Trash never said where it went
    model->setHistory(history);

    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), "Put back " + history.last().item.title());
    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), FileOpsError::missing(history.first().item.url).message());
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(names(model->queue()), (QStringList {history.last().item.title()}));
    EXPECT_EQ(model->trashedCount(), 1) << "the file still in the Trash stays counted";
    EXPECT_TRUE(model->history().isEmpty());
}

TEST_F(TriageFilingTest, AFailedMoveShowsItsMessageAndRequeuesTheFile)
{
    arrive({{"notes.txt", "n"}, {"brief.pdf", "b"}});
    start();
    const SystemError failure = SystemError::fromErrno("move brief.pdf", EIO);
    HookGate gate;
    setFileOperationHooks({.beforeRenaming = [failure, pass = gate.waiter()](const QString&) {
        pass();
        failure.raise();
    }});

    model->pressDigit(1);
    model->pressLetter("l");
    EXPECT_EQ(queueNames(), (QStringList {"notes.txt"}));
    landAll(); // the card lands before its move fails
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 1);
    feedback.clear();
    gate.open();
    finishFileWork();

    EXPECT_EQ(toastText(), failure.message());
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf", "notes.txt"}));
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 0);
    EXPECT_TRUE(model->recentLandings().value(acme.id).isEmpty());
    EXPECT_EQ(feedback.played(), (QStringList {"problem"}));
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_EQ(model->filedCounts().value(acme.id), 0);
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(notDoneSteps(), announcedSteps()) << "the announced move is said not to have happened";
    EXPECT_TRUE(exists(inSource("brief.pdf")));
    EXPECT_TRUE(model->movingIDs().isEmpty());
}

TEST_F(TriageFilingTest, AnIdenticalCopyAtTheDestinationGoesToTheTrash)
{
    writeFile(links() + "/brief.pdf", "pages");
    arrive({{"notes.txt", "n"}, {"brief.pdf", "pages"}});
    start();

    model->pressDigit(1);
    model->pressLetter("l");
    waitForChecks();
    for (const Flight& flight : model->flights())
        EXPECT_EQ(flight.countsAt, FlightAnchor::trash()) << "a clashing file does not fly with the filing";
    EXPECT_EQ(model->streak(), 1);
    EXPECT_EQ(model->pendingProjectID(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model->flights().isEmpty(); }));
    const Flight merge = model->flights().first();
    EXPECT_EQ(merge.target, FlightAnchor::slot(acme.id));
    EXPECT_EQ(merge.countsAt, FlightAnchor::trash());
    EXPECT_EQ(merge.merge,
        (Merge {links() + "/brief.pdf", FileKind::document, "Already there", FlightAnchor::slot(acme.id)}));
    EXPECT_EQ(queueNames(), (QStringList {"notes.txt"}));
    finishFileWork();
    landAll();

    EXPECT_EQ(toastText(), "Already in Acme / Links, so this copy went to the Trash");
    EXPECT_FALSE(exists(inSource("brief.pdf")));
    EXPECT_EQ(readFile(links() + "/brief.pdf"), "pages");
    EXPECT_EQ(model->trashedCount(), 1);
    EXPECT_EQ(tallyAt(FlightAnchor::trash()), 1);
    EXPECT_EQ(tallyAt(FlightAnchor::slot(acme.id)), 0);
    EXPECT_EQ(model->bumps().value(FlightAnchor::slot(acme.id)), 2);
    EXPECT_EQ(summaries(journal()), (QStringList {"brief.pdf was already in Acme/Links; duplicate trashed"}));

    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(inSource("brief.pdf")), "pages");
    EXPECT_EQ(model->trashedCount(), 0);
    EXPECT_EQ(model->flights().first().merge, merge.merge) << "the card flies back out of the merge";
}

TEST_F(TriageFilingTest, TheSameFileByTwoPathsIsNeverTrashed)
{
    writeFile(links() + "/brief.pdf", "pages");
    ASSERT_EQ(::link(QFile::encodeName(links() + "/brief.pdf").constData(),
                  QFile::encodeName(inSource("brief.pdf")).constData()),
        0);
    start();
    feedback.clear();

    model->pressDigit(1);
    model->pressLetter("l");
    finishFileWork();
    EXPECT_EQ(toastText(), FileOpsError::invalidDestination(links() + "/brief.pdf").message());
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(feedback.played(), (QStringList {"problem"}));
    EXPECT_TRUE(exists(inSource("brief.pdf")));
    EXPECT_TRUE(exists(links() + "/brief.pdf"));
    EXPECT_EQ(model->trashedCount(), 0);
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf"}));
    EXPECT_TRUE(QDir(homeTrashFolder() + "/files").isEmpty());
}

TEST_F(TriageFilingTest, DifferentItemsAskOneAtATimeAndEachAnswerCanBeUndone)
{
    writeFile(links() + "/a.pdf", "old a");
    writeFile(links() + "/b.pdf", "old b");
    arrive({{"a.pdf", "new a"}, {"b.pdf", "new b"}, {"c.pdf", "c"}});
    start();
    model->toggleGrid();
    model->selectAll();
    model->pressDigit(1);
    model->pressLetter("l");
    waitForChecks();
    EXPECT_EQ(toastText(), "c.pdf → Acme / Links") << "the files without a clash are filed";
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
    finishFileWork();
    EXPECT_TRUE(exists(links() + "/c.pdf"));
    EXPECT_EQ(queueNames(), (QStringList {"b.pdf", "a.pdf"})) << "clashing cards wait in the deck";
    const ConflictPrompt first = *model->conflict();
    EXPECT_EQ(first.existing, links() + "/" + first.item.name());
    EXPECT_EQ(model->waitingConflicts().size(), 1);

    // Replace: the old file goes to the Trash, the new one takes its place.
    model->resolveConflict(stored::uuidText(first.id), "replace");
    EXPECT_EQ(model->conflict(), std::nullopt) << "the next prompt comes after a pause";
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
    const ConflictPrompt second = *model->conflict();
    EXPECT_NE(second.item.url, first.item.url);
    finishFileWork();
    const QString replaced = first.item.name();
    EXPECT_EQ(readFile(links() + "/" + replaced), "new " + replaced.left(1).toUtf8());
    EXPECT_FALSE(exists(first.item.url));

    // Into "_conflicts": the new file goes beside the old one, under its own name.
    model->resolveConflict(second, ConflictChoice::conflictsFolder);
    finishFileWork();
    const QString kept = second.item.name();
    EXPECT_EQ(readFile(links() + "/_conflicts/" + kept), "new " + kept.left(1).toUtf8());
    EXPECT_EQ(readFile(links() + "/" + kept), "old " + kept.left(1).toUtf8());
    landAll();
    EXPECT_EQ(model->filedCounts().value(acme.id), 3);
    EXPECT_EQ(summaries(journal()).mid(1),
        (QStringList {replaced + " replaced the copy in Acme/Links",
            replaced + " replaced the copy in Acme/Links", kept + " → Acme/Links/_conflicts"}))
        << "the old file's trip to the Trash, then the new one's move";
    EXPECT_EQ(model->history().last().roleCounts, (QMap<QString, int> {{"Links", 1}}));
    EXPECT_EQ(model->receipt()->filed, 3) << "the source is clear";

    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(second.item.url), "new " + kept.left(1).toUtf8());
    EXPECT_FALSE(exists(links() + "/_conflicts/" + kept));
    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(first.item.url), "new " + replaced.left(1).toUtf8());
    EXPECT_EQ(readFile(links() + "/" + replaced), "old " + replaced.left(1).toUtf8())
        << "back from the Trash";
    EXPECT_EQ(model->filedCounts().value(acme.id), 1);
}

TEST_F(TriageFilingTest, SkippingAClashLeavesEverythingInPlace)
{
    writeFile(links() + "/brief.pdf", "old");
    arrive({{"notes.txt", "n"}, {"brief.pdf", "new"}});
    start();
    model->pressDigit(1);
    model->pressLetter("l");
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
    const ConflictPrompt shown = *model->conflict();
    model->resolveConflict(shown, ConflictChoice::skip);
    EXPECT_EQ(queueNames(), (QStringList {"notes.txt", "brief.pdf"}));
    EXPECT_TRUE(model->history().last().isSkip);
    EXPECT_EQ(readFile(inSource("brief.pdf")), "new");
    EXPECT_EQ(readFile(links() + "/brief.pdf"), "old");
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(model->conflict(), std::nullopt);

    model->undo();
    EXPECT_EQ(toastText(), "Brought back brief.pdf");
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf", "notes.txt"}));
}

// While a clashing file is compared with the one already there, and while its question waits, its
// card takes no second filing: one comparison, one question. The card says it is being checked.
TEST_F(TriageFilingTest, AClashingFileIsCheckedOnce)
{
    writeFile(links() + "/brief.pdf", "old");
    arrive({{"notes.txt", "n"}, {"brief.pdf", "new"}});
    start();
    const auto fileFront = [&] {
        model->pressDigit(1);
        model->pressLetter("l");
    };
    const auto frontIsChecking
        = [&] { return model->queueModel()->index(0, 0).data(CardListModel::IsCheckingRole).toBool(); };

    fileFront();
    waitForChecks();
    EXPECT_EQ(model->checkingIDs(), QSet<QString> {inSource("brief.pdf")});
    EXPECT_TRUE(frontIsChecking());
    fileFront(); // the comparison is still running
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
    model->pressDigit(1); // the question is up; Return files where the pending project suggests
    model->acceptSuggestions();
    model->setPendingProjectID(std::nullopt);
    model->acceptSuggestions();
    EXPECT_FALSE(model->toast()) << "Return has nothing to add about a card being checked";
    finishFileWork();
    EXPECT_TRUE(model->waitingConflicts().isEmpty());
    EXPECT_EQ(queueNames(), (QStringList {"brief.pdf", "notes.txt"}));
    EXPECT_TRUE(frontIsChecking());

    const ConflictPrompt shown = *model->conflict();
    model->resolveConflict(shown, ConflictChoice::skip);
    EXPECT_TRUE(model->checkingIDs().isEmpty());
    EXPECT_FALSE(model->queueModel()->index(1, 0).data(CardListModel::IsCheckingRole).toBool());
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(model->conflict(), std::nullopt) << "no second question";
    EXPECT_EQ(readFile(inSource("brief.pdf")), "new");
    EXPECT_EQ(readFile(links() + "/brief.pdf"), "old");

    // Answered, the card can be filed again.
    model->skip();
    fileFront();
    ASSERT_TRUE(waitUntil([&] { return model->conflict().has_value(); }));
}

// Undo never hides a file: one that arrived while its namesake was filed keeps a card when the
// namesake comes back and the folder's next scan groups the two.
TEST_F(TriageFilingTest, AfterAnUndoEveryFileOfTheFolderIsOnACard)
{
    arrive({{"x.png", "pixels"}});
    start();
    model->pressDigit(1);
    model->pressLetter("r");
    finishFileWork();
    landAll();
    writeFile(inSource("x.pdf"), "pages");
    awaitTask(model->rescan(false));
    ASSERT_EQ(queueNames(), (QStringList {"x.pdf"}));

    const auto filesOnCards = [&] {
        QStringList names;
        for (const FileItem& card : model->queue()) {
            for (const FileItem& member : card.members())
                names.append(member.name());
        }
        names.sort();
        return names;
    };
    const QStringList inFolder = QDir(source()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(inFolder, (QStringList {"x.pdf"}));
    model->undo();
    waitForUndo();
    ASSERT_TRUE(exists(inSource("x.png")));
    awaitTask(model->rescan(false)); // the card of x.png is still flying back
    EXPECT_EQ(filesOnCards(), QDir(source()).entryList(QDir::Files, QDir::Name));
    EXPECT_EQ(model->fileCount(), 2);
    landAll();
    awaitTask(model->rescan(false));
    EXPECT_EQ(queueNames(), (QStringList {"x.png + 1"}));
}

TEST_F(TriageFilingTest, AClearedSourceEndsItsSittingOnce)
{
    arrive({{"photo.png", "p"}, {"brief.pdf", "bb"}, {"junk.txt", "jjj"}});
    start();
    model->toggleGrid();
    model->clearSelection();
    model->extendSelection(inSource("brief.pdf"), false);
    model->pressDigit(1);
    model->pressLetter("l");
    model->extendSelection(inSource("photo.png"), false);
    model->pressDigit(1);
    model->pressLetter("r");
    model->extendSelection(inSource("junk.txt"), false);
    model->trash();
    finishFileWork();
    EXPECT_EQ(model->receipt(), std::nullopt) << "cards still flying keep the sitting open";
    feedback.clear();
    landAll();

    ASSERT_TRUE(model->receipt());
    const SittingSummary& receipt = *model->receipt();
    EXPECT_EQ(receipt.filed, 2);
    EXPECT_EQ(receipt.trashed, 1);
    EXPECT_EQ(receipt.bytes, 6);
    ASSERT_EQ(receipt.rows.size(), 1);
    EXPECT_EQ(receipt.rows[0].projectID, acme.id);
    EXPECT_EQ(receipt.rows[0].roles, (QList<SittingSummary::RoleCount> {{"Links", 1}, {"Renders", 1}}));
    EXPECT_EQ(model->clearedCount(), 1);
    const QStringList played = feedback.played();
    EXPECT_EQ(played.count("clear [0, 5]"), 1) << played.join(", ").toStdString();
    EXPECT_EQ(played.size(), 4) << "three landings, then the clear chord of slot 1";
}

TEST_F(TriageFilingTest, FileWorkFinishesWhenTheModelIsGone)
{
    arrive({{"brief.pdf", "b"}});
    start();
    HookGate gate;
    setFileOperationHooks({.beforeRenaming = [pass = gate.waiter()](const QString&) { pass(); }});
    QSignalSpy counts(&RunningFileTasks::shared(), &RunningFileTasks::countChanged);

    model->pressDigit(1);
    model->pressLetter("l");
    EXPECT_EQ(RunningFileTasks::shared().count(), 1);
    app->sources().removeSource(sourceID);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The move still records its undo step in the model, so the model goes only once it ends.
    EXPECT_FALSE(model.isNull());

    gate.open();
    finishFileWork();
    landAll(); // what its view would do as it goes
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return model.isNull();
    }));
    EXPECT_TRUE(exists(links() + "/brief.pdf"));
    EXPECT_EQ(summaries(journal()), (QStringList {"brief.pdf → Acme/Links"}));
    app->waitForSaves();
    EXPECT_EQ(AppState::load().hints.byToken.value("brief").value(stored::uuidText(acme.id)), 1);
    EXPECT_EQ(counts.size(), 2);
}

// A Latin-1 "café" beside a name holding a real U+FFFD in its place: two cards that read alike,
// each key acts on its own card's file, and the Trash, the log and the counts keep to that file.
TEST_F(TriageFilingTest, NamesThatAreNotUtf8AreSortedByTheirOwnBytes)
{
    const QString lookalike = writeFile(inSource("caf\uFFFD.txt"), "real");
    ASSERT_TRUE(waitForFileClockTick());
    const QString latin1 = writeFile(pathFromNative(nativePath(source()) + "/caf\xe9.txt"), "latin");
    start();
    ASSERT_EQ(model->queue().size(), 2);
    EXPECT_EQ(model->queue()[0].url, latin1);
    EXPECT_EQ(queueNames(), (QStringList {"caf\uFFFD.txt", "caf\uFFFD.txt"}));

    model->trash();
    EXPECT_EQ(toastText(), "caf\uFFFD.txt → Trash");
    landAll();
    finishFileWork();
    const QString trashed = pathFromNative(nativePath(homeTrashFolder()) + "/files/caf\xe9.txt");
    EXPECT_EQ(readFile(trashed), "latin");
    EXPECT_TRUE(readFile(trashInfoPath(trashed)).contains("/Downloads/caf%E9.txt\n"));
    EXPECT_EQ(readFile(lookalike), "real");
    EXPECT_EQ(model->trashedCount(), 1);
    ASSERT_EQ(model->queue().size(), 1);
    EXPECT_EQ(model->queue()[0].url, lookalike);

    model->pressDigit(2);
    landAll();
    finishFileWork();
    EXPECT_EQ(readFile(beta.rootPath + "/caf\uFFFD.txt"), "real");
    EXPECT_FALSE(exists(lookalike));
    ASSERT_TRUE(model->receipt()) << "both files moved: the source is clear";
    EXPECT_EQ(model->receipt()->filed, 1);
    EXPECT_EQ(model->receipt()->trashed, 1);
    const QByteArray log = readFile(journalPath());
    EXPECT_TRUE(log.contains("\\/Downloads\\/caf%E9.txt")) << log.constData();
    EXPECT_TRUE(log.contains("\\/Downloads\\/caf%EF%BF%BD.txt")) << log.constData();

    model->undo();
    waitForUndo();
    model->undo();
    waitForUndo();
    EXPECT_EQ(readFile(latin1), "latin");
    EXPECT_EQ(readFile(lookalike), "real");
    EXPECT_EQ(model->queue().size(), 2);
    EXPECT_EQ(model->trashedCount(), 0);
}

TEST_F(TriageFilingTest, ATrashCountsOnlyTheFilesThatWentThere)
{
    start();
    const FileItem group = *FileItem::group({fileCard("kept.pdf"), fileCard("gone.pdf")});
    model->setQueue({group});
    QFile::remove(inSource("gone.pdf"));
    model->trash();
    landAll();
    finishFileWork();
    EXPECT_EQ(toastText(), "Couldn't move gone.pdf to the Trash: No such file or directory.");
    EXPECT_EQ(model->trashedCount(), 1);
    EXPECT_EQ(tallyAt(FlightAnchor::trash()), 1);
    EXPECT_EQ(summaries(journal()), (QStringList {"kept.pdf → Trash"}));
    ASSERT_TRUE(model->receipt());
    EXPECT_EQ(model->receipt()->trashed, 1);
}

// Each file that moved is in the log the moment it moved, in a line of its own: a group whose
// second file fails leaves exactly the lines of the other two, under the action's id.
TEST_F(TriageFilingTest, EveryFileThatMovedIsLoggedOnItsOwnLine)
{
    start();
    const FileItem group
        = *FileItem::group({fileCard("alpha.pdf"), fileCard("bravo.pdf"), fileCard("charlie.pdf")});
    model->setQueue({group});
    int logged = -1;
    setFileOperationHooks({.beforeRenaming = [&](const QString& target) {
        if (target.endsWith("/charlie.pdf"))
            logged = int(journal().size()); // the earlier files are on record before this one moves
        if (target.endsWith("/bravo.pdf"))
            throw SystemError::fromErrno("move bravo.pdf", EIO);
    }});
    model->pressDigit(1);
    model->pressLetter("l");
    finishFileWork();
    EXPECT_EQ(logged, 1);
    const QList<MoveRecord> records = journal();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(summaries(records), (QStringList {"alpha.pdf → Acme/Links", "charlie.pdf → Acme/Links"}));
    EXPECT_EQ(records[0].steps, (QList {MoveStep::moved(inSource("alpha.pdf"), links() + "/alpha.pdf")}));
    EXPECT_EQ(records[1].steps, (QList {MoveStep::moved(inSource("charlie.pdf"), links() + "/charlie.pdf")}));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(records[0].id, model->history().first().record.id);
    EXPECT_EQ(records[1].id, model->history().first().record.id);
    EXPECT_EQ(model->history().first().record.summary, "alpha.pdf + 1 → Acme/Links");
}

TEST_F(TriageFilingTest, ASubfolderLeadingOutOfTheProjectIsRefused)
{
    Project escaping {QUuid::createUuid(), "Escaping", environment.root() + "/Projects/Escaping", 2,
        {projectRole("o", "../Outside", {FileKind::document})}, true, std::nullopt, std::nullopt};
    QDir().mkpath(escaping.rootPath);
    arrive({{"brief.pdf", "b"}});
    start({}, {escaping}, false);
    model->pressDigit(3);
    model->pressLetter("o");
    EXPECT_EQ(toastText(),
        "The subfolder ../Outside leads outside the project folder, so nothing was filed there.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_TRUE(model->flights().isEmpty());
    finishFileWork();
    EXPECT_TRUE(exists(inSource("brief.pdf")));
    EXPECT_FALSE(exists(environment.root() + "/Projects/Outside"));
}

// A source on a drive: once the drive is unplugged, undo keeps the file in the project, where it
// is safe, instead of putting it into the empty folder the drive leaves behind.
TEST_F(TriageFilingTest, UndoWaitsForTheDriveItPutsAFileBackOnto)
{
    MountFixture fixture;
    const QString stick = fixture.plugInStick();
    writeFile(stick + "/keep.txt", "keep");
    AppState state;
    state.projects = {acme};
    state.sources = {{sourceID, "Stick", stick, "folder"}};
    state.onboarded = true;
    state.save();
    app = std::make_unique<AppModel>(std::nullopt);
    model = app->sources().triageModel(sourceID);
    ASSERT_TRUE(waitUntil([&] { return !model->isLoading() && !model->isScanning(); }));
    model->pressDigit(1);
    model->pressLetter("l");
    landAll();
    finishFileWork();
    ASSERT_EQ(readFile(links() + "/keep.txt"), "keep");

    fixture.unmount(stick);
    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), "Stick isn't connected. Plug it in to put back keep.txt.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(readFile(links() + "/keep.txt"), "keep");
    EXPECT_FALSE(exists(stick + "/keep.txt"));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().record.steps.size(), 1);

    fixture.mount("/dev/sdb1", stick);
    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), "Put back keep.txt");
    EXPECT_EQ(readFile(stick + "/keep.txt"), "keep");
}

// A project on a real drive that is pulled out: while a file is copied onto it, and before a move
// onto it is undone. Each time the drive is named with what happened, and nothing is lost.
TEST_F(TriageFilingTest, ADrivePulledOutIsNamed)
{
    LoopDrive drive;
    REQUIRE_LOOP_DRIVE(drive);
    const Project archive {QUuid::createUuid(), "Archive", drive.path("Archive"), 2,
        {projectRole("l", "Docs", {FileKind::document}), projectRole("r", "Photos", {FileKind::image})}, true,
        std::nullopt, std::nullopt};
    QDir().mkpath(archive.rootPath);
    arrive({{"s24.jpg", QByteArray(64 * 1024, 's')}, {"late.txt", "late"}});
    start({}, {archive});
    model->pressDigit(3);
    model->pressLetter("l");
    landAll();
    finishFileWork();
    ASSERT_EQ(readFile(drive.path("Archive/Docs/late.txt")), "late");

    setFileOperationHooks({.beforeVerifying = [&](const QString&) { drive.unplug(); }});
    model->pressDigit(3);
    model->pressLetter("r");
    landAll();
    finishFileWork();
    setFileOperationHooks({});
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(toastText(), "Drive was disconnected while copying s24.jpg.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_EQ(readFile(inSource("s24.jpg")), QByteArray(64 * 1024, 's'));
    EXPECT_EQ(entriesOf(drive.mountPoint()), QStringList {});

    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), "Drive isn't connected. Plug it in to put back late.txt.");
    EXPECT_FALSE(exists(inSource("late.txt")));
    ASSERT_EQ(model->history().size(), 1);

    ASSERT_TRUE(drive.plugIn());
    model->undo();
    waitForUndo();
    EXPECT_EQ(toastText(), "Put back late.txt");
    EXPECT_EQ(readFile(inSource("late.txt")), "late");
}

// A run killed in the middle of a group's filing: the files that moved are in the log, and the
// half-made copy of the next one is gone after the next start.
TEST_F(TriageFilingTest, AFilingKilledPartWayLeavesItsMovesLoggedAndItsPartialCopySwept)
{
    if (!secondVolume)
        GTEST_SKIP() << "needs /dev/shm on another volume than the test folder";
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"})
        writeFile(inSource(name), QByteArray(256 * 1024, name[0]));
    AppState state;
    state.projects = {acme, beta};
    state.sources = {{sourceID, "Downloads", source(), "folder"}};
    state.onboarded = true;
    state.save();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNHOLT_TEST_CHILD", "killed-filing");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(waitBudget(3 * eventWait)));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().constData();

    const QList<MoveRecord> records = journal();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].steps, (QList {MoveStep::moved(inSource("one.pdf"), beta.rootPath + "/one.pdf")}));
    EXPECT_EQ(records[1].steps, (QList {MoveStep::moved(inSource("two.pdf"), beta.rootPath + "/two.pdf")}));
    EXPECT_EQ(readFile(beta.rootPath + "/two.pdf"), QByteArray(256 * 1024, 't'));
    EXPECT_EQ(readFile(inSource("three.pdf")), QByteArray(256 * 1024, 't'));
    const auto partials = [&] {
        return QDir(beta.rootPath).entryList({"*.varnholt-partial"}, QDir::AllEntries | QDir::Hidden);
    };
    ASSERT_EQ(partials().size(), 1) << "left by the dead run";
    ASSERT_EQ(QDir(partialCopyNotesFolder()).entryList(QDir::Files).size(), 1);

    start();
    EXPECT_TRUE(waitUntil([&] { return partials().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return QDir(partialCopyNotesFolder()).entryList(QDir::Files).isEmpty(); }));
    EXPECT_EQ(readFile(inSource("three.pdf")), QByteArray(256 * 1024, 't'));
    EXPECT_EQ(journal().size(), 2);
}

TEST_F(TriageFilingTest, NothingIsFiledIntoAProjectWhileItIsOffloaded)
{
    arrive({{"notes.txt", "words"}});
    start();
    app->drives().setOffloading(beta.id, true);
    model->pressDigit(2);
    EXPECT_EQ(toastText(), "Beta is being offloaded. File into it once that’s done.");
    EXPECT_TRUE(toastIsProblem());
    EXPECT_TRUE(model->flights().isEmpty());
    EXPECT_TRUE(exists(inSource("notes.txt")));

    app->drives().setOffloading(beta.id, false);
    model->pressDigit(2);
    finishFileWork();
    EXPECT_FALSE(exists(inSource("notes.txt")));
}

// A file swapped for a folder of the same name between the scan and the key is neither filed nor
// trashed in its place: the refusal says why, and the deck shows what is there now.
TEST_F(TriageFilingTest, AFileSwappedForAFolderAfterTheScanIsLeftWhereItIs)
{
    for (const bool trashing : {false, true}) {
        SCOPED_TRACE(trashing ? "trashing" : "filing");
        writeFile(inSource("report.pdf"), "report");
        start();
        ASSERT_EQ(queueNames(), QStringList {"report.pdf"});
        QFile::remove(inSource("report.pdf"));
        writeFile(inSource("report.pdf/inside.txt"), "inside");
        const qsizetype logged = journal().size();
        const int filed = model->filedCounts().value(acme.id);

        if (trashing) {
            model->trash();
        } else {
            model->pressDigit(1);
            model->pressLetter("l");
        }
        landAll();
        finishFileWork();
        EXPECT_EQ(toastText(), FileOpsError::replaced(inSource("report.pdf")).message());
        EXPECT_TRUE(toastIsProblem());
        EXPECT_EQ(readFile(inSource("report.pdf/inside.txt")), "inside");
        EXPECT_FALSE(exists(links() + "/report.pdf"));
        EXPECT_EQ(model->trashedCount(), 0);
        EXPECT_EQ(model->filedCounts().value(acme.id), filed);
        EXPECT_TRUE(model->history().isEmpty());
        EXPECT_EQ(journal().size(), logged);
        ASSERT_EQ(model->queue().size(), 1);
        EXPECT_TRUE(model->queue().first().isDirectory) << "the card is the folder now";

        // Its card now holds the folder, which files as any other.
        if (!trashing) {
            model->pressDigit(1);
            model->pressLetter("l");
            landAll();
            finishFileWork();
            EXPECT_EQ(readFile(links() + "/report.pdf/inside.txt"), "inside");
            removeItem(links() + "/report.pdf", true);
        }
        if (exists(inSource("report.pdf")))
            removeItem(inSource("report.pdf"), true);
    }
}
