#include "../previews/MediaFixtures.h"
#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// The real program with a sound and a video in Downloads: the sound's card shows its waveform and
// the video's card, hovered, the video's frame under the pointer, both read by the helper process.
TEST(MediaCards, TheSoundShowsItsWaveformAndTheVideoScrubsUnderThePointer)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    QDir().mkpath(downloads);
    std::vector<float> tone(8000 * 30);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(std::sin(double(n) * 0.3) * (0.2 + 0.8 * double(n % 24000) / 24000));
    fixtures::writeWav(downloads + "/Interview.wav", 8000, 1, tone);
    ASSERT_TRUE(waitForFileClockTick());
    // Bright frames that the pointer walks through: the last frames white.
    ASSERT_TRUE(fixtures::encodeVideo(downloads + "/Launch film.mp4", 640, 360, 10, 40,
        [](int frame) { return std::min(255, 40 + frame * 6); }));
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.lastSeen = QMap<QString, QDateTime>();
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"2 to sort", "Launch film.mp4"}));

    // The newest file, the video, is the front card; its picture fills the middle of the window
    // (the window is 1240 by 840 at the display's corner).
    const auto shown = [](int x, int y) {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(x, y);
    };
    const int middle = 400;
    // Early frames are dark and late ones white. The helper reads a video's frames for a few seconds
    // at most: on a busy machine it hands back fewer, the last of them less late, so far right on
    // the card shows a bright frame but not always the whitest.
    const struct
    {
        int x;
        int darkest; // grey of the frame shown there
        int brightest;
    } hovers[] = {{580, 36, 56}, {900, 150, 255}};
    for (const auto& hover : hovers) {
        xdotool({"mousemove", QString::number(hover.x), QString::number(middle)});
        // A pointer at rest says nothing when the card settles under it (on a busy machine the card
        // may still be coming in): a small move now and then tells the card where it is.
        QElapsedTimer sinceMove;
        sinceMove.start();
        int nudge = 0;
        const auto showsTheFrame = [&] {
            const QColor below = shown(hover.x, middle + 40);
            const auto within = [&](int grey) { return grey >= hover.darkest && grey <= hover.brightest; };
            if (within(below.red()) && within(below.green()) && within(below.blue()))
                return true;
            if (sinceMove.elapsed() > 500) {
                xdotool({"mousemove", QString::number(hover.x + (++nudge % 2)), QString::number(middle)});
                sinceMove.restart();
            }
            return false;
        };
        EXPECT_TRUE(waitUntil(showsTheFrame))
            << "at " << hover.x << ": " << shown(hover.x, middle + 40).name().toStdString();
        ASSERT_TRUE(saveScreen(QStringLiteral("media-cards-video-%1").arg(hover.x)));
    }

    // Skipped, the video gives way to the sound, whose picture is its waveform on a dark ground.
    xdotool({"mousemove", "100", "500"});
    xdotool({"key", "s"});
    const QColor ground = QColor::fromRgbF(0.09f, 0.13f, 0.14f);
    EXPECT_TRUE(waitUntil([&] {
        const QColor corner = shown(600, 260);
        return std::abs(corner.red() - ground.red()) <= 6 && std::abs(corner.green() - ground.green()) <= 6;
    })) << shown(600, 260).name().toStdString();
    QTest::qWait(800); // the skipped card's flight settles
    ASSERT_TRUE(saveScreen("media-cards-sound"));

    varnholt.terminate();
    EXPECT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
}
