#include "AnimationClock.h"
#include "ProgramUnderTest.h"
#include "cards/CardScene.h"
#include "motion/FlightTrack.h"
#include "motion/PaperList.h"

#include <QPointer>
#include <QProcess>
#include <QSGRendererInterface>

// Cards thrown to the Trash on a real window that draws 3D: they crumple into paper on the flight
// layer's stage and land exactly once, however the window or the flight ends. The papers move only
// as the test steps the animation clock.
namespace {

class PaperCrumple : public CardScene
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
        CardScene::SetUp();
        picture = saved("Acme launch party.jpg", photo(1), "photos.example.com");
        for (int index = 0; index < 4; ++index)
            files.append(written(QStringLiteral("thrown %1.txt").arg(index)));
    }

    // The layer over an opaque backdrop, as the sorting screen lays it over its own: a paper must
    // be drawn over what lies beneath the layer, not behind it.
    void showLayer()
    {
        layer = show("Rectangle { anchors.fill: parent; color: \"" + backdrop.name().toUtf8()
            + "\" }\n"
              "FlightLayer { id: view; anchors.fill: parent; triageModel: window.triage; "
              "frames: window.frames }\n");
        ASSERT_NE(layer, nullptr);
        frames()->setFrame("deck", deck);
        frames()->setFrame("trash", QRectF(980, 740, 60, 44));
    }

    Flight thrown(const FileItem& item, bool isReturn = false)
    {
        return {QUuid::createUuid(), item, FlightAnchor::deck(), FlightAnchor::trash(), isReturn, 0, std::nullopt,
            std::nullopt, false, std::nullopt};
    }

    FlightTrack* track() const
    {
        for (QQuickItem* item : allItems()) {
            if (auto* found = qobject_cast<FlightTrack*>(item))
                return found;
        }
        return nullptr;
    }

    // The 3D stage, once it is made.
    QQuickItem* stage() const
    {
        for (QQuickItem* item : allItems()) {
            if (item->inherits("QQuick3DViewport"))
                return item;
        }
        return nullptr;
    }

    // Every paper lands once its animation has run.
    bool allLanded() { return clock.advanceUntil([&] { return model.flights().isEmpty(); }); }

    // Every paper lands with the animation clock standing still, within `timeout` of real time.
    bool allLandedWithoutTheClock(int timeout) const
    {
        return QTest::qWaitFor([&] { return model.flights().isEmpty(); }, timeout);
    }

    // Moves the paper on until it is past `progress`, then lets the window draw it there.
    bool flownPast(const QPointer<FlightTrack>& paper, double progress)
    {
        if (!clock.advanceUntil([&] { return !paper || paper->progress() > progress; }) || !paper)
            return false;
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        return drawn.wait(waitBudget(10'000));
    }

    int trashLandings() const { return model.trashBumps(); }

    // The share of the pixels of the window's frame within `radius` points of `centre` (in the
    // window) that show something other than the backdrop.
    double shownAround(QPointF centre, double radius) const
    {
        const QImage frame = window->grabWindow();
        const double ratio = frame.devicePixelRatio();
        int shown = 0;
        int all = 0;
        for (double y = centre.y() - radius; y <= centre.y() + radius; y += 2) {
            for (double x = centre.x() - radius; x <= centre.x() + radius; x += 2) {
                const QPoint pixel = (QPointF(x, y) * ratio).toPoint();
                if (!frame.rect().contains(pixel))
                    continue;
                const QColor colour = frame.pixelColor(pixel);
                const int distance = std::abs(colour.red() - backdrop.red())
                    + std::abs(colour.green() - backdrop.green()) + std::abs(colour.blue() - backdrop.blue());
                shown += distance > 60 ? 1 : 0;
                ++all;
            }
        }
        return all > 0 ? double(shown) / all : 0;
    }

    // Where the paper's centre is drawn in the window (the layer fills it; the stage's y is up).
    static QPointF paperCentre(const FlightTrack& paper)
    {
        const QVector3D position = paper.paperPose().position;
        return {position.x(), -position.y()};
    }

    // Starts one thrown paper that waits `delay` seconds before it takes off, and waits until its
    // first frame is drawn: from then on it is in flight, whatever the machine's load.
    QPointer<FlightTrack> throwOne(const FileItem& item, double delay)
    {
        Flight made = thrown(item);
        made.delay = delay;
        model.setFlights({made});
        QPointer<FlightTrack> paper;
        EXPECT_TRUE(AnimationClock::waitFor(
            [&] {
                paper = track();
                return paper && paper->drawn();
            },
            waitBudget(10'000)));
        EXPECT_TRUE(paper && paper->isPaper());
        EXPECT_EQ(model.flights().size(), 1);
        return paper;
    }

    AnimationClock clock;
    // A colour that neither the cards nor the paper show.
    const QColor backdrop {40, 160, 60};
    const QRectF deck {360, 180, 380, 460};
    FileItem picture;
    QList<FileItem> files;
    QObject* layer = nullptr;
};

} // namespace

TEST_F(PaperCrumple, ACardThrownToTheTrashCrumplesIntoPaperAndLandsOnce)
{
    ASSERT_NO_FATAL_FAILURE(showLayer());
    ASSERT_TRUE(QSGRendererInterface::isApiRhiBased(window->rendererInterface()->graphicsApi()));
    EXPECT_EQ(stage(), nullptr) << "no stage while nothing is thrown";

    model.setFlights({thrown(picture)});
    QPointer<FlightTrack> paper = track();
    ASSERT_TRUE(paper);
    EXPECT_TRUE(paper->isPaper());
    EXPECT_EQ(paper->duration(), 500);
    EXPECT_NEAR(paper->delay(), 0.035, 1e-9);
    EXPECT_NE(stage(), nullptr);
    ASSERT_TRUE(AnimationClock::waitFor([&] { return paper && paper->drawn(); }, waitBudget(10'000)));

    // Caught on its way: crumpled, lifted off the deck, not yet in the Trash, and drawn there, over
    // the backdrop, in the frames the window shows. The screens show it beginning to crumple, on
    // its arc, and falling into the Trash.
    ASSERT_TRUE(flownPast(paper, 0.08));
    saveScreen("paper-crumple-start");
    ASSERT_TRUE(flownPast(paper, 0.3));
    const PaperPose pose = paper->paperPose();
    EXPECT_GT(pose.amount, 0.5);
    EXPECT_EQ(model.flights().size(), 1);
    EXPECT_GT(shownAround(paperCentre(*paper), 10), 0.8) << "no paper drawn on its way";
    saveScreen("paper-crumple-mid");
    ASSERT_TRUE(flownPast(paper, 0.75));
    EXPECT_GT(shownAround(paperCentre(*paper), 6), 0.8) << "no paper drawn on its way";
    saveScreen("paper-crumple-end");

    ASSERT_TRUE(allLanded());
    EXPECT_EQ(trashLandings(), 1);
    EXPECT_EQ(track(), nullptr);
    ASSERT_NE(stage(), nullptr) << "kept for the next paper";
    EXPECT_FALSE(stage()->isVisible()) << "and hidden, drawing nothing";

    // Once it has landed, the window draws nothing more, however long the animations run.
    QTest::qWait(300);
    QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
    clock.advance(1000);
    QTest::qWait(1000);
    EXPECT_LE(frames.count(), 1);

    // The next paper takes the same stage.
    QQuickItem* kept = stage();
    model.setFlights({thrown(files[0])});
    EXPECT_EQ(stage(), kept);
    EXPECT_TRUE(kept->isVisible());
    ASSERT_TRUE(allLanded());
}

TEST_F(PaperCrumple, APaperBroughtBackRisesOutOfTheTrash)
{
    ASSERT_NO_FATAL_FAILURE(showLayer());
    model.setReturningIDs({files[0].url});
    model.setFlights({thrown(files[0], true)});
    QPointer<FlightTrack> paper = track();
    ASSERT_TRUE(paper);
    EXPECT_TRUE(paper->isPaper());
    EXPECT_EQ(paper->duration(), 420);
    EXPECT_EQ(paper->paperPose().opacity, 0) << "waits unseen in the Trash";
    ASSERT_TRUE(allLanded());
    EXPECT_TRUE(model.returningIDs().isEmpty());
    EXPECT_EQ(trashLandings(), 0);
}

TEST_F(PaperCrumple, APaperLandsWhenItCannotBeSeenOrGoesAway)
{
    ASSERT_NO_FATAL_FAILURE(showLayer());
    int thrownCount = 0;
    // The window is minimised or hidden mid-flight: its frames stop, the paper lands.
    for (const auto hide : {&QWindow::showMinimized, &QWindow::hide}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(throwOne(files[thrownCount++], 2));
        (window.get()->*hide)();
        EXPECT_TRUE(allLandedWithoutTheClock(waitBudget(10'000)));
    }

    // The window is unmapped behind Qt's back: it still thinks it is shown, but no frame comes, and
    // the animation stands still. A real-time timer lands the paper.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(throwOne(files[thrownCount++], 0.3));
    xdotool({"windowunmap", QString::number(window->winId())});
    EXPECT_TRUE(allLandedWithoutTheClock(waitBudget(10'000)));
    xdotool({"windowmap", QString::number(window->winId())});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Its view goes away mid-flight.
    ASSERT_TRUE(throwOne(files[thrownCount++], 2));
    window.reset();
    EXPECT_TRUE(allLandedWithoutTheClock(waitBudget(10'000)));
    EXPECT_EQ(trashLandings(), thrownCount);
}

TEST_F(PaperCrumple, APaperWithoutASizeOrAPlaceLandsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showLayer());
    const struct {
        const char* what;
        QRectF deck;
        QRectF trash;
    } cases[] = {
        {"a Trash of no size", deck, QRectF(980, 740, 0, 0)},
        {"a Trash of endless size", deck, QRectF(980, 740, qInf(), 44)},
        {"a Trash at no place", deck, QRectF(qQNaN(), 740, 60, 44)},
        {"a deck of no width", QRectF(360, 180, 0, 460), QRectF(980, 740, 60, 44)},
    };
    int landed = 0;
    for (const auto& c : cases) {
        frames()->setFrame("deck", c.deck);
        frames()->setFrame("trash", c.trash);
        Flight made = thrown(files[landed % files.size()]);
        made.delay = 1; // not waited for
        model.setFlights({made});
        EXPECT_TRUE(allLandedWithoutTheClock(waitBudget(10'000))) << c.what; // the delay never passes
        EXPECT_EQ(trashLandings(), ++landed) << c.what;
    }
    EXPECT_EQ(stage(), nullptr);
}

TEST_F(PaperCrumple, WithoutA3DSceneGraphAThrownCardTakesThePlainArc)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ASSERT_NO_FATAL_FAILURE(showLayer());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The choice holds for a process's first scene graph only. After an earlier test's, this one
    // runs again in a process of its own, where it comes first.
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        warnings.clear();
        ASSERT_FALSE(qEnvironmentVariableIsSet("VARNHOLT_TEST_ALONE"))
            << "the software scene graph wasn't taken";
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess alone;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNHOLT_TEST_ALONE", "1");
        alone.setProcessEnvironment(environment);
        alone.setProcessChannelMode(QProcess::MergedChannels);
        alone.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(alone.waitForFinished(waitBudget(2 * eventWait)));
        const QByteArray output = alone.readAll();
        EXPECT_TRUE(alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0
            && output.contains("[  PASSED  ] 1 test"))
            << output.constData();
        return;
    }
    model.setFlights({thrown(files[0])});
    QPointer<FlightTrack> card = track();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->flies());
    EXPECT_FALSE(card->isPaper());
    EXPECT_EQ(card->duration(), 460);
    // The card is drawn on its way, over the backdrop.
    ASSERT_TRUE(flownPast(card, 0.5));
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    EXPECT_FALSE(deck.contains(centre));
    EXPECT_GT(shownAround(centre, 10), 0.8) << "no card drawn on its way";
    ASSERT_TRUE(allLanded());
    EXPECT_EQ(trashLandings(), 1);
    EXPECT_EQ(stage(), nullptr);
}
