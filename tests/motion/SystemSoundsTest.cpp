/*
 * Plays the built-in named sounds through a recording engine and a delay fired by hand, so no
 * device or waiting is needed. Samples are checked for length, peak and ending, then playing is
 * followed from name to voice, through the pause after silence, to an engine that won't start.
 */
#include "motion/SystemSounds.h"
#include "AudioFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(SystemSounds, FiveShortSoundsOfOurOwn)
{
    SystemSounds sounds(std::make_unique<RecordingAudioEngine>(), std::make_unique<ManualDelay>());
    EXPECT_EQ(SystemSounds::names(), (QStringList {"Tink", "Pop", "Bottle", "Glass", "Funk"}));
    for (const QString& name : SystemSounds::names()) {
        const SharedSamples samples = sounds.samples(name);
        ASSERT_TRUE(samples) << qPrintable(name);
        EXPECT_GT(samples->size(), 2000u) << qPrintable(name);
        EXPECT_LT(samples->size(), size_t(AudioEngine::sampleRate)) << qPrintable(name);
        float peak = 0;
        for (float sample : *samples)
            peak = std::max(peak, std::abs(sample));
        EXPECT_FLOAT_EQ(peak, 0.9f) << qPrintable(name);
        // Ending on 0 avoids a click when the voice stops.
        EXPECT_EQ(samples->back(), 0.0f) << qPrintable(name);
        EXPECT_EQ(sounds.samples(name), samples); // rendered once
    }
    EXPECT_FALSE(sounds.contains(QStringLiteral("Sosumi")));
    // Names are matched with their case.
    EXPECT_FALSE(sounds.samples(QStringLiteral("tink")));
}

TEST(SystemSounds, EachNameHasItsOwnVoiceAtItsVolume)
{
    // The sounds object owns both fakes; these pointers only look at them and hold while it lives.
    auto* engine = new RecordingAudioEngine;
    auto* idle = new ManualDelay;
    SystemSounds sounds {std::unique_ptr<AudioEngine>(engine), std::unique_ptr<RestartableDelay>(idle)};
    sounds.play(QStringLiteral("Glass"), 0.175f);
    sounds.play(QStringLiteral("Tink"), 0.25f);
    sounds.play(QStringLiteral("Glass"), 1.0f); // starts over on its own voice
    sounds.play(QStringLiteral("Sosumi"), 1.0f);
    // One voice per name, numbered in the order of names(): Glass is 3 and Tink 0. The unknown
    // name plays nothing, so four calls leave three records.
    EXPECT_EQ(engine->voices, 5);
    EXPECT_EQ(engine->playedVoices(), (std::vector<int> {3, 0, 3}));
    EXPECT_EQ(engine->played[0].gain, 0.175f);
    EXPECT_EQ(engine->played[1].samples, sounds.samples(QStringLiteral("Tink")));
    EXPECT_EQ(engine->played[2].gain, 1.0f);

    EXPECT_EQ(idle->delay, std::chrono::milliseconds(8000));
    idle->fire();
    EXPECT_EQ(engine->pauses, 1);

    // The engine was just paused, so the next sound has to start it and meets the failure.
    engine->failure = QStringLiteral("There is no audio output device.");
    testing::internal::CaptureStdout();
    sounds.play(QStringLiteral("Pop"), 0.3f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Varnholt: couldn't start sounds: There is no audio output device.\n");
    EXPECT_EQ(engine->played.size(), 3u);
}
