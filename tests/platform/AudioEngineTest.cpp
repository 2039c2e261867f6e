#include "platform/AudioEngine.h"
#include "TestSupport.h"
#include "motion/Tones.h"
#include "platform/Preferences.h"
#include "platform/RestartableDelay.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The desktop's output either plays or says why not, at once; without an audio device (as on CI)
// the program goes on in silence.
TEST(DeviceAudioEngine, StartsOrSaysWhyNot)
{
    auto engine = makeDeviceAudioEngine();
    const int voice = engine->addVoice();
    EXPECT_FALSE(engine->isRunning());

    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> error = engine->start();
    EXPECT_LT(clock.elapsed(), waitBudget(10'000)) << "no waiting on a sound server that isn't there";
    if (error) {
        std::printf("No audio output here: %s\n", qPrintable(*error));
        EXPECT_FALSE(error->isEmpty());
        EXPECT_FALSE(engine->isRunning());
        engine->play(voice, std::make_shared<const Samples>(Samples(100, 0.0f)));
        engine->pause();
        return;
    }
    EXPECT_TRUE(engine->isRunning());
    engine->setVolume(0.0f);
    engine->play(voice, std::make_shared<const Samples>(Samples(441, 0.1f)));
    engine->pause();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(engine->start(), std::nullopt);
    EXPECT_TRUE(engine->isRunning());
}

TEST(DeviceAudioEngine, TonesOnTheDevicePlayOrPrintOneLine)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("settings.ini")));
    preferences.setValue(QStringLiteral("soundEffects"), true);
    preferences.setValue(QStringLiteral("soundVolume"), 0.0);

    testing::internal::CaptureStdout();
    {
        Tones tones(makeDeviceAudioEngine(), preferences, std::make_unique<TimerDelay>());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // making it touches no device
        testing::internal::CaptureStdout();
        tones.playThump();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    if (!printed.empty()) {
        EXPECT_EQ(printed.rfind("Varnholt: couldn't start sounds: ", 0), 0u) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
}
