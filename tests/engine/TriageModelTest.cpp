/*
 * Drives one sorting model through its public calls and checks what it leaves in its queue,
 * selection, toast, history, tallies and flights. Cards are mostly built in memory and put in with
 * a scan or straight into the queue. The fixture supplies two projects, hints that tie name words
 * to them, and a clock the tests move by hand, so streaks and durations don't depend on real time.
 * The later tests look at the same queue through its item model and through QML, and the last one
 * measures what a keystroke costs in processor time.
 */
#include "engine/TriageModel.h"
#include "CardFixtures.h"
#include "FeedbackRecorder.h"
#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/CardListModel.h"
#include "model/FileOpsError.h"
#include "model/StoredForm.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <limits>

using namespace cardFixtures;

namespace {

// Lists one URL for each card in queue order. A group or batch gives its own card URL here, not
// the URLs of its members.
QStringList urls(const QList<FileItem>& cards)
{
    QStringList result;
    for (const FileItem& card : cards)
        result.append(card.url);
    return result;
}

// The result of the grouping is dereferenced unchecked, so the names passed must be ones that do
// form a group.
FileItem group(const QList<QString>& names)
{
    QList<FileItem> files;
    for (const QString& name : names)
        files.append(card({name, 0}));
    return *FileItem::group(files);
}

// The URL comes from a card built the same way as those in the queue, so it matches the member
// URLs that the model keeps in its sets.
QString path(const char* name)
{
    return card({name, 0}).url;
}

// Members may be single cards or groups, which is how tests get a group nested in a batch. As with
// groups, the result is dereferenced unchecked.
FileItem batch(const QList<FileItem>& members)
{
    return *FileItem::batch(members);
}

// Every call makes a new id, so two roles with the same key and folder are still different roles.
Role role(const QString& key, const QString& folder, QSet<FileKind> accepts = {})
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// A sorting model over cards made in memory, with an application model that knows two projects:
// Acme (suggested for names with "acme") and Beta (for names with "beta").
class TriageModelTest : public ::testing::Test
{
protected:
    // The initialisers depend on the order in which the members are declared: the projects need
    // the environment's root, the state needs both projects, and the model keeps the address of
    // the application model.
    TriageModelTest()
        : acme(project("Acme",
            {role("p", "01 Photos", {FileKind::image}), role("v", "Video", {FileKind::video}),
                role("d", "Docs", {FileKind::document})}))
        , beta(project("Beta", {role("a", "Assets", {FileKind::image, FileKind::document})}))
        , app(makeState())
        , model(Source {QUuid::createUuid(), "Downloads", "/home/me/Downloads", "folder"}, &app)
    {
        TriageModel::Timing timing;
        // The clock reads the member at each call, so a test moves time by assigning to it. The
        // body runs after every member is initialised, which matters because the time is declared
        // after the model.
        timing.now = [this] { return now; };
        model.setTiming(timing);
    }

    // Makes the project's folder on disk under the test's temporary root before describing it, so
    // its root path exists.
    Project project(const QString& name, QList<Role> roles)
    {
        const QString folder = environment.root() + "/Work/" + name;
        QDir().mkpath(folder);
        return {QUuid::createUuid(), name, folder, 0, std::move(roles), true, std::nullopt, std::nullopt};
    }

    // The hints are keyed by a word and then by the project's id as text. A count of 5 ties "acme"
    // to Acme and "beta" to Beta, which is what the suggestion tests rely on. Acme comes first and
    // so has slot 1, Beta has slot 2.
    AppState makeState()
    {
        AppState state;
        state.projects = {acme, beta};
        state.onboarded = true;
        state.hints.byToken
            = {{"acme", {{stored::uuidText(acme.id), 5}}}, {"beta", {{stored::uuidText(beta.id), 5}}}};
        return state;
    }

    // Takes the cards in as a scan would, in contrast to setting the queue directly, which some
    // tests do to fix its exact content.
    void load(const QList<FileItem>& cards) { model.applyScan(cards, false); }
    QStringList queueNames() const { return describe(model.queue()); }

    // Keep this order: members are built from top to bottom, and each of the projects, the
    // application model and the sorting model uses something declared above it. They are destroyed
    // in reverse, so the sorting model goes before the application model it points to.
    TestEnvironment environment;
    Project acme;
    Project beta;
    AppModel app {std::nullopt};
    TriageModel model;
    // A fixed instant in UTC, in whole seconds, so that sums and comparisons of times come out the
    // same on any machine.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

} // namespace

// An anchor is a kind plus what it carries. The same project gives different anchors for its slot
// and its fan, so both can be keys in one hash without overwriting each other.
TEST(TriageRecords, AnchorsAreEqualByCaseAndPayload)
{
    const QUuid project = QUuid::createUuid();
    EXPECT_EQ(FlightAnchor::slot(project), FlightAnchor::slot(QUuid(project)));
    EXPECT_EQ(qHash(FlightAnchor::slot(project)), qHash(FlightAnchor::slot(project)));
    EXPECT_NE(FlightAnchor::slot(project), FlightAnchor::fan(project));
    QHash<FlightAnchor, int> counts {{FlightAnchor::slot(project), 1}, {FlightAnchor::fan(project), 2}};
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(FlightAnchor::slot(project).key(), "slot:" + stored::uuidText(project));
    EXPECT_EQ(FlightAnchor::cell("/d/a.pdf").key(), "cell:/d/a.pdf");
    EXPECT_EQ(FlightAnchor::trash().key(), "trash");
}

// A file can be taken back before or after it lands, and the count must be right in both orders.
// Taking back after landing lowers the count; taking back before it leaves a cancellation that the
// landing uses up.
TEST(TriageRecords, TallyCountsEachLandingOnceWhicheverComesFirst)
{
    const FlightAnchor slot = FlightAnchor::slot(QUuid::createUuid());
    LandingTally tally;

    tally.cancelled.insert("/d/b");
    // Two files land, but one was cancelled beforehand, so the count rises by 1. The cancellation
    // is spent in doing so, which is why the set is empty afterwards.
    EXPECT_EQ(tally.record({"/d/a", "/d/b"}, slot), 1);
    EXPECT_TRUE(tally.cancelled.isEmpty());
    EXPECT_EQ(tally.counts.value(slot), 1);
    EXPECT_EQ(tally.landed.value("/d/a"), slot);

    // Landing no files adds nothing, yet the anchor gets an entry with a count of 0.
    EXPECT_EQ(tally.record({}, FlightAnchor::trash()), 0);
    EXPECT_TRUE(tally.counts.contains(FlightAnchor::trash()));

    // Taken back after landing: the count drops and the file is forgotten.
    tally.takeBack({"/d/a"});
    EXPECT_EQ(tally.counts.value(slot), 0);
    EXPECT_FALSE(tally.landed.contains("/d/a"));

    // Taken back before landing: the landing counts nothing.
    tally.takeBack({"/d/c"});
    EXPECT_EQ(tally.record({"/d/c"}, slot), 0);
    EXPECT_EQ(tally.counts.value(slot), 0);
    // The first landing used up the cancellation, so the same file landing again counts normally.
    EXPECT_EQ(tally.record({"/d/c"}, slot), 1);
}

// The summary of a sitting is derived from the history entry: the project from the target anchor,
// the file count from the card's members and the date from the move record.
TEST(TriageRecords, HistoryEntriesBecomeReceiptEntries)
{
    const QUuid project = QUuid::createUuid();
    FileItem sized = card({"a.png", 0});
    sized.size = 300;
    FileItem unsized = card({"b.png", 0});
    unsized.size.reset();
    const FileItem three = batch({sized, unsized, card({"c.png", 0})});
    const MoveRecord record = MoveRecord::make("3 files → Acme", {});

    const HistoryEntry filed {
        record, three, FlightAnchor::slot(project), false, false, {{"Photos", 3}}, {}, {}};
    const SittingSummary::Entry entry = filed.summaryEntry();
    EXPECT_EQ(entry.projectID, project);
    EXPECT_EQ(entry.roleCounts, (QMap<QString, qint64> {{"Photos", 3}}));
    EXPECT_EQ(entry.files, 3);
    // The first file has 300 bytes, the second has no known size and adds nothing, and the third
    // brings its own 100.
    EXPECT_EQ(entry.bytes, 400);
    EXPECT_EQ(entry.date, record.date);

    const HistoryEntry trashed {record, unsized, FlightAnchor::trash(), false, false, {}, {}, {}};
    // The trash belongs to no project, so the entry has none. A file of unknown size counts as 0
    // bytes.
    EXPECT_EQ(trashed.summaryEntry().projectID, std::nullopt);
    EXPECT_EQ(trashed.summaryEntry().bytes, 0);
}

// Before its first scan the model is loading but not started. Its times lie before the year 1000,
// so no real action can seem to follow closely on them.
TEST_F(TriageModelTest, AFreshModelWaitsToBeStarted)
{
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(model.isStarted());
    EXPECT_TRUE(model.queue().isEmpty());
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_EQ(model.conflict(), std::nullopt);
    EXPECT_LT(model.sittingStart().date().year(), 1000);
    EXPECT_LT(model.lastActionAt().date().year(), 1000);
    // Two models of the same source still have different scan generations, so results meant for
    // one can be told from those of the other.
    TriageModel other(model.source(), &app);
    EXPECT_NE(model.scanGeneration(), other.scanGeneration());
}

// Setters compare before they signal. A toast's id takes part in the comparison, so the same toast
// set twice signals once, while a second toast with the same words signals again.
TEST_F(TriageModelTest, WritingAnEqualValueNotifiesNobody)
{
    QSignalSpy toasts(&model, &TriageModel::toastChanged);
    const Toast toast = Toast::make("Hello", "lightbulb", false);
    model.setToast(toast);
    model.setToast(toast);
    EXPECT_EQ(toasts.size(), 1);
    model.setToast(Toast::make("Hello", "lightbulb", false));
    EXPECT_EQ(toasts.size(), 2) << "a toast with a new id is a new toast";

    QSignalSpy selection(&model, &TriageModel::selectionChanged);
    model.setSelection({"/a"});
    model.setSelection({"/a"});
    EXPECT_EQ(selection.size(), 1);

    // Dismissing goes by id: a request that names another toast leaves the current one in place.
    model.dismissToast("not its id");
    EXPECT_TRUE(model.toast());
    model.dismissToast(model.toast()->idText());
    EXPECT_EQ(model.toast(), std::nullopt);
}

// Each action is compared with the one just before it, not with the start of the streak. The
// window is open at its end: 1.39 s after the last action continues the streak, exactly 1.4 s
// starts again at 1.
TEST_F(TriageModelTest, StreakRunsWhileActionsComeWithinTheWindow)
{
    const struct
    {
        double secondsAfterPrevious;
        int streak;
    } steps[] = {{0, 1}, {0.5, 2}, {0.5, 3}, {1.5, 1}, {1.0, 2}, {1.4, 1}, {1.39, 2}};
    for (const auto& step : steps) {
        // The seconds become whole milliseconds, so 0.5 moves the clock by 500. The first step
        // moves it by nothing and still gives a streak of 1, as there was no earlier action.
        now = now.addMSecs(qint64(step.secondsAfterPrevious * 1000));
        model.noteStreak();
        EXPECT_EQ(model.streak(), step.streak) << step.secondsAfterPrevious;
        EXPECT_EQ(model.lastActionAt(), now);
    }
}

// Two clocks are at work: the injected one decides whether the second action continues the streak,
// while a real timer of 400 ms decides when the streak ends.
TEST_F(TriageModelTest, StreakEndsAfterThePauseFollowingTheLastAction)
{
    TriageModel::Timing timing;
    timing.streakEndDelay = std::chrono::milliseconds(400);
    // The whole timing is replaced, so the test's clock has to be given again, or the model would
    // stop using it.
    timing.now = [this] { return now; };
    model.setTiming(timing);

    // No events run between the actions, so the streak can only end after the second one; it ends
    // a whole pause after it, never sooner.
    model.noteStreak();
    // Sleeping blocks the thread without running events. Had the first action's timer not been
    // restarted, it would end the streak about 250 ms after the second action rather than 400.
    QThread::msleep(150);
    now = now.addSecs(1);
    QElapsedTimer sinceSecond;
    // Started before the action is noted, so the measured time can't come out shorter than the
    // timer's own wait.
    sinceSecond.start();
    model.noteStreak();
    EXPECT_EQ(model.streak(), 2);
    EXPECT_TRUE(waitUntil([&] { return model.streak() == 0; }));
    // A coarse timer may fire 5% early, and the clocks here count whole milliseconds.
    EXPECT_GE(sinceSecond.elapsed(), 400 * 95 / 100 - 1) << "the second action restarted the wait";

    // A streak already ended by someone else is not written again.
    model.noteStreak();
    model.setStreak(0);
    QSignalSpy changes(&model, &TriageModel::streakChanged);
    // Longer than the 400 ms pause, so the moment at which the streak would have ended passes
    // during the wait.
    QTest::qWait(500);
    EXPECT_EQ(changes.size(), 0);
}

// Follows cards out of the queue and through their flights. Queue and selection work with card
// URLs, whereas the set of moving files holds the URLs of the individual files.
TEST_F(TriageModelTest, CardsInMotionLeaveTheQueueAndTheSelection)
{
    const FileItem pair = batch({card({"a.png", 0}), group({"b.png", "b.pdf"})});
    const FileItem single = card({"c.pdf", 0});
    load({pair, single, card({"d.pdf", 0})});
    model.setGrid(true);
    model.setSelection({pair.url, single.url});

    // The batch goes from the queue and its URL from the selection, while the moving set receives
    // its three files, including both of the nested group.
    model.beginMoving(pair);
    EXPECT_EQ(queueNames(), (QStringList {"c.pdf", "d.pdf"}));
    EXPECT_EQ(model.selection(), (QSet<QString> {single.url}));
    EXPECT_EQ(model.movingIDs(), (QSet<QString> {path("a.png"), path("b.png"), path("b.pdf")}));
    EXPECT_TRUE(model.isBusy());

    model.replaceCard(pair, {card({"x.pdf", 0})});
    EXPECT_EQ(queueNames(), (QStringList {"c.pdf", "d.pdf"})) << "a card no longer queued is not replaced";
    // The new cards take the place of the old one, ahead of d.pdf, rather than going to an end of
    // the queue.
    model.replaceCard(single, {card({"x.pdf", 0}), card({"y.pdf", 0}), card({"z.pdf", 0})});
    EXPECT_EQ(queueNames(), (QStringList {"x.pdf", "y.pdf", "z.pdf", "d.pdf"}));
    // Replacing with an empty list removes the card. The card passed in is a freshly built one, so
    // it is matched by what it describes, not by being the same object.
    model.replaceCard(card({"y.pdf", 0}), {});
    EXPECT_EQ(queueNames(), (QStringList {"x.pdf", "z.pdf", "d.pdf"}));

    const Flight out {QUuid::createUuid(), single, FlightAnchor::deck(), FlightAnchor::trash(), false, 0, {},
        {}, false, {}};
    Flight back = out;
    back.id = QUuid::createUuid();
    back.isReturn = true;
    // Both flights carry the same card and differ in id and direction, so landing has to find a
    // flight by its id and not by its card.
    model.launch(out);
    model.launch(back);
    model.setReturningIDs({single.url});
    ASSERT_EQ(model.flights().size(), 2);
    EXPECT_EQ(model.flights().last().id, back.id);
    // Landing the return flight also takes its card out of the returning set. The outward flight
    // is still in the air at this point.
    model.land(back.id);
    EXPECT_TRUE(model.returningIDs().isEmpty());
    // A flight can also be landed by its id in text form.
    model.land(stored::uuidText(out.id));
    EXPECT_TRUE(model.flights().isEmpty());
}

// Landing does several things at once: it counts files, bumps the anchor, plays a sound and
// remembers the card for the slot. The cases separate these, because a cancelled flight or one
// that counts elsewhere does just some of them.
TEST_F(TriageModelTest, LandingsCountBumpAndSound)
{
    FeedbackRecorder feedback;
    const FlightAnchor acmeSlot = FlightAnchor::slot(acme.id);
    // Launches and lands in one go. Unless a separate anchor is given for counting, the flight
    // counts at the anchor it flies to.
    const auto fly = [&](const FileItem& item, const FlightAnchor& target,
                         std::optional<FlightAnchor> countsAt = std::nullopt) {
        const Flight flight {
            QUuid::createUuid(), item, FlightAnchor::deck(), target, false, 0, {}, countsAt, false, {}};
        model.launch(flight);
        model.land(flight.id);
    };
    model.setStreak(4);

    const FileItem three = group({"a.png", "b.png", "c.png"});
    fly(three, acmeSlot);
    // The count goes by files and the bump by flights: one group of three adds 3 to the count but
    // 1 to the bumps.
    EXPECT_EQ(model.tally().counts.value(acmeSlot), 3);
    EXPECT_EQ(model.tally().landed.value(path("b.png")), acmeSlot);
    EXPECT_EQ(model.bumps().value(acmeSlot), 1);
    EXPECT_EQ(feedback.played(), (QStringList {"note 2"})) << "slot 1 raised by the streak of 4";

    // Taken back before it lands: no count, no sound, not among the recent cards, but a bump.
    LandingTally tally = model.tally();
    tally.takeBack({path("d.png")});
    // The tally is copied, changed and written back, so the cancellation is in place before the
    // card is launched.
    model.setTally(tally);
    feedback.clear();
    fly(card({"d.png", 0}), FlightAnchor::slot(beta.id));
    EXPECT_EQ(model.tally().counts.value(FlightAnchor::slot(beta.id)), 0);
    EXPECT_TRUE(feedback.played().isEmpty());
    EXPECT_TRUE(model.recentLandings().value(beta.id).isEmpty());
    EXPECT_EQ(model.bumps().value(FlightAnchor::slot(beta.id)), 1);

    // An identical copy flies to its slot and counts as trashed.
    fly(card({"e.pdf", 0}), acmeSlot, FlightAnchor::trash());
    // The slot gets its second bump because the card arrives there, while the count and the sound
    // are those of the trash.
    EXPECT_EQ(model.bumps().value(acmeSlot), 2);
    EXPECT_EQ(model.tally().counts.value(FlightAnchor::trash()), 1);
    EXPECT_EQ(feedback.played(), (QStringList {"thump"}));

    // Three more landings push the earlier cards out, since a slot remembers three.
    for (const char* name : {"f.pdf", "g.pdf", "h.pdf"})
        fly(card({name, 0}), acmeSlot);
    QStringList recent;
    for (const FileItem& landed : model.recentLandings().value(acme.id))
        recent.append(landed.title());
    EXPECT_EQ(recent, (QStringList {"f.pdf", "g.pdf", "h.pdf"})) << "the last three, oldest first";
    // Forgetting goes by file URL and removes the card in the middle without disturbing the
    // others.
    model.forgetRecentLandings({path("g.pdf")});
    EXPECT_EQ(model.recentLandings().value(acme.id).size(), 2);

    EXPECT_EQ(model.slotNumber(acmeSlot), 1);
    EXPECT_EQ(model.slotNumber(FlightAnchor::slot(beta.id)), 2);
    // A number belongs to slot anchors of known projects. Acme's fan has none although its slot
    // does, and a slot with an unknown project id has none either.
    for (const FlightAnchor& none : {FlightAnchor::fan(acme.id), FlightAnchor::trash(), FlightAnchor::deck(),
             FlightAnchor::cell(path("a.png")), FlightAnchor::slot(QUuid::createUuid())})
        EXPECT_EQ(model.slotNumber(none), std::nullopt) << none.key().toStdString();
    EXPECT_EQ(model.receipt(), std::nullopt) << "nothing was handled";
}

// The receipt comes from the history, with skips, recovery entries and anything before the
// sitting's start left out. Of the five entries here two remain: b.pdf filed in Beta and t.pdf put
// in the trash.
TEST_F(TriageModelTest, TheSittingSumsUpItsOwnEntries)
{
    FeedbackRecorder feedback;
    const QUuid gone = QUuid::createUuid();
    const auto entry = [&](const FlightAnchor& target, int secondsAfterStart, const char* name) {
        // The record is filled in directly so that its date can be chosen relative to the
        // sitting's start; a negative number puts the entry before it.
        return HistoryEntry {MoveRecord {QUuid::createUuid(), now.addSecs(secondsAfterStart), name, {}},
            card({name, 0}), target, false, false, {}, {}, {}};
    };
    HistoryEntry skipped = entry(FlightAnchor::deck(), 1, "skipped.pdf");
    skipped.isSkip = true;
    HistoryEntry recovery = entry(FlightAnchor::slot(acme.id), 2, "recovery.pdf");
    recovery.recoveryOnly = true;
    model.setHistory({entry(FlightAnchor::slot(acme.id), -5, "earlier.pdf"), skipped, recovery,
        entry(FlightAnchor::slot(beta.id), 3, "b.pdf"), entry(FlightAnchor::trash(), 10, "t.pdf")});
    model.setSittingStart(now);
    // These counts are deliberately different from the history: Acme has 4 files here but no entry
    // that qualifies for the receipt.
    model.setFiledCounts({{beta.id, 1}, {acme.id, 4}, {gone, 2}});

    model.finishSittingIfClear();
    ASSERT_TRUE(model.receipt());
    EXPECT_EQ(model.receipt()->filed, 1);
    EXPECT_EQ(model.receipt()->trashed, 1);
    // Runs from the first entry that counts to the last: 10 - 3 = 7 seconds, not from the start of
    // the sitting.
    EXPECT_DOUBLE_EQ(model.receipt()->duration, 7);
    ASSERT_EQ(model.receipt()->rows.size(), 1);
    EXPECT_EQ(model.receipt()->rows[0].projectID, beta.id);
    EXPECT_EQ(model.clearedCount(), 1);
    // The sound goes by the filed counts and not by the receipt's rows, so Acme is heard although
    // it has no row. Slots are counted from 0 here.
    EXPECT_EQ(feedback.played(), (QStringList {"clear [0, 1, 5]"}))
        << "slots 1 and 2; the gone project has none";
    // The receipt keeps when its sitting ended and which it was; it prints once.
    EXPECT_EQ(model.receipt()->endedAt, now);
    EXPECT_EQ(model.receipt()->sitting, 1);
    EXPECT_FALSE(model.receipt()->printed);
    QSignalSpy receiptChanges(&model, &TriageModel::receiptChanged);
    model.markReceiptPrinted(2); // not the sitting shown
    EXPECT_FALSE(model.receipt()->printed);
    model.markReceiptPrinted(1);
    model.markReceiptPrinted(1);
    EXPECT_TRUE(model.receipt()->printed);
    // One change for three calls: the wrong sitting number does nothing, and marking an already
    // printed receipt again doesn't signal.
    EXPECT_EQ(receiptChanges.count(), 1);

    load({card({"new.pdf", 0})});
    model.finishSittingIfClear();
    EXPECT_EQ(model.clearedCount(), 1) << "a card in the queue keeps the sitting open";
}

// A file whose move failed goes to the front of the queue if it still exists and no card contains
// it. The search has to look inside groups, and inside groups within batches, or the file would be
// shown twice.
TEST_F(TriageModelTest, AFailedFileComesBackOnlyWhenNoCardHoldsIt)
{
    FeedbackRecorder feedback;
    const QString folder = environment.root() + "/Downloads";
    const auto file = [&](const QString& name) {
        FileItem item;
        item.url = writeFile(folder + "/" + name, "x");
        return item;
    };
    const FileItem failed = file("failed.pdf");
    const FileItem other = file("other.pdf");
    FileItem gone;
    gone.url = folder + "/gone.pdf";
    const struct
    {
        const char* label;
        QList<FileItem> queue;
        FileItem item;
        bool comesBack;
    } cases[] = {
        {"not queued", {other}, failed, true},
        {"queued as a card", {other, failed}, failed, false},
        {"in a queued group", {*FileItem::group({other, failed})}, failed, false},
        {"in a queued batch", {*FileItem::batch({other, *FileItem::group({file("x.pdf"), failed})})}, failed,
            false},
        {"no longer there", {other}, gone, false},
    };
    for (const auto& c : cases) {
        model.setQueue(c.queue);
        feedback.clear();
        // The error is the same in every case, so the toast text is too. What differs is the last
        // argument, whether the file is on disk, and what the queue already holds.
        model.moveFailed(c.item, FileOpsError::missing(c.item.url), itemExists(c.item.url));
        QList<FileItem> expected = c.queue;
        if (c.comesBack)
            expected.prepend(c.item);
        // The whole queue is compared, so a file that comes back must be at the front and the
        // other cards must be untouched.
        EXPECT_EQ(model.queue(), expected) << c.label;
        EXPECT_EQ(feedback.played(), (QStringList {"problem"})) << c.label;
        ASSERT_TRUE(model.toast()) << c.label;
        EXPECT_EQ(model.toast()->text, c.item.name() + " is no longer where it was.") << c.label;
        EXPECT_TRUE(model.toast()->isProblem) << c.label;
    }
    EXPECT_TRUE(model.tally().cancelled.contains(failed.url)) << "its landing will not count";
}

// The selected card nearest the front, found without walking the deck: from a few selected cards
// far back, from a selection of every card, and past URLs no card has any more.
TEST_F(TriageModelTest, TheFirstSelectedCardIsTheOneNearestTheFront)
{
    QList<FileItem> cards;
    // The numbers are padded to four digits, as in f0042.txt, and a card's row equals its number.
    for (int index = 0; index < 2000; ++index)
        cards.append(card({QStringLiteral("f%1.txt").arg(index, 4, 10, QChar(u'0')), 0}));
    model.setQueue(cards);
    // Switching to the grid selects the front card by itself; each case below then overwrites that
    // selection.
    model.toggleGrid();
    const auto url = [&](int row) { return cards[row].url; };
    QSet<QString> everyCard;
    for (const FileItem& each : std::as_const(cards))
        everyCard.insert(each.url);
    const struct
    {
        const char* label;
        QSet<QString> selection;
        // No value means that no selected URL belongs to a queued card, which holds for an empty
        // selection and for one with stale URLs only. For rows 1999, 1500 and 1700 the answer is
        // 1500.
        std::optional<qsizetype> first;
    } cases[] = {
        {"nothing", {}, std::nullopt},
        {"far back", {url(1999), url(1500), url(1700)}, 1500},
        {"everything", everyCard, 0},
        {"gone and kept", {"/home/me/Downloads/gone.txt", url(42)}, 42},
        {"only gone", {"/home/me/Downloads/gone.txt"}, std::nullopt},
    };
    for (const auto& c : cases) {
        model.setSelection(c.selection);
        EXPECT_EQ(model.firstSelectedIndex(), c.first) << c.label;
    }
}

// Acme and Beta have subfolders, so a digit makes the project pending until a letter names one.
// Keys that lead nowhere explain themselves in a toast and change nothing else.
TEST_F(TriageModelTest, KeysNameSlotsAndSubfoldersOrAreRefused)
{
    load({card({"photo.png", 0}), card({"notes.pdf", 0})});

    // Slots count from 1 and two are taken, so both 4 and 0 name an empty slot.
    model.pressDigit(4);
    EXPECT_EQ(model.toast()->text, "No project in slot 4 yet");
    EXPECT_EQ(model.toast()->symbol, "square.dashed");
    model.pressDigit(0);
    EXPECT_EQ(model.toast()->text, "No project in slot 0 yet");

    // The return value says whether the letter was taken as a command. It is also true further
    // down for letters that end up filing nothing.
    EXPECT_FALSE(model.pressLetter("q"));
    EXPECT_TRUE(model.pressLetter("g"));
    EXPECT_TRUE(model.isGrid());
    EXPECT_EQ(model.selection(), (QSet<QString> {path("photo.png")}))
        << "entering the grid selects the front card";
    model.clearSelection();
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(model.anchorForSelection(), std::nullopt);

    // In the grid with nothing selected a digit still makes its project pending; a letter then
    // files nothing and leaves it pending.
    model.pressDigit(1);
    EXPECT_EQ(model.pendingProjectID(), acme.id);
    EXPECT_EQ(model.bumps().value(FlightAnchor::slot(acme.id)), 1);
    // Kept to show that the letter passes silently: with nothing selected there is no card to
    // file, and no toast is raised about it.
    const std::optional<Toast> before = model.toast();
    EXPECT_TRUE(model.pressLetter("p"));
    EXPECT_EQ(model.pendingProjectID(), acme.id);
    EXPECT_EQ(model.toast(), before);
    // Acme's keys are p, v and d, so S is refused by name. A wrong letter doesn't cancel the
    // pending project; another can be tried.
    EXPECT_TRUE(model.pressLetter("s"));
    EXPECT_EQ(model.toast()->text, "Acme has no subfolder on S");
    EXPECT_EQ(model.toast()->symbol, "keyboard");
    EXPECT_EQ(model.pendingProjectID(), acme.id);
    model.pressDigit(2);
    EXPECT_EQ(model.pendingProjectID(), beta.id) << "another project replaces the pending one";

    // Leaving the grid drops both the selection and the pending project, so neither acts on the
    // front card afterwards.
    model.toggleGrid();
    EXPECT_FALSE(model.isGrid());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(model.pendingProjectID(), std::nullopt);
    model.setSelection({path("notes.pdf")});
    model.clearSelection();
    EXPECT_FALSE(model.selection().isEmpty()) << "Escape clears only the grid's selection";
}

// The refusal has to come before anything else happens to the card: no flight starts, the card
// stays queued, and a project that was pending is dropped.
TEST_F(TriageModelTest, AProjectOnAnUnpluggedDriveIsRefused)
{
    AppState state = app.state();
    Project away {QUuid::createUuid(), "Archive", "/media/me/Backup/Archive", 0,
        {role("p", "Photos", {FileKind::image})}, true, std::nullopt,
        ProjectDrive {"0000-NOT-MOUNTED", "Backup", "Archive"}};
    // Put in front, the project on the drive takes slot 1 and moves Acme to slot 2, which explains
    // the digits pressed below.
    state.projects.prepend(away);
    AppModel withDrive(state);
    // Declared after its application model, whose address it keeps, so it is destroyed first.
    TriageModel sorting(model.source(), &withDrive);
    sorting.applyScan({card({"photo.png", 0})}, false);
    sorting.pressDigit(2);
    ASSERT_EQ(sorting.pendingProjectID(), acme.id);

    sorting.pressDigit(1);
    EXPECT_EQ(sorting.toast()->text, "Backup isn't connected. Plug it in to file into Archive.");
    EXPECT_EQ(sorting.toast()->symbol, "externaldrive.badge.exclamationmark");
    EXPECT_EQ(sorting.pendingProjectID(), std::nullopt);
    EXPECT_TRUE(sorting.flights().isEmpty());
    EXPECT_EQ(sorting.queue().size(), 1);
}

// Most commands act on these targets. In the deck that is the front card, in the grid the selected
// cards, sorted by queue position whatever order they were selected in.
TEST_F(TriageModelTest, TargetsAreTheFrontCardOrTheSelectionInQueueOrder)
{
    EXPECT_TRUE(model.targets().isEmpty());
    const QList<FileItem> cards = {card({"a.pdf", 0}), card({"b.pdf", 0}), group({"c.png", "c.pdf"})};
    load(cards);
    EXPECT_EQ(urls(model.targets()), (QStringList {cards[0].url}));
    EXPECT_FALSE(model.canSplit());

    model.setGrid(true);
    // Setting the grid directly doesn't select the front card, unlike toggling it, so there are no
    // targets yet.
    EXPECT_TRUE(model.targets().isEmpty());
    // The third URL has no card in the queue and is passed over.
    model.setSelection({cards[2].url, cards[0].url, "/gone.pdf"});
    EXPECT_EQ(urls(model.targets()), (QStringList {cards[0].url, cards[2].url}));
    EXPECT_TRUE(model.canSplit());

    // A source that couldn't be listed has no targets, even though cards are still queued and
    // selected.
    model.setScanError(QString("Couldn't list Downloads."));
    EXPECT_TRUE(model.targets().isEmpty());
    EXPECT_FALSE(model.canSplit());
}

// A single card is judged by its name, a group by the first of its files that gives a suggestion,
// and a batch by how many members point to each project.
TEST_F(TriageModelTest, SuggestionsOfSinglesGroupsAndBatches)
{
    const FileItem acmeLogo = card({"acme-logo.png", 0});
    const FileItem acmeBrief = card({"acme-brief.pdf", 0});
    const FileItem betaNotes = card({"beta-notes.pdf", 0});
    const FileItem plain = card({"holiday.png", 0});
    FileItem duplicate = card({"acme-logo (1).png", 0});
    // Its name contains "acme", but being a duplicate of another file rules out a suggestion.
    duplicate.duplicateOf = acmeLogo.url;

    const auto projectOf = [&](const FileItem& item) -> QString {
        const auto suggested = model.suggestion(item);
        return suggested ? suggested->project.name : QString("none");
    };
    EXPECT_EQ(projectOf(acmeLogo), "Acme");
    EXPECT_EQ(projectOf(plain), "none");
    EXPECT_EQ(projectOf(duplicate), "none");
    EXPECT_EQ(projectOf(*FileItem::group({plain, betaNotes})), "Beta")
        << "a later file of a group can decide";

    // Two members point to Acme and one to Beta, so Acme wins. The subfolder is the one for
    // acme-logo.png, an image, and not Docs as the later PDF would have it.
    const auto acmeBatch = batch({acmeLogo, betaNotes, acmeBrief});
    EXPECT_EQ(projectOf(acmeBatch), "Acme");
    EXPECT_EQ(model.suggestion(acmeBatch)->role.folder, "01 Photos") << "the first Acme member's role";
    EXPECT_EQ(projectOf(batch({betaNotes, acmeBrief})), "Beta") << "a tie goes to the first met";
    EXPECT_EQ(projectOf(batch({betaNotes, acmeBrief, acmeLogo})), "Acme");
    EXPECT_EQ(projectOf(batch({duplicate, plain})), "none");

    // Without a letter key: the suggested subfolder in the suggested project, else by kind.
    EXPECT_EQ(model.roleForItem(acmeBrief, acme).folder, "Docs");
    // The name suggests Acme, so that suggestion is no help within Beta; the image goes to the
    // subfolder that accepts images.
    EXPECT_EQ(model.roleForItem(acmeLogo, beta).folder, "Assets");
    Project bare = beta;
    bare.roles.clear();
    // With no subfolders at all the file goes to the top level of the project.
    EXPECT_EQ(model.roleForItem(acmeLogo, bare), Role::topLevel());

    const auto folders = [](const QList<Role>& roles) {
        QStringList result;
        for (const Role& role : roles)
            result.append(role.folder);
        return result;
    };
    // A subfolder is listed once however many members go there: three images give one entry, an
    // image and a video give two.
    EXPECT_EQ(folders(model.rolesForCard(batch({plain, card({"b.png", 0}), card({"c.png", 0})}), acme)),
        (QStringList {"01 Photos"}));
    EXPECT_EQ(folders(model.rolesForCard(batch({plain, card({"clip.mp4", 0})}), acme)),
        (QStringList {"01 Photos", "Video"}));
}

// Files are counted through cards: 1 single, 3 in the group and 2 in the batch make 6.
TEST_F(TriageModelTest, CountsFilesAndHandledFiles)
{
    load({card({"a.pdf", 0}), group({"b.png", "b.pdf", "b.txt"}),
        batch({card({"c.pdf", 0}), card({"d.pdf", 0})})});
    EXPECT_EQ(model.fileCount(), 6);

    QSignalSpy handled(&model, &TriageModel::handledCountChanged);
    model.setFiledCounts({{acme.id, 3}, {beta.id, 2}});
    model.setTrashedCount(1);
    EXPECT_EQ(model.handledCount(), 6);
    // The handled count is the sum of files filed and trashed, 3 + 2 + 1. Each of the two setters
    // changes it, so there are two signals.
    EXPECT_EQ(handled.size(), 2);

    EXPECT_EQ(model.pendingProject(), std::nullopt);
    model.setPendingProjectID(beta.id);
    EXPECT_EQ(model.pendingProject(), beta);
    // An id that belongs to no known project can be set, but then no project is found for it.
    model.setPendingProjectID(QUuid::createUuid());
    EXPECT_EQ(model.pendingProject(), std::nullopt);
}

// The names follow the order of the card's files, since the hash has none of its own. Each shows
// the last part of the folder path without a leading number, so "Clients/12 - Raw" becomes "Raw".
// Different subfolders with equal names are both listed, while a repeated one isn't. A year such
// as 2024 isn't taken for such a number, and "3." stays because nothing else would be left.
TEST(TriageRoleSummary, NamesTheSubfoldersInTheOrderTheFilesReachThem)
{
    const Role photos = role("p", "01 Photos");
    const Role docs = role("d", "Clients/12 - Raw");
    const Role otherPhotos = role("o", "B/01 Photos");
    const FileItem three = batch({card({"a.png", 0}), card({"b.png", 0}), card({"c.pdf", 0})});
    const QString a = path("a.png"), b = path("b.png"), c = path("c.pdf");

    const struct
    {
        QHash<QString, Role> roles;
        QString summary;
    } cases[] = {
        {{{a, photos}, {b, photos}, {c, docs}}, "Photos, Raw"},
        {{{a, photos}, {b, otherPhotos}, {c, photos}}, "Photos, Photos"},
        {{{a, role("x", "2024 Taxes")}}, "2024 Taxes"},
        {{{a, role("x", "3.")}}, "3."},
        {{{a, Role::topLevel()}, {b, Role::topLevel()}}, "Top level"},
        {{{a, photos}, {b, Role::topLevel()}, {c, photos}}, "Photos, Top level"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TriageModel::roleSummary(three, c.roles), c.summary) << c.summary.toStdString();
}

// A skip moves no file, so its history entry has no steps; it is there so that undo can bring the
// card back. It ends a pending project and raises no toast.
TEST_F(TriageModelTest, SkipSendsTheFrontCardToTheBackAndRemembersIt)
{
    load({card({"p.pdf", 0})});
    model.skip();
    EXPECT_TRUE(model.history().isEmpty()) << "one card: nothing to skip to";

    model.setQueue({card({"p.pdf", 0}), card({"q.pdf", 0}), card({"r.pdf", 0})});
    model.setPendingProjectID(acme.id);
    QSignalSpy toasts(&model, &TriageModel::toastChanged);
    model.skip();
    EXPECT_EQ(queueNames(), (QStringList {"q.pdf", "r.pdf", "p.pdf"}));
    EXPECT_EQ(model.pendingProjectID(), std::nullopt);
    EXPECT_EQ(toasts.size(), 0);
    ASSERT_EQ(model.history().size(), 1);
    const HistoryEntry& entry = model.history().last();
    EXPECT_EQ(entry.record.summary, "Skipped p.pdf");
    EXPECT_TRUE(entry.record.steps.isEmpty());
    EXPECT_TRUE(entry.isSkip);
    EXPECT_FALSE(entry.recoveryOnly);
    EXPECT_EQ(entry.target, FlightAnchor::deck());
    EXPECT_EQ(entry.item.name(), "p.pdf");

    model.setGrid(true);
    // In the grid a skip leaves the queue as it is, since there is no front card to act on.
    model.skip();
    EXPECT_EQ(queueNames(), (QStringList {"q.pdf", "r.pdf", "p.pdf"}));
}

// Adding to the history ends the chance to undo the folder drop, while shortening it doesn't.
// Without that difference, undoing an action would also lose the folder drop that can still be
// undone.
TEST_F(TriageModelTest, ANewHistoryEntryEndsTheUndoOfAFolderDrop)
{
    const auto dropFolder = [&](const QString& name) {
        const QString folder = environment.root() + "/Dropped/" + name;
        QDir().mkpath(folder);
        // The coroutine must have finished before the creation can be checked, so the helper waits
        // for it.
        awaitTask(app.projects().makeProjects({folder}, 0, true));
        ASSERT_TRUE(app.projects().lastCreation());
    };
    load({card({"p.pdf", 0}), card({"q.pdf", 0})});
    dropFolder("One");
    model.skip();
    EXPECT_EQ(app.projects().lastCreation(), std::nullopt);

    dropFolder("Two");
    QList<HistoryEntry> shorter = model.history();
    shorter.removeLast();
    model.setHistory(shorter);
    EXPECT_TRUE(app.projects().lastCreation()) << "taking entries off (undo) keeps it";
}

// Splitting goes one level deep. A batch falls into its members and a group among them stays a
// group, which can then be split in its turn.
TEST_F(TriageModelTest, SplitBreaksGroupsAndBatchesIntoTheirParts)
{
    const FileItem single = card({"a.pdf", 0});
    const FileItem three = group({"b.png", "b.pdf", "b.txt"});
    load({single, card({"x.pdf", 0}), three});
    model.setPendingProjectID(acme.id);

    model.split();
    EXPECT_EQ(model.toast()->text, "Nothing grouped here to split");
    EXPECT_TRUE(model.toast()->isProblem);
    EXPECT_EQ(model.toast()->symbol, "square.stack.3d.up.slash");
    // A split that finds nothing to do keeps the pending project, whereas a successful one below
    // ends it.
    EXPECT_EQ(model.pendingProjectID(), acme.id);

    // The cards are passed in here, so one that isn't at the front can be split. Its parts appear
    // where it stood.
    model.split(QList<FileItem> {three});
    EXPECT_EQ(queueNames(), (QStringList {"a.pdf", "x.pdf", "b.png", "b.pdf", "b.txt"}));
    EXPECT_EQ(model.splitIDs(), (QSet<QString> {path("b.png"), path("b.pdf"), path("b.txt")}));
    EXPECT_EQ(model.toast()->text, "Split into 3 cards");
    EXPECT_FALSE(model.toast()->isProblem);
    EXPECT_EQ(model.pendingProjectID(), std::nullopt);
    EXPECT_EQ(model.bumps().value(FlightAnchor::deck()), 1);

    const FileItem mixed = batch({group({"c.png", "c.pdf"}), card({"d.pdf", 0})});
    model.setQueue({mixed, single});
    model.split();
    EXPECT_EQ(queueNames(), (QStringList {"c.png{c.pdf}", "d.pdf", "a.pdf"}));
    // The set holds files, not cards: both files of the group and the single one.
    EXPECT_EQ(model.unbatchedIDs().size(), 3);
    EXPECT_EQ(model.toast()->text, "Split into 2 cards");
    // Just the batch counts as handled. The group split earlier in this test didn't add to the
    // number.
    EXPECT_EQ(app.state().batchesHandled, 1);
}

// The two cards become 4 + 2 parts, which stay selected in place of the cards they came from. The
// toast and the bump cover the whole command, not each card split.
TEST_F(TriageModelTest, SplitInTheGridKeepsThePartsSelectedAndBumpsOnce)
{
    const FileItem four
        = batch({card({"a.png", 0}), card({"b.png", 0}), card({"c.png", 0}), card({"d.png", 0})});
    const FileItem pair = group({"e.png", "e.pdf"});
    load({four, pair, card({"f.pdf", 0})});
    model.setGrid(true);
    model.setSelection({four.url, pair.url});

    model.split();
    EXPECT_EQ(queueNames(), (QStringList {"a.png", "b.png", "c.png", "d.png", "e.png", "e.pdf", "f.pdf"}));
    EXPECT_EQ(model.selection().size(), 6);
    EXPECT_FALSE(model.selection().contains(path("f.pdf")));
    EXPECT_EQ(model.bumps().value(FlightAnchor::deck()), 1);
    EXPECT_EQ(model.toast()->text, "Split into 6 cards");
}

// The second argument picks between a range (true) and a toggle (false). A range runs from the
// anchor to the given card and adds to what is selected; a toggle changes one card and makes it
// the new anchor.
TEST_F(TriageModelTest, RangeAndToggleSelection)
{
    QList<FileItem> cards;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"})
        cards.append(card({name, 0}));
    cards[2] = batch({card({"c.pdf", 0}), card({"c2.pdf", 0})});
    load(cards);
    model.setGrid(true);
    // Reads the selection in queue order, as the set itself has no order.
    const auto selected = [&] {
        QStringList names;
        for (const FileItem& card : model.queue()) {
            if (model.selection().contains(card.url))
                names.append(card.name());
        }
        return names;
    };

    model.extendSelection(cards[1].url, true);
    EXPECT_EQ(selected(), (QStringList {"b.pdf"})) << "no anchor yet: a toggle";
    model.extendSelection(cards[3].url, true);
    EXPECT_EQ(selected(), (QStringList {"b.pdf", "c.pdf", "d.pdf"}));
    EXPECT_EQ(model.selection().size(), 3) << "a batch in the range adds its own URL only";
    // The anchor is still b.pdf, so this range covers a and b. The c and d from the previous range
    // stay selected because ranges add.
    model.extendSelection(cards[0].url, true);
    EXPECT_EQ(selected(), (QStringList {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})) << "backwards from the anchor";
    model.extendSelection(cards[0].url, true);
    EXPECT_EQ(selected(), (QStringList {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})) << "the anchor itself stays";

    model.extendSelection(cards[1].url, false);
    EXPECT_EQ(selected(), (QStringList {"a.pdf", "c.pdf", "d.pdf"}));
    model.extendSelection(cards[4].url, false);
    EXPECT_EQ(selected(), (QStringList {"a.pdf", "c.pdf", "d.pdf", "e.pdf"}));
    EXPECT_EQ(model.anchorForSelection(), cards[4].url);

    // An anchor that left the queue: a toggle; one that only moved still anchors.
    model.setSelection({});
    model.beginMoving(cards[4]);
    // The anchor e.pdf is in motion and no longer queued, so there is no range to draw. Only b.pdf
    // is selected, and it becomes the anchor.
    model.extendSelection(cards[1].url, true);
    EXPECT_EQ(selected(), (QStringList {"b.pdf"}));
    model.setQueue({cards[2], cards[3], cards[0], cards[1]});
    // The anchor b.pdf now stands in the last row and d.pdf in the second. The range follows the
    // present positions and takes in a.pdf between them, though it once stood before both.
    model.extendSelection(cards[3].url, true);
    EXPECT_EQ(selected(), (QStringList {"d.pdf", "a.pdf", "b.pdf"}));

    model.selectAll();
    EXPECT_EQ(model.selection().size(), 4);
    model.setGrid(false);
    model.setSelection({});
    model.selectAll();
    EXPECT_TRUE(model.selection().isEmpty()) << "not in the deck";
    model.setGrid(true);
    model.setQueue({});
    model.setSelection({"/stale"});
    // With an empty queue, selecting everything clears out a leftover URL.
    model.selectAll();
    EXPECT_TRUE(model.selection().isEmpty());
}

// The preview is named by the card's URL but pages through the files, including those of a group
// inside the batch. An open preview closes first; a new one needs another press.
TEST_F(TriageModelTest, PreviewOfTheCurrentCard)
{
    const FileItem files = batch({card({"a.png", 0}), group({"b.png", "b.pdf"})});
    load({files, card({"c.pdf", 0})});

    model.togglePreview();
    EXPECT_EQ(model.previewURL(), files.url);
    EXPECT_EQ(model.previewList(), (QStringList {path("a.png"), path("b.png"), path("b.pdf")}));
    model.setGrid(true);
    model.setSelection({path("c.pdf")});
    model.togglePreview();
    EXPECT_EQ(model.previewURL(), std::nullopt) << "Space closes an open preview whatever is selected";

    model.setSelection({});
    // With nothing selected in the grid there is no card to show, so the preview stays closed.
    model.togglePreview();
    EXPECT_EQ(model.previewURL(), std::nullopt);
    model.setSelection({path("c.pdf")});
    model.togglePreview();
    EXPECT_EQ(model.previewURL(), path("c.pdf"));
    EXPECT_EQ(model.previewList(), (QStringList {path("c.pdf")}));
}

// The views learn about changes from row signals, so the queue model has to turn a new list into
// moves, insertions and removals that lead exactly to that list.
TEST_F(TriageModelTest, TheCardListFollowsTheQueueRowByRow)
{
    QAbstractItemModel* cards = model.queueModel();
    // Watches the model for the whole test and aborts as soon as its signals contradict its rows,
    // which comparing the end results wouldn't show.
    QAbstractItemModelTester tester(cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<FileItem> initial = {card({"p.pdf", 0}), card({"q.pdf", 0}), card({"r.pdf", 0})};
    load(initial);
    ASSERT_EQ(cards->rowCount(), 3);

    QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(cards, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
    // The front card goes to the back, as in a skip. One move covers it, rather than a removal and
    // an insertion.
    model.setQueue({initial[1], initial[2], initial[0]});
    EXPECT_EQ(moved.size(), 1);
    model.setQueue({initial[1], card({"new.pdf", 0}), initial[2], initial[0]});
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(reset.size(), 0);

    const QModelIndex second = cards->index(1, 0);
    // Roles are looked up by name, so the test doesn't depend on their numbers.
    const auto role = [&](const char* name) { return cards->roleNames().key(name); };
    EXPECT_EQ(second.data(role("name")).toString(), "new.pdf");
    EXPECT_EQ(second.data(role("kind")).toString(), "document");
    // A card without a suggestion gives an invalid value, which is how it differs from one that
    // has a map to show.
    EXPECT_FALSE(second.data(role("suggestion")).isValid());
    model.setQueue({card({"acme-logo.png", 0})});
    EXPECT_EQ(cards->index(0, 0).data(role("suggestion")).toMap()["projectName"], "Acme");
    EXPECT_EQ(cards->index(0, 0).data(role("suggestion")).toMap()["roleLabel"], "Photos");

    // Any change of the list leaves the rows equal to the queue.
    QList<FileItem> pool;
    for (int index = 0; index < 30; ++index)
        pool.append(card({QString("f%1.pdf").arg(index), index}));
    // The seed is fixed, so a failing round can be reproduced.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QList<FileItem> next;
        for (const FileItem& item : std::as_const(pool)) {
            // Keeps about two of three cards, so successive lists share many cards and differ in
            // many places at once.
            if (random.bounded(3) != 0)
                next.append(item);
        }
        std::shuffle(next.begin(), next.end(), random);
        // In about a quarter of the rounds one card keeps its URL but gets another size. The row
        // then has to be refreshed even if it needn't move.
        if (random.bounded(4) == 0 && !next.isEmpty())
            next[random.bounded(int(next.size()))].size = round;
        model.setQueue(next);
        QStringList rows;
        for (int row = 0; row < cards->rowCount(); ++row)
            rows.append(cards->index(row, 0).data(role("url")).toString());
        ASSERT_EQ(rows, urls(next)) << round;
        // An empty queue has no first row, and asking for its data gives an invalid value.
        ASSERT_EQ(
            cards->index(0, 0).data(role("size")), next.isEmpty() ? QVariant() : QVariant(*next[0].size));
    }
}

// Checks that properties, notifications and rows of the model can be used from QML by name. The
// split beforehand leaves three rows and replaces the first toast, so the bindings have something
// to show.
TEST_F(TriageModelTest, ViewsReadTheModelInQml)
{
    load({card({"acme-logo.png", 0}), group({"b.png", "b.pdf"})});
    model.setToast(Toast::make("New: acme-logo.png", "arrow.down.circle", false));
    model.split(QList<FileItem> {model.queue()[1]});

    QQmlEngine engine;
    // Attached to the engine before anything is loaded, so that warnings from compiling and from
    // the first bindings are collected too.
    QmlWarnings warnings(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import QtQml.Models
        import Varnholt.Core
        QtObject {
            property TriageModel triage
            readonly property string toastText: triage && triage.toast ? triage.toast.text : ""
            readonly property int deckBumps: triage ? triage.deckBumps : 0
            readonly property int files: triage ? triage.fileCount : 0
            property Instantiator rows: Instantiator {
                model: triage ? triage.queue : null
                delegate: QtObject {
                    required property string title
                    required property var suggestion
                    readonly property string project: suggestion ? suggestion.projectName : ""
                }
            }
        })",
        QUrl("inline.qml"));
    // The model is given at creation, so the bindings have it from the start. The object is
    // declared after the engine and is therefore deleted before it.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"triage", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("toastText").toString(), "Split into 2 cards");
    EXPECT_EQ(object->property("deckBumps").toInt(), 1);
    EXPECT_EQ(object->property("files").toInt(), 3);
    auto* rows = object->property("rows").value<QObject*>();
    ASSERT_EQ(rows->property("count").toInt(), 3);
    // The row objects are fetched by calling the method by name through the meta-object, so the
    // test needs no C++ type for the instantiator.
    const auto row = [&](int index) {
        QObject* delegate = nullptr;
        QMetaObject::invokeMethod(rows, "objectAt", Q_RETURN_ARG(QObject*, delegate), Q_ARG(int, index));
        return delegate;
    };
    EXPECT_EQ(row(0)->property("project").toString(), "Acme");
    EXPECT_EQ(row(2)->property("title").toString(), "b.pdf");
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// A keystroke costs the same with 500 cards waiting as with 50,000: skipping, taking the front card
// off, bringing a skipped card back and looking cards up tell views of the rows they change only,
// and take about as long in either deck (a cost that grows with the deck is a hundred times more).
// The thread's processor time counts, not the wall clock, so other work on the machine doesn't.
TEST_F(TriageModelTest, AKeystrokeCostsTheSameWhateverTheDeckHolds)
{
    // Builds a deck of the given size and returns the processor time of the keystrokes alone.
    // Building it and the checks after the loop stay outside the measurement.
    const auto timeFor = [&](int size) {
        TriageModel deck(Source {QUuid::createUuid(), "Downloads", "/home/me/Downloads", "folder"}, &app);
        // Made from one card, as classifying 50,000 names would take longer than the test.
        const FileItem note = card({"note.txt", 0});
        QList<FileItem> cards;
        cards.reserve(size);
        for (int index = 0; index < size; ++index) {
            FileItem made = note;
            made.url = QStringLiteral("/home/me/Downloads/note %1.txt").arg(index);
            // Every card is one second older than the one before it, which puts the newest at the
            // front.
            made.addedDate = baseTime().addSecs(size - index);
            // Every tenth card is a group of two, so the number of files differs from the number
            // of cards: 500 cards hold 550 files.
            if (index % 10 == 0) {
                FileItem companion = made;
                companion.url = QStringLiteral("/home/me/Downloads/note %1.md").arg(index);
                made = *FileItem::group({made, companion});
            }
            cards.append(made);
        }
        deck.applyScan(cards, false);
        QAbstractItemModel* rows = deck.queueModel();
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(rows, &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);

        const double before = threadCpuMilliseconds();
        constexpr int rounds = 200;
        for (int round = 0; round < rounds; ++round) {
            deck.skip();
            // Undoing a skip takes effect within the call, as no file has to move; the next skip
            // acts on the same card again.
            deck.undo(); // brings the skipped card back to the front
            deck.skip();
            const FileItem& middle = deck.queue()[deck.queue().size() / 2];
            EXPECT_EQ(deck.queuedCard(middle.url), middle);
            EXPECT_EQ(deck.queueIndex(middle), deck.queue().size() / 2);
            // Takes the front card off for good, so the deck gets one card shorter in each round
            // and must start with more than 200.
            deck.beginMoving(deck.queue().first());
        }
        const double used = threadCpuMilliseconds() - before;

        EXPECT_EQ(deck.queue().size(), size - rounds);
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(layouts.size(), 0);
        EXPECT_EQ(removed.size(), rounds);
        // Each round moves a row three times, for skip, undo and skip, and removes one. After 200
        // rounds that makes 600 moves and 200 removals.
        EXPECT_EQ(moved.size(), 3 * rounds);
        int files = 0;
        for (const FileItem& left : deck.queue())
            files += int(left.members().size());
        // Counted anew from the cards that are left, to check the model's own count after the
        // removals.
        EXPECT_EQ(deck.fileCount(), files);
        return used;
    };
    // The best of three runs each, so that a busy machine doesn't decide.
    double small = std::numeric_limits<double>::max();
    double large = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        small = std::min(small, timeFor(500));
        large = std::min(large, timeFor(50'000));
    }
    // The large deck holds 100 times as many cards. A factor of 4 leaves room for slower memory
    // access, but not for work that grows with the deck.
    EXPECT_LT(large, small * 4) << "500 cards: " << small << " ms, 50,000 cards: " << large << " ms";
}
