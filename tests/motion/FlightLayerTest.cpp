#include "AnimationClock.h"
#include "cards/CardScene.h"
#include "motion/FlightTrack.h"
#include "motion/PaperList.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {

// A flight layer over the triage screen's space, with the deck, Acme's slot and fan, and the
// Trash laid out; each landing of a forward flight raises its target's bump count by one. The
// flights move only as the test steps the animation clock.
class FlightLayerTest : public CardScene
{
protected:
    void SetUp() override
    {
        CardScene::SetUp();
        for (int index = 0; index < 31; ++index)
            files.append(written(QStringLiteral("flown %1.txt").arg(index)));
        layer = show("FlightLayer { id: view; anchors.fill: parent; triageModel: window.triage; "
                     "frames: window.frames }\n");
        ASSERT_NE(layer, nullptr);
        frames()->setFrame("deck", deck);
        frames()->setFrame(slot.key(), QRectF(40, 20, 120, 60));
        frames()->setFrame(FlightAnchor::fan(acme.id).key(), QRectF(60, 30, 40, 40));
        frames()->setFrame("trash", QRectF(980, 740, 60, 44));
    }

    Flight flight(const FileItem& item, FlightAnchor card = FlightAnchor::deck(), std::optional<FlightAnchor> target = {})
    {
        return {QUuid::createUuid(), item, card, target.value_or(slot), false, 0, std::nullopt, std::nullopt, false,
            std::nullopt};
    }

    QList<FlightTrack*> tracks() const
    {
        QList<FlightTrack*> found;
        for (QQuickItem* item : allItems()) {
            if (auto* track = qobject_cast<FlightTrack*>(item))
                found.append(track);
        }
        return found;
    }

    int landingsAt(const FlightAnchor& anchor) const { return model.bumps().value(anchor); }

    // Every flight lands once its animation has run.
    bool allLanded() { return clock.advanceUntil([&] { return model.flights().isEmpty(); }); }

    // Every flight lands with the animation clock standing still: at once.
    bool allLandedAtOnce() const
    {
        return QTest::qWaitFor([&] { return model.flights().isEmpty(); }, waitBudget(10'000));
    }

    // The track has been shown where it starts, so its animation runs.
    static bool drawn(const QPointer<FlightTrack>& track)
    {
        if (AnimationClock::waitFor([&] { return track && track->drawn(); }, waitBudget(30'000)))
            return true;
        ADD_FAILURE() << (track ? "never drawn" : "landed before it was drawn");
        return false;
    }

    AnimationClock clock;

    const QRectF deck {360, 180, 380, 460};
    const FlightAnchor slot = FlightAnchor::slot(acme.id);
    QList<FileItem> files;
    QObject* layer = nullptr;
};

} // namespace

TEST_F(FlightLayerTest, EveryCardFliesItsArcAndLandsOnce)
{
    QList<Flight> flights;
    for (int index = 0; index < 30; ++index) {
        Flight made = flight(files[index]);
        made.delay = index % 3 * 0.05;
        flights.append(made);
    }
    model.setFlights(flights);
    QList<FlightTrack*> flying = tracks();
    ASSERT_EQ(flying.size(), 30);
    QPointer<FlightTrack> first = *std::find_if(
        flying.begin(), flying.end(), [](FlightTrack* track) { return track->delay() == 0; });
    for (FlightTrack* track : flying) {
        EXPECT_TRUE(track->flies());
        EXPECT_FALSE(track->landed());
        EXPECT_EQ(track->duration(), 460);
    }
    ASSERT_TRUE(drawn(first));
    ASSERT_TRUE(clock.advanceUntil([&] { return !first || first->progress() > 0; }));
    ASSERT_TRUE(first) << "landed before its arc was under way";
    EXPECT_LT(first->progress(), 1);
    EXPECT_EQ(model.flights().size(), 30); // none lands before its arc is over
    EXPECT_LT(first->scale(), 1);

    // A flight added meanwhile leaves the others where they are.
    const double progress = first->progress();
    QList<Flight> more = model.flights();
    more.append(flight(files[30]));
    model.setFlights(more);
    ASSERT_FALSE(first.isNull());
    EXPECT_GE(first->progress(), progress);

    ASSERT_TRUE(allLanded());
    EXPECT_EQ(landingsAt(slot), 31);
    EXPECT_TRUE(tracks().isEmpty());
}

TEST_F(FlightLayerTest, AFlightWithoutAPlaceToFlyLandsAtOnce)
{
    const QString betaSlot = FlightAnchor::slot(beta.id).key();
    const struct {
        const char* what;
        bool reduceMotion;
        QList<std::pair<QString, QRectF>> reported; // before the flight starts
        FlightAnchor card;
        FlightAnchor target;
    } cases[] = {
        {"reduced motion", true, {}, FlightAnchor::deck(), slot},
        {"a card never laid out", false, {}, FlightAnchor::cell("/gone.txt"), slot},
        {"a target never laid out", false, {}, FlightAnchor::deck(), FlightAnchor::slot(beta.id)},
        {"a deck without width", false, {{"deck", QRectF(360, 180, 0, 460)}}, FlightAnchor::deck(), slot},
        {"a slot of endless size", false, {{betaSlot, QRectF(0, 0, qInf(), 60)}}, FlightAnchor::deck(),
            FlightAnchor::slot(beta.id)},
    };
    int landed = 0;
    for (const auto& c : cases) {
        layer->setProperty("reduceMotion", c.reduceMotion);
        for (const auto& [anchor, frame] : c.reported)
            frames()->setFrame(anchor, frame);
        Flight made = flight(files[landed], c.card, c.target);
        made.delay = 1; // not waited for
        model.setFlights({made});
        EXPECT_TRUE(allLandedAtOnce()) << c.what; // the clock stands still: no delay or arc is over
        EXPECT_EQ(landingsAt(slot) + landingsAt(FlightAnchor::slot(beta.id)), ++landed) << c.what;
        frames()->setFrame("deck", deck);
    }
}

TEST_F(FlightLayerTest, ACardBroughtBackStartsAtItsSlotAndSpringsHome)
{
    Flight back = flight(files[0]);
    back.isReturn = true;
    model.setReturningIDs({files[0].url});
    model.setFlights({back});
    const QList<FlightTrack*> flying = tracks();
    ASSERT_EQ(flying.size(), 1);
    FlightTrack* track = flying.first();
    EXPECT_TRUE(track->isReturn());
    EXPECT_GT(track->progress(), 0.5); // on its way back from the fan
    ASSERT_TRUE(drawn(track));
    ASSERT_TRUE(allLanded());
    EXPECT_TRUE(model.returningIDs().isEmpty());
    EXPECT_EQ(landingsAt(slot), 0); // a return counts nowhere
}

TEST_F(FlightLayerTest, CardsInFlightLandWhenTheScreenGoesAway)
{
    QList<Flight> flights;
    for (int index = 0; index < 5; ++index) {
        flights.append(flight(files[index]));
        flights.last().delay = 2; // still waiting to take off when the screen closes
    }
    model.setFlights(flights);
    ASSERT_TRUE(waitUntil([&] { return tracks().size() == 5; })) << tracks().size();
    ASSERT_EQ(model.flights().size(), 5);

    window.reset();
    ASSERT_TRUE(allLandedAtOnce());
    EXPECT_EQ(landingsAt(slot), 5);
}

// Under reduced motion too: it only fades, a little faster.
TEST_F(FlightLayerTest, ADuplicateMergesInPlaceAndLandsWhenDone)
{
    const struct {
        bool reduceMotion;
        int duration;
    } cases[] = {{false, 1000}, {true, 700}};
    int landed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduceMotion ? "reduced motion" : "full motion");
        layer->setProperty("reduceMotion", c.reduceMotion);
        Flight merged = flight(files[landed], FlightAnchor::deck(), FlightAnchor::trash());
        merged.merge = Merge {files[30].url, FileKind::document, "Same file", std::nullopt};
        model.setFlights({merged});
        const QList<FlightTrack*> flying = tracks();
        ASSERT_EQ(flying.size(), 1);
        QPointer<FlightTrack> track = flying.first();
        EXPECT_TRUE(track->isMerge());
        EXPECT_EQ(track->duration(), c.duration);
        EXPECT_EQ(track->mergeStamp(), "Same file");
        // It stays on the card instead of flying to the Trash.
        EXPECT_EQ(track->position(), deck.topLeft());
        ASSERT_TRUE(drawn(track));
        ASSERT_TRUE(clock.advanceUntil([&] { return !track || track->progress() > 0.5; }));
        ASSERT_TRUE(track) << "landed before the end";
        EXPECT_EQ(track->position(), deck.topLeft());
        const MergePose pose = track->mergePose();
        EXPECT_LT(pose.faceOpacity, 1);
        EXPECT_LT(pose.faceScale, 1);
        EXPECT_EQ(pose.ghostOpacity > 0, !c.reduceMotion);
        EXPECT_EQ(pose.faceOffset.isNull(), c.reduceMotion);
        EXPECT_EQ(model.flights().size(), 1) << "lands only at the end";
        ASSERT_TRUE(allLanded());
        EXPECT_EQ(landingsAt(FlightAnchor::trash()), ++landed);
    }
}

// Frames that come seldom (a busy machine) slow the animation down; the flight still lands only
// at the end of it, however long that takes.
TEST_F(FlightLayerTest, AFlightWhoseFramesComeSlowlyLandsAtTheEnd)
{
    Flight merged = flight(files[0], FlightAnchor::deck(), FlightAnchor::trash());
    merged.merge = Merge {files[1].url, FileKind::document, "Same file", std::nullopt};
    model.setFlights({merged});
    QPointer<FlightTrack> track = tracks().value(0);
    ASSERT_TRUE(drawn(track));
    QElapsedTimer slowly;
    slowly.start();
    while (track && track->progress() < 0.9) {
        QTest::qWait(300);
        clock.advance(100);
    }
    ASSERT_TRUE(track) << "landed mid-way, after " << slowly.elapsed() << " ms";
    EXPECT_GT(slowly.elapsed(), 2000) << "the frames came too fast to tell";
    EXPECT_EQ(model.flights().size(), 1);
    ASSERT_TRUE(allLanded());
    EXPECT_EQ(landingsAt(FlightAnchor::trash()), 1);
}

TEST_F(FlightLayerTest, AMergeLandsWhenItCannotBeSeen)
{
    const auto merging = [&](int index) {
        Flight made = flight(files[index], FlightAnchor::deck(), FlightAnchor::trash());
        made.merge = Merge {files[30].url, FileKind::document, "Same file", std::nullopt};
        made.delay = qQNaN(); // taken as no delay
        return made;
    };
    // Under way: drawn once, then moved on by the clock.
    const auto merges = [&] {
        QPointer<FlightTrack> track = tracks().value(0);
        return drawn(track) && clock.advanceUntil([&] { return !track || track->progress() > 0; }) && track
            && track->isMerge();
    };

    // The window is minimised or hidden mid-merge: its frames stop, the flight lands.
    for (const auto hide : {&QWindow::showMinimized, &QWindow::hide}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model.setFlights({merging(1)});
        ASSERT_TRUE(merges());
        (window.get()->*hide)();
        EXPECT_TRUE(allLandedAtOnce());
    }

    // Its view goes away mid-merge.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model.setFlights({merging(2)});
    ASSERT_TRUE(merges());
    window.reset();
    EXPECT_TRUE(allLandedAtOnce());
    EXPECT_EQ(landingsAt(FlightAnchor::trash()), 3);
}

TEST_F(FlightLayerTest, ThePaperStageLoadsAPaperWithoutWarnings)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Varnholt\nimport Varnholt.Core\n"
                      "PaperStage { width: 1100; height: 820; papers: PaperList {} }\n",
        QUrl());
    std::unique_ptr<QObject> stage(component.create());
    ASSERT_TRUE(stage) << component.errorString().toStdString();
    auto* papers = stage->property("papers").value<PaperList*>();
    ASSERT_NE(papers, nullptr);

    model.setFlights({flight(files[0], FlightAnchor::deck(), FlightAnchor::trash())});
    ASSERT_TRUE(waitUntil([&] { return !tracks().isEmpty(); }));
    QPointer<FlightTrack> track = tracks().value(0);
    ASSERT_TRUE(track);
    papers->add(track);
    EXPECT_EQ(papers->count(), 1);
    QTest::qWait(50);
    papers->remove(track);
    EXPECT_EQ(papers->count(), 0);
    ASSERT_TRUE(allLanded());
}
