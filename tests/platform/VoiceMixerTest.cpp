/*
 * Plays short sample lists through a VoiceMixer and compares the exact output, first through mix
 * and then through its QIODevice side. Each read moves the voices on, so the expected values
 * depend on the order of calls within a test.
 */
#include "platform/VoiceMixer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

SharedSamples samples(Samples values)
{
    return std::make_shared<const Samples>(std::move(values));
}

Samples mixed(VoiceMixer& mixer, qsizetype count)
{
    // The buffer starts at 99 so that a mixer which adds to it, or leaves silence unwritten, is
    // caught.
    Samples out(size_t(count), 99.0f);
    mixer.mix(out.data(), count);
    return out;
}

} // namespace

TEST(VoiceMixer, SumsVoicesTimesGainAndVolume)
{
    VoiceMixer mixer;
    const int first = mixer.addVoice();
    const int second = mixer.addVoice();
    EXPECT_EQ(mixer.voiceCount(), 2);
    mixer.play(first, samples({0.5f, 0.5f, 0.5f}), 1.0f);
    mixer.play(second, samples({0.25f}), 0.5f);
    mixer.setVolume(0.5f);
    // First sample: 0.5 × 1 × 0.5 + 0.25 × 0.5 × 0.5 = 0.3125. The second voice has then ended,
    // which leaves 0.25.
    EXPECT_EQ(mixed(mixer, 2), (Samples {0.3125f, 0.25f}));
    // The volume applies to sounds still ringing; a finished voice falls silent.
    mixer.setVolume(1.0f);
    EXPECT_EQ(mixed(mixer, 3), (Samples {0.5f, 0.0f, 0.0f}));
}

TEST(VoiceMixer, ANewSoundCutsOffOnlyItsOwnVoice)
{
    VoiceMixer mixer;
    mixer.addVoice();
    mixer.addVoice();
    mixer.play(0, samples({1.0f, 1.0f, 1.0f, 1.0f}), 1.0f);
    mixer.play(1, samples({0.5f, 0.5f, 0.5f, 0.5f}), 1.0f);
    EXPECT_EQ(mixed(mixer, 2), (Samples {1.5f, 1.5f}));
    mixer.play(0, samples({0.25f}), 1.0f);
    EXPECT_EQ(mixed(mixer, 2), (Samples {0.75f, 0.5f}));
    mixer.play(7, samples({1.0f}), 1.0f); // no such voice
    EXPECT_EQ(mixed(mixer, 1), (Samples {0.0f}));
}

TEST(VoiceMixer, ReadsAnEndlessStreamInTheDevicesFormat)
{
    VoiceMixer mixer;
    mixer.addVoice();
    // Unbuffered keeps QIODevice from reading ahead, which would leave float bytes waiting after
    // the switch to Int16.
    ASSERT_TRUE(mixer.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_GE(mixer.bytesAvailable(), 44100 * 4);

    mixer.play(0, samples({0.5f, -2.0f}), 1.0f);
    const QByteArray floats = mixer.read(4 * 3 + 1); // a partial sample is left for later
    ASSERT_EQ(floats.size(), 12);
    float values[3];
    std::memcpy(values, floats.constData(), sizeof values);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_EQ(values[2], 0.0f);

    mixer.setSampleFormat(QAudioFormat::Int16);
    mixer.play(0, samples({0.5f, -2.0f}), 1.0f);
    const QByteArray shorts = mixer.read(4);
    ASSERT_EQ(shorts.size(), 4);
    qint16 ints[2];
    std::memcpy(ints, shorts.constData(), sizeof ints);
    // 0.5 × 32767 = 16383.5, and the fraction is dropped.
    EXPECT_EQ(ints[0], 16383);
    EXPECT_EQ(ints[1], -32767); // clipped
}
