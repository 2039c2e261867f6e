/*
 * Checks the synthesized tones, from single samples up to what reaches the audio engine. The free
 * functions are compared with fixed sample values; Tones is then driven through its play methods,
 * which pick a name, render its samples into a cache once, start the engine if needed and hand the
 * buffer to the next voice. The name shows which note was chosen, so many tests read only the
 * cache. A recording engine and a delay fired by hand stand in for the device and the clock.
 */
#include "motion/Tones.h"
#include "AudioFakes.h"
#include "platform/Preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct SampleAt
{
    size_t index;
    float value;
};

// A wrong size ends this helper before it reads an index past the end; the calling test goes on.
void expectSamples(const Samples& samples, size_t count, std::initializer_list<SampleAt> expected)
{
    ASSERT_EQ(samples.size(), count);
    for (const SampleAt& each : expected)
        EXPECT_FLOAT_EQ(samples[each.index], each.value) << "sample " << each.index;
}

class TonesTest : public ::testing::Test
{
protected:
    TonesTest()
    {
        // Written after tones is constructed, which works because the settings are read when a
        // sound is played.
        preferences.setValue(QStringLiteral("soundEffects"), true);
        preferences.setValue(QStringLiteral("soundVolume"), 0.5);
    }

    // The order of these members matters: the settings file needs the directory, and tones uses
    // the preferences and takes ownership of engine and idle. Destruction runs the other way, so
    // tones goes before what it refers to.
    QTemporaryDir dir;
    Preferences preferences {dir.filePath(QStringLiteral("settings.ini"))};
    RecordingAudioEngine* engine = new RecordingAudioEngine;
    ManualDelay* idle = new ManualDelay;
    Tones tones {std::unique_ptr<AudioEngine>(engine), preferences, std::unique_ptr<RestartableDelay>(idle)};
};

} // namespace

TEST(TonesSynthesis, NoteFrequenciesFollowThePentatonicScaleOver392Hz)
{
    // Five notes make an octave, 0, 2, 4, 7 and 9 semitones above its start. Note 1 is 392 *
    // 2^(2/12) = 440.005, and note 5 is 392 * 2 = 784.
    const double expected[] = {392.0, 440.0051229372742, 493.8890515587903, 587.3363741356592,
        659.2627895589121, 784.0, 880.0102458745484, 987.7781031175806, 1174.6727482713184,
        1318.5255791178242, 1568.0, 1760.0204917490964, 1975.5562062351612, 2349.345496542637};
    for (int n = 0; n < 14; ++n)
        EXPECT_DOUBLE_EQ(Tones::noteFrequency(n), expected[n]) << n;
    // Indices below 0 count as 0.
    EXPECT_DOUBLE_EQ(Tones::noteFrequency(-4), 392.0);
}

// At 44100 samples a second, 0.4 s are 17640 samples. The last 441 begin at 17199, so 17198 and
// 17200 lie on either side of the start of the fade-out.
TEST(TonesSynthesis, PluckSamples)
{
    // Starts at 0 (3 ms fade-in), ends at exactly 0 (10 ms fade-out over the last 441 samples).
    expectSamples(synthesizePluck(392.0, 0.4, 0.28), 17640,
        {{0, 0.0f}, {1, 0.00024004364968277514f}, {2, 0.0009482330060563982f}, {100, -0.16386353969573975f},
            {1000, -0.17007599771022797f}, {5000, 0.03133793920278549f}, {17198, -0.005885831080377102f},
            {17200, -0.005201816093176603f}, {17638, -1.641942435526289e-05f}, {17639, 0.0f}});
    EXPECT_EQ(synthesizePluck(440.0, 0.6, 0.2).size(), 26460u);
    EXPECT_TRUE(synthesizePluck(440.0, 0.0, 0.2).empty());
}

TEST(TonesSynthesis, ThumpFollowsItsNoiseGenerator)
{
    // The samples depend on every step of the seeded LCG and the low-pass before them.
    expectSamples(synthesizeThump(0.24), 10584,
        {{0, 0.0f}, {1, 0.0003279009833931923f}, {2, 0.0003268270811531693f}, {3, 0.00040606543188914657f},
            {50, 0.1450711190700531f}, {441, 0.12116475403308868f}, {5000, -0.015186714939773083f},
            {10582, -7.279822398231772e-07f}, {10583, 0.0f}});
}

TEST(TonesSynthesis, MixStartsEachPartAtItsTruncatedSampleIndex)
{
    // 0.075 * 44100 = 3307.5 is cut to 3307, and 3 * 0.075 gives 9922.5, cut to 9922; rounding
    // would move both by one. The last part has two samples, so the mix is 9922 + 2 = 9924 long.
    std::vector<SamplePart> parts;
    for (int k = 0; k < 4; ++k)
        parts.push_back({{1.0f, 2.0f}, k * 0.075});
    const Samples mixed = mixSamples(parts);
    ASSERT_EQ(mixed.size(), 9924u);
    std::vector<size_t> ones;
    for (size_t i = 0; i < mixed.size(); ++i) {
        if (mixed[i] == 1.0f)
            ones.push_back(i);
    }
    EXPECT_EQ(ones, (std::vector<size_t> {0, 3307, 6615, 9922}));

    // Parts that overlap are added, 0.5 + 0.25 = 0.75, and a shorter part leaves the rest of a
    // longer one as it is.
    EXPECT_EQ(mixSamples({{{0.5f, 0.25f}, 0.0}, {{0.25f}, 0.0}}), (Samples {0.75f, 0.25f}));
    EXPECT_TRUE(mixSamples({}).empty());
}

TEST_F(TonesTest, NoteIndexFollowsSlotAndStreak)
{
    // The slot is held to 1 to 9 and lowered by one, and a missing slot gives 2. The streak adds
    // what it has above 2, from 0 up to 5. Slot 4 with streak 5 is 3 + 3 = 6; streaks 7 and 8 both
    // add 5; slot 9 with streak 10 gives 8 + 5 = 13, the highest note.
    const struct
    {
        std::optional<int> slot;
        int streak;
        const char* name;
    } cases[] = {
        {std::nullopt, 0, "note 2"},
        {1, 2, "note 0"},
        {9, 10, "note 13"},
        {0, 0, "note 0"},
        {-5, 3, "note 1"},
        {12, 0, "note 8"},
        {4, 5, "note 6"},
        {2, -7, "note 1"},
        {5, 7, "note 9"},
        {5, 8, "note 9"},
        {std::nullopt, 4, "note 4"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so its cache holds just the one name.
        Tones fresh(std::make_unique<RecordingAudioEngine>(), preferences, std::make_unique<ManualDelay>());
        fresh.playNote(c.slot, c.streak);
        EXPECT_EQ(fresh.cachedNames(), QStringList {c.name}) << c.slot.value_or(-99) << " " << c.streak;
    }
    tones.playNote(std::nullopt, 0);
    const Samples expected = synthesizePluck(Tones::noteFrequency(2), 0.4, 0.28);
    EXPECT_EQ(*tones.cached(QStringLiteral("note 2")), expected);
}

TEST_F(TonesTest, UndoIsTheSlotsNoteReversed)
{
    tones.playUndo(2);
    ASSERT_EQ(tones.cachedNames(), QStringList {QStringLiteral("undo 1")});
    const Samples& undo = *tones.cached(QStringLiteral("undo 1"));
    // Slot 2 is note 1, at 440.005 Hz. The 0.2 differs from the 0.28 of playNote, so an undo is
    // not simply the cached note turned round.
    Samples forward = synthesizePluck(440.0051229372742, 0.4, 0.2);
    std::reverse(forward.begin(), forward.end());
    EXPECT_EQ(undo, forward);
    EXPECT_EQ(undo.front(), 0.0f);
    EXPECT_EQ(undo.back(), 0.0f);
    const auto loudest = std::max_element(
        undo.begin(), undo.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    // The forward pluck is loudest at sample 171; reversed, that is 17639 - 171 = 17468, close to
    // the end.
    EXPECT_EQ(loudest - undo.begin(), 17640 - 1 - 171);

    tones.playUndo(std::nullopt);
    tones.playUndo(40);
    EXPECT_EQ(tones.cachedNames(),
        (QStringList {QStringLiteral("undo 1"), QStringLiteral("undo 2"), QStringLiteral("undo 8")}));
}

TEST_F(TonesTest, ClearChordNames)
{
    // Slots are held to 1 to 9, sorted, freed of duplicates and lowered by one; then the lowest
    // note plus 5, its octave, is added last. {3, 3, 1} gives 0, 2 and then 0 + 5, and {7} gives 6
    // and 11. The octave is added even if that note is already there, as with all nine slots. No
    // slots sound like 1, 3 and 5.
    const struct
    {
        QList<int> slotNumbers;
        const char* name;
    } cases[] = {
        {{}, "clear [0, 2, 4, 5]"},
        {{1, 3, 5}, "clear [0, 2, 4, 5]"},
        {{3, 3, 1}, "clear [0, 2, 5]"},
        {{1, 9}, "clear [0, 8, 5]"},
        {{0, 12}, "clear [0, 8, 5]"},
        {{7}, "clear [6, 11]"},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, "clear [0, 1, 2, 3, 4, 5, 6, 7, 8, 5]"},
    };
    for (const auto& c : cases) {
        Tones fresh(std::make_unique<RecordingAudioEngine>(), preferences, std::make_unique<ManualDelay>());
        fresh.playClear(c.slotNumbers);
        EXPECT_EQ(fresh.cachedNames(), QStringList {c.name}) << c.name;
    }
}

TEST_F(TonesTest, DefaultChordIsFourPlucksAt75MsApart)
{
    tones.playClear({});
    const SharedSamples chord = tones.cached(QStringLiteral("clear [0, 2, 4, 5]"));
    ASSERT_TRUE(chord);
    // The fourth note starts at 9922 and lasts 0.6 s, 26460 samples: 36382 in all.
    expectSamples(*chord, 36382,
        {{0, 0.0f}, {3306, 0.06702902168035507f}, {3307, 0.06182074174284935f}, {9922, 0.09331535547971725f},
            {20000, 0.026300013065338135f}, {36381, 0.0f}});
    // Each note begins at its offset, where the notes before it already ring.
    const Samples third = synthesizePluck(Tones::noteFrequency(4), 0.6, 0.22);
    Samples withoutThird = mixSamples({{synthesizePluck(392.0, 0.6, 0.22), 0.0},
        {synthesizePluck(Tones::noteFrequency(2), 0.6, 0.22), 0.075}});
    // A pluck starts at 0, so the sample at 6615 can't show the third note yet; the one after it
    // does. The fourth note begins only at 9922 and can be left out.
    EXPECT_EQ((*chord)[6615], withoutThird[6615] + third[0]);
    EXPECT_EQ((*chord)[6616], withoutThird[6616] + third[1]);
}

TEST_F(TonesTest, ProblemIsTwoNotesFallingAWholeTone)
{
    tones.playProblem();
    const SharedSamples problem = tones.cached(QStringLiteral("problem"));
    ASSERT_TRUE(problem);
    // A 0.4 s note has 17640 samples, and 21609 - 17640 = 3969, so the samples checked lie around
    // the start of the second note.
    expectSamples(*problem, 21609,
        {{3968, -0.03468991443514824f}, {3969, -0.038383714854717255f}, {3970, -0.041852448135614395f},
            {21608, 0.0f}});
    tones.playThump();
    EXPECT_EQ(*tones.cached(QStringLiteral("thump")), synthesizeThump(0.24));
}

TEST_F(TonesTest, SixVoicesTakeTurnsAndSoundsAreRenderedOnce)
{
    for (int i = 0; i < 7; ++i)
        tones.playNote(3, 0);
    EXPECT_EQ(engine->voices, 6);
    // The seventh sound comes back to voice 0, the one used longest ago.
    EXPECT_EQ(engine->playedVoices(), (std::vector<int> {0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(engine->starts, 1);
    EXPECT_FLOAT_EQ(engine->volume, 0.5f);
    for (const auto& played : engine->played) {
        EXPECT_EQ(played.samples, tones.cached(QStringLiteral("note 2"))); // the same buffer each time
        // The volume is set on the engine, so the gain of a voice stays at 1.
        EXPECT_EQ(played.gain, 1.0f);
    }
    EXPECT_EQ(tones.cachedNames(), QStringList {QStringLiteral("note 2")});
}

TEST_F(TonesTest, VolumeIsReadAtEverySoundAndZeroStillPlays)
{
    preferences.setValue(QStringLiteral("soundVolume"), 0.0);
    tones.playThump();
    EXPECT_EQ(engine->volume, 0.0f);
    EXPECT_TRUE(engine->running);
    EXPECT_EQ(engine->played.size(), 1u);
    preferences.setValue(QStringLiteral("soundVolume"), 1.0);
    tones.playThump();
    EXPECT_EQ(engine->volume, 1.0f);
}

TEST_F(TonesTest, SoundEffectsOffDoesNothing)
{
    preferences.setValue(QStringLiteral("soundEffects"), false);
    tones.playNote(1, 0);
    tones.playUndo(1);
    tones.playClear({});
    tones.playProblem();
    tones.playThump();
    // The setting is tested before anything is rendered or any voice made. The volume of -1 shows
    // that the engine wasn't told one either.
    EXPECT_TRUE(tones.cachedNames().isEmpty());
    EXPECT_EQ(engine->voices, 0);
    EXPECT_EQ(engine->starts, 0);
    EXPECT_EQ(engine->volume, -1.0f);
    EXPECT_EQ(idle->restarts, 0);
}

TEST_F(TonesTest, PausesAfterEightQuietSecondsAndRestartsSilently)
{
    tones.playNote(1, 0);
    ASSERT_TRUE(idle->isPending());
    EXPECT_EQ(idle->delay, std::chrono::milliseconds(8000));
    // Restarting the delay moves the pause to eight seconds after the latest sound.
    tones.playNote(2, 0); // replaces the pending pause
    EXPECT_EQ(idle->restarts, 2);
    EXPECT_EQ(engine->pauses, 0);

    idle->fire();
    EXPECT_EQ(engine->pauses, 1);
    EXPECT_FALSE(engine->running);
    EXPECT_EQ(engine->voices, 6); // voices stay

    testing::internal::CaptureStdout();
    tones.playNote(1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engine->starts, 2);
    EXPECT_TRUE(engine->running);
    // The turn of the voices goes on across the pause instead of starting at 0 again.
    EXPECT_EQ(engine->playedVoices(), (std::vector<int> {0, 1, 2}));
}

TEST_F(TonesTest, EngineThatWontStartPrintsEachTimeAndKeepsTheSound)
{
    engine->failure = QStringLiteral("There is no audio output device.");
    testing::internal::CaptureStdout();
    tones.playThump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Varnholt: couldn't start sounds: There is no audio output device.\n");
    // The sound is rendered and cached before the engine is started, so a failed start doesn't
    // lose it. Nothing is playing, so no pause is scheduled.
    EXPECT_TRUE(tones.cached(QStringLiteral("thump")));
    EXPECT_TRUE(engine->played.empty());
    EXPECT_FALSE(idle->isPending());

    testing::internal::CaptureStdout();
    tones.playThump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Varnholt: couldn't start sounds: There is no audio output device.\n");
    // Failed starts count too: each sound tries the engine again.
    EXPECT_EQ(engine->starts, 2);

    engine->failure.reset();
    tones.playThump();
    // The failed attempts used up no voice, so the first sound that plays gets voice 0.
    EXPECT_EQ(engine->playedVoices(), std::vector<int> {0});
    EXPECT_TRUE(idle->isPending());
}
