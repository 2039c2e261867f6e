/*
 * Runs a TriageModel over a real temporary folder and checks how its queue of cards follows the
 * files there: the first fill, arrivals and removals, a folder that can't be listed, overlapping
 * scans, teardown with work in the pool, and folder events. The fixture builds the model without
 * starting it, so a test can put files in place before the first scan. Tests then await the
 * model's tasks, or wait for its folder events, and compare queueNames(), the queue written out as
 * text. Cards come newest first, so files whose order matters are written with a tick() between
 * them.
 */
#include "CardFixtures.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/SourceScanner.h"
#include "engine/TriageModel.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace cardFixtures;
using namespace std::chrono_literals;

namespace {

// Lets the file system's clock move on, so the next file arrives measurably later and the scan's
// newest-first order is certain.
void tick()
{
    // A clock that doesn't move on is reported here, rather than showing up later as a puzzling
    // card order.
    EXPECT_TRUE(waitForFileClockTick());
}

// A sorting model over a real temporary folder. Folder events are answered only where a test
// shortens the rescan delay; elsewhere scans run when the test asks.
class TriageScanTest : public ::testing::Test
{
protected:
    // The folder is made and the preferences are set before the model exists, so its first scan
    // finds both in place.
    TriageScanTest()
        : app(emptyState())
    {
        QDir().mkpath(folder());
        // Batching would gather arrivals into one card. With it off, each unrelated file is a card
        // of its own; tests about batches turn it on themselves.
        setBatching("off");
        Preferences::shared().setValue("groupRelatedFiles", true);
        model = std::make_unique<TriageModel>(source(), &app);
        // An hour outlasts any test here, so a folder event can't slip a scan in between two
        // steps. The call also installs the test's own clock.
        setRescanDelay(1h);
    }
    // Preferences::shared() is shared by the whole test program, so values left behind would reach
    // the tests that run afterwards.
    ~TriageScanTest() override
    {
        Preferences::shared().remove("batchDownloads");
        Preferences::shared().remove("groupRelatedFiles");
    }

    static AppState emptyState()
    {
        AppState state;
        state.onboarded = true;
        return state;
    }

    QString folder() const { return m_dir.path() + "/Downloads"; }
    // Every call draws a new id, so two calls give two different sources over the same folder. A
    // test that needs the id keeps the returned source.
    Source source() const { return {QUuid::createUuid(), "Downloads", folder(), "folder"}; }
    // Without contents the file holds its own name, so files with different names also differ in
    // their bytes and aren't marked as duplicates. Only a null array counts as "without"; an
    // empty, non-null one is written as it is.
    QString write(const QString& name, const QByteArray& contents = {})
    {
        return writeFile(folder() + "/" + name, contents.isNull() ? name.toUtf8() : contents);
    }
    // Files arriving one after another, oldest first.
    void arrive(const QStringList& names)
    {
        for (const QString& name : names) {
            // The tick comes before each file, the first included, so the whole list is also later
            // than anything written before the call.
            tick();
            write(name);
        }
    }
    // An assertion that fails in a helper leaves only the helper; the calling test runs on with
    // the failure recorded.
    void remove(const QString& name)
    {
        ASSERT_TRUE(QFile::remove(folder() + "/" + name)) << name.toStdString();
    }
    static void setBatching(const QString& mode) { Preferences::shared().setValue("batchDownloads", mode); }

    // Replaces the whole Timing, so fields not set here go back to their defaults. The clock reads
    // the fixture's "now" at each call, so a test moves time by assigning to that member.
    void setRescanDelay(std::chrono::milliseconds delay)
    {
        TriageModel::Timing timing;
        timing.rescanDelay = delay;
        timing.now = [this] { return now; };
        model->setTiming(timing);
    }

    void rescan(bool resetBatches = false) { awaitTask(model->rescan(resetBatches)); }
    QStringList queueNames() const { return describe(model->queue()); }
    QString toastText() const { return model->toast() ? model->toast()->text : QString(); }
    // Compares the complete list with its order, so a queue that is only partly up to date doesn't
    // end the wait.
    bool waitForQueue(const QStringList& names)
    {
        return waitUntil([&] { return queueNames() == names; });
    }

    // The model is given a pointer to app and works on a folder inside m_dir, so both are declared
    // before it and are destroyed after it.
    QTemporaryDir m_dir;
    AppModel app {std::nullopt};
    std::unique_ptr<TriageModel> model;
    // A fixed moment, so times taken from the model's clock can be compared exactly. The files'
    // own dates still come from the file system.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

} // namespace

TEST_F(TriageScanTest, StartFillsTheQueueOnceInScanOrder)
{
    arrive({"a.pdf", "b.pdf", "c.pdf"});
    // The spy is in place before the start, so a toast for files that were already there would be
    // counted.
    QSignalSpy toasts(model.get(), &TriageModel::toastChanged);

    awaitTask(model->start());
    EXPECT_TRUE(model->isStarted());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(queueNames(), (QStringList {"c.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_TRUE(model->isWatching());

    // The generation is compared as a sign of scanning: an unchanged one after the second start()
    // shows that no new scan was begun.
    const QUuid generation = model->scanGeneration();
    awaitTask(model->start());
    EXPECT_EQ(model->scanGeneration(), generation) << "a model starts once";
}

// A large folder shows its first cards from the first part of its listing; the rest joins them
// behind the front card in the order a whole scan gives, as no news.
TEST_F(TriageScanTest, ALargeFolderShowsItsFirstCardsBeforeTheRestIsIn)
{
    // The number has to exceed what the first part of a listing holds, or the first count would
    // already be the whole folder.
    constexpr int files = 2500;
    for (int index = 0; index < files; ++index)
        write(QStringLiteral("file %1.txt").arg(index));
    QList<int> counts;
    QObject::connect(model.get(), &TriageModel::fileCountChanged, [&] { counts.append(model->fileCount()); });
    QSignalSpy toasts(model.get(), &TriageModel::toastChanged);

    awaitTask(model->start());
    ASSERT_GE(counts.size(), 2);
    EXPECT_LT(counts.first(), files) << "the first cards come before the whole listing";
    EXPECT_EQ(counts.last(), files);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(toasts.size(), 0);

    // The first part of a listing needn't contain the newest file, so the front card can differ
    // from that of a whole scan. Moving the shown front card to the start of the whole scan gives
    // the expected queue: f9, f8, f7 with f8 in front becomes f8, f9, f7.
    const QStringList whole = describe(SourceScanner::scan(folder(), true, Batching::off, false).items);
    const QStringList shown = queueNames();
    QStringList expected = whole;
    expected.removeOne(shown.first());
    expected.prepend(shown.first());
    EXPECT_EQ(shown, expected);
}

TEST_F(TriageScanTest, ArrivalsAreScannedShortlyAfterTheLastChangeAndGoBehindTheFrontCard)
{
    arrive({"a.pdf", "b.pdf", "c.pdf"});
    awaitTask(model->start());
    // From here on folder events start scans by themselves. The first scan ran with the long
    // delay, so writing the three files couldn't start another.
    setRescanDelay(150ms);
    QList<bool> scanning;
    QObject::connect(
        model.get(), &TriageModel::isScanningChanged, [&] { scanning.append(model->isScanning()); });

    tick();
    write("new.pdf");
    ASSERT_TRUE(waitForQueue({"c.pdf", "new.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(toastText(), "New: new.pdf");
    EXPECT_EQ(model->toast()->symbol, "arrow.down.circle");
    EXPECT_FALSE(model->toast()->isProblem);

    scanning.clear();
    tick();
    write("x.pdf");
    tick();
    write("y.pdf");
    ASSERT_TRUE(waitForQueue({"c.pdf", "y.pdf", "x.pdf", "new.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(toastText(), "2 new files");
    EXPECT_TRUE(waitUntil([&] { return !model->isScanning(); }));
    // 300 ms is twice the rescan delay, so a second scan caused by a late event of the burst would
    // have begun by now and added entries to the list.
    QTest::qWait(300);
    EXPECT_EQ(scanning, (QList<bool> {true, false})) << "a burst of changes gives one scan";

    // A vanished file takes its card along, and tells nothing.
    const Toast shown = *model->toast();
    remove("b.pdf");
    ASSERT_TRUE(waitForQueue({"c.pdf", "y.pdf", "x.pdf", "new.pdf", "a.pdf"}));
    // The toast must still equal the copy taken before the removal, the one about the two new
    // files.
    EXPECT_EQ(model->toast(), shown);
}

TEST_F(TriageScanTest, ARelatedGroupThatLosesAFileStaysInPlace)
{
    write("a.pdf");
    tick();
    write("poster.png");
    write("poster.pdf");
    tick();
    write("z.pdf");
    awaitTask(model->start());
    ASSERT_EQ(queueNames().size(), 3);
    // The two poster files are written without a tick between them, so either may give the card
    // its name. Only the start they share is checked.
    ASSERT_EQ(queueNames()[1].left(6), "poster") << queueNames().join(" ").toStdString();

    remove("poster.pdf");
    rescan();
    EXPECT_EQ(queueNames(), (QStringList {"z.pdf", "poster.png", "a.pdf"}));
}

TEST_F(TriageScanTest, TheFrontBatchDoesNotGrowUnlessBatchesAreReset)
{
    setBatching("sitting");
    write("a.pdf");
    tick();
    write("b.pdf");
    awaitTask(model->start());
    ASSERT_EQ(queueNames(), (QStringList {"[b.pdf; a.pdf]"}));

    tick();
    write("c.pdf");
    rescan();
    // c.pdf is the newest and would belong in the same sitting, but the card in front keeps its
    // contents, so the new file waits behind it.
    EXPECT_EQ(queueNames(), (QStringList {"[b.pdf; a.pdf]", "c.pdf"}));
    EXPECT_EQ(toastText(), "New: c.pdf");

    rescan(true);
    EXPECT_EQ(queueNames(), (QStringList {"[c.pdf; b.pdf; a.pdf]"}));
}

TEST_F(TriageScanTest, ArrivalsInAnEmptyQueueStartANewSitting)
{
    awaitTask(model->start());
    ASSERT_TRUE(model->queue().isEmpty());
    // A receipt and the grid are set by hand, so the checks below can tell that the arrival clears
    // the one and that the other holds back the toast.
    model->setReceipt(Receipt {});
    model->setGrid(true);

    write("a.pdf");
    rescan();
    EXPECT_EQ(queueNames(), (QStringList {"a.pdf"}));
    EXPECT_EQ(model->receipt(), std::nullopt);
    EXPECT_EQ(model->sittingStart(), now);
    EXPECT_EQ(model->toast(), std::nullopt) << "in the grid, a queue of nothing but new files needs no toast";

    // The clock moves on by 60 seconds before the second arrival. The queue isn't empty this time,
    // so sittingStart() must remain at the old time, 60 seconds before the new "now", and a toast
    // appears even in the grid.
    now = now.addSecs(60);
    tick();
    write("b.pdf");
    rescan();
    EXPECT_EQ(toastText(), "New: b.pdf");
    EXPECT_EQ(model->sittingStart(), now.addSecs(-60)) << "the sitting goes on";
}

TEST_F(TriageScanTest, AScanErrorKeepsTheQueueAndClearsWhenTheFolderReturns)
{
    write("a.pdf");
    tick();
    write("b.pdf");
    awaitTask(model->start());
    model->setGrid(true);
    model->setSelection({folder() + "/a.pdf"});
    model->setPendingProjectID(QUuid::createUuid());

    // Renaming instead of deleting lets the same files come back with the same dates, so the queue
    // after the return can be compared with the one before.
    ASSERT_TRUE(QDir().rename(folder(), folder() + " away"));
    rescan();
    ASSERT_TRUE(model->scanError());
    EXPECT_TRUE(model->scanError()->startsWith("Couldn't list the folder"))
        << model->scanError()->toStdString();
    EXPECT_EQ(queueNames(), (QStringList {"b.pdf", "a.pdf"}));
    // The cards stay, but the selection and the pending project are dropped, and no card counts as
    // unseen while the folder can't be listed.
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(model->pendingProjectID(), std::nullopt);
    EXPECT_FALSE(model->isScanning());
    EXPECT_TRUE(model->unseenItems().isEmpty());

    ASSERT_TRUE(QDir().rename(folder() + " away", folder()));
    rescan();
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_EQ(queueNames(), (QStringList {"b.pdf", "a.pdf"}));
    EXPECT_TRUE(model->isWatching());
}

TEST_F(TriageScanTest, AFirstScanThatFailsEndsLoading)
{
    // The constructor made the folder, so it is taken away again before the first scan. There is
    // no earlier queue to keep, and loading has to end all the same.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    awaitTask(model->start());
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(model->scanError());
    EXPECT_FALSE(model->isWatching());
}

TEST_F(TriageScanTest, TheContentPassMarksDuplicatesAfterTheFastPass)
{
    write("report.pdf", "the same pages");
    tick();
    write("report (1).pdf", "the same pages");
    QList<QStringList> shown;
    QObject::connect(model.get(), &TriageModel::queueChanged, [&] { shown.append(queueNames()); });

    awaitTask(model->start());
    // Two changes are expected: first the plain cards, then the same cards with the newer file
    // marked as a copy of the older. Awaiting start() covers both passes.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], (QStringList {"report (1).pdf", "report.pdf"}));
    EXPECT_EQ(shown[1], (QStringList {"report (1).pdf=>report.pdf", "report.pdf"}));
    EXPECT_FALSE(model->isScanning());
}

TEST_F(TriageScanTest, SplitsSurviveRescans)
{
    write("poster.png");
    write("poster.pdf");
    awaitTask(model->start());
    ASSERT_EQ(model->queue().size(), 1);
    model->split();
    ASSERT_EQ(model->queue().size(), 2);
    rescan(true);
    EXPECT_EQ(model->queue().size(), 2) << "a split group stays apart, also when batches are reset";

    setBatching("sitting");
    tick();
    write("c.pdf");
    tick();
    write("d.pdf");
    rescan(true);
    ASSERT_EQ(model->queue().size(), 1) << queueNames().join(" ").toStdString();
    // The four are c.pdf, d.pdf and the two posters, each counted by itself.
    ASSERT_EQ(model->queue()[0].companions.size(), 4) << "the split group joins the batch as two cards";
    // Splitting the batch is remembered by a plain rescan, which gives four cards, but not by one
    // that resets batches, which gives one. The split of the related group above outlasts both.
    model->split();
    rescan();
    EXPECT_EQ(model->queue().size(), 4);
    rescan(true);
    EXPECT_EQ(model->queue().size(), 1) << "resetting batches forgets the broken-up batch";
}

TEST_F(TriageScanTest, OnlyTheNewestOfTwoScansIsApplied)
{
    write("a.pdf");
    awaitTask(model->start());
    SerialPool pool;
    QSignalSpy toasts(model.get(), &TriageModel::toastChanged);
    QSignalSpy queue(model.get(), &TriageModel::queueChanged);

    // The first scan sees a file that is gone again before the second one looks.
    pool.hold([this] { write("brief.pdf"); });
    auto first = model->rescan(false);
    pool.hold([this] { QFile::remove(folder() + "/brief.pdf"); });
    auto second = model->rescan(false);
    // Queued in this order, the pool writes brief.pdf, runs the first scan, removes the file and
    // runs the second scan. This release lets it past the first hold only, so the first scan ends
    // while the second still waits.
    pool.release();
    awaitTask(std::move(first));
    EXPECT_TRUE(model->isScanning()) << "the newer scan is still under way";
    pool.release();
    awaitTask(std::move(second));
    EXPECT_FALSE(model->isScanning());
    // Had the first result been applied, brief.pdf would have brought a card and a toast. The
    // second scan finds just a.pdf, as before, so the queue doesn't change at all.
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queueNames(), (QStringList {"a.pdf"}));
}

TEST_F(TriageScanTest, CardsFlyingBackAndFilesBeingMovedAreLeftAlone)
{
    arrive({"a.pdf", "b.pdf", "c.pdf"});
    awaitTask(model->start());

    // b is flying back in a shape the scan would not give it; c is being moved.
    FileItem returning = model->queue()[1];
    returning.companions.append(card({"elsewhere.pdf", 0}));
    model->setQueue({model->queue()[0], returning, model->queue()[2]});
    model->setReturningIDs({returning.url});
    model->beginMoving(model->queue()[0]);
    rescan();
    // c.pdf still lies in the folder, yet its card must not come back while it is being moved.
    // b.pdf keeps a companion that no scan of this folder could find, which shows that its card
    // wasn't rebuilt.
    EXPECT_EQ(queueNames(), (QStringList {"b.pdf{elsewhere.pdf}", "a.pdf"}));
    EXPECT_EQ(model->toast(), std::nullopt);
}

TEST_F(TriageScanTest, UnseenCardsArrivedAfterTheSourceWasLastSeen)
{
    AppState state = emptyState();
    state.sources = {source()};
    state.lastSeen = QMap<QString, QDateTime> {};
    write("old.pdf");
    // Time passing on both sides of the last look, by the wall clock that records it and the file
    // system's that dates the files, is the subject here.
    QThread::msleep(50);
    AppModel seenApp(state);
    // The id must be the one stored in the state; calling source() again would give another id,
    // and the mark would belong to a different source.
    seenApp.sources().markSeen(state.sources[0].id);
    QThread::msleep(50);
    write("fresh.pdf");
    TriageModel seen(state.sources[0], &seenApp);
    awaitTask(seen.start());
    EXPECT_EQ(describe(seen.unseenItems()), (QStringList {"fresh.pdf"}));
}

TEST_F(TriageScanTest, TeardownWithWorkStillRunning)
{
    write("report.pdf", "pages");
    write("report (1).pdf", "pages");

    // A model removed with its source while its first scan is still in the pool.
    {
        SerialPool pool;
        pool.hold();
        AppState state = emptyState();
        state.sources = {source()};
        AppModel owner(state);
        QPointer<TriageModel> scanning = owner.sources().triageModel(state.sources[0].id);
        ASSERT_TRUE(scanning && scanning->isStarted());
        owner.sources().removeSource(state.sources[0].id);
        // Deferred deletions wait for the event loop, which doesn't run here, so they are
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(scanning.isNull());
        // The held scan runs to its end only now, after its model is gone, and must get by without
        // it.
        EXPECT_TRUE(pool.drain());
    }

    // One gone between its fast pass and its content pass, with a rescan and a streak pending.
    {
        SerialPool pool;
        TriageModel::Timing timing;
        timing.rescanDelay = 30ms;
        timing.streakEndDelay = 30ms;
        model->setTiming(timing);
        // The first queue change comes from the fast pass. Putting a hold into the pool at that
        // moment makes the content pass wait behind it.
        QObject::connect(model.get(), &TriageModel::queueChanged, model.get(), [&] { pool.hold(); });
        auto task = model->start();
        ASSERT_TRUE(waitUntil([&] { return !model->queue().isEmpty(); }));
        // Both delays are 30 ms, so a rescan and the end of a streak are still due when the model
        // is destroyed below.
        model->scheduleRescan();
        model->noteStreak();
        ASSERT_TRUE(model->isScanning()) << "the content pass is still to come";
        model.reset();
        write("later.pdf");
        EXPECT_TRUE(pool.drain());
        // The task of a model that is gone must still finish, or whoever awaits it would wait for
        // ever.
        EXPECT_TRUE(waitUntil([&] { return task.isReady(); }));
    }
}

// Files added, removed and renamed by others show up on exactly one card each, read name by name:
// a stale partial copy, which only a scan of the whole folder clears away, outlives those changes.
// When the watcher's events overflow, the whole folder is read again.
TEST_F(TriageScanTest, FolderChangesAreReadByNameAndLostEventsByAWholeScan)
{
    // Every member of every card is listed, repeats included, so a file that is on two cards makes
    // this list differ from the folder's.
    const auto filesOnCards = [&] {
        QStringList files;
        for (const FileItem& card : model->queue()) {
            for (const FileItem& member : card.members())
                files.append(member.url);
        }
        files.sort();
        return files;
    };
    const auto filesInFolder = [&] {
        QStringList files;
        for (const FolderEntry& entry : listFolder(folder()))
            files.append(entry.path);
        files.sort();
        return files;
    };
    const auto settled = [&] {
        return waitUntil([&] { return !model->isScanning() && filesOnCards() == filesInFolder(); });
    };

    arrive({"a.pdf", "b.pdf", "c.pdf", "d.pdf"});
    awaitTask(model->start());
    setRescanDelay(30ms);
    const QString stale = folder() + "/." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + ".varnholt-partial";
    // The file is written after the first scan, which would otherwise have been the whole scan
    // that clears it away.
    writeFile(stale, "half a copy");

    tick();
    write("new.pdf");
    remove("b.pdf");
    ASSERT_TRUE(QFile::rename(folder() + "/c.pdf", folder() + "/renamed.pdf"));
    // The byte E9 is é in Latin-1 and isn't valid UTF-8 here, so the name has to pass through
    // pathFromNative to keep its bytes.
    const QString foreign = pathFromNative(nativePath(folder()) + "/caf\xe9.pdf");
    writeFile(foreign, "bytes of another encoding");
    ASSERT_TRUE(settled()) << filesOnCards().join(", ").toStdString();
    // The five are a.pdf, d.pdf, new.pdf, renamed.pdf and the file with the foreign name.
    EXPECT_EQ(model->fileCount(), 5);
    EXPECT_TRUE(filesOnCards().contains(foreign));
    EXPECT_EQ(model->queue().first().name(), "d.pdf") << "the front card stays";
    EXPECT_TRUE(QFileInfo::exists(stale)) << "no whole scan for a few names";

    // More events than the watcher's queue holds (two for each file), while the program is busy
    // elsewhere.
    bool read = false;
    const int limit
        = QString::fromLatin1(readFile("/proc/sys/fs/inotify/max_queued_events")).trimmed().toInt(&read);
    if (!read || limit > 100'000)
        GTEST_SKIP() << "the watcher's queue holds too many events to overflow here";
    // At two events a file, half the limit fills the queue and the 500 files more overflow it. A
    // limit of 16384 gives 8692 files and 17384 events.
    const int bulk = limit / 2 + 500;
    for (int index = 0; index < bulk; ++index)
        writeFile(folder() + QStringLiteral("/bulk %1.txt").arg(index), "x");
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->fileCount(), 5 + bulk);
    EXPECT_FALSE(QFileInfo::exists(stale)) << "the whole folder was read";
}
