/*
 * Checks which haptic pattern and which sound each feedback call produces under the stored
 * settings. The fixture installs recording outputs, so a call to a play function reads the
 * preferences, then reaches the haptics recorder and one of two recording audio engines: one for
 * tones in the notes style, one for named sounds in the classic style. The tests set preferences,
 * make calls and compare the recorded patterns, samples and volumes.
 */
#include "motion/Feedback.h"
#include "AudioFakes.h"
#include "motion/SystemSounds.h"
#include "motion/Tones.h"
#include "platform/Haptics.h"
#include "platform/Preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Pattern = Haptics::Pattern;

// Keeps the patterns in the order they were performed, so a test can also tell that one came twice
// or not at all.
class RecordingHaptics : public Haptics
{
public:
    void perform(Pattern pattern) override { performed.push_back(pattern); }
    std::vector<Pattern> performed;
};

// Real tones and named sounds on recording engines, so what each call would sound like is checked
// down to the samples handed to the device.
class FeedbackTest : public ::testing::Test
{
protected:
    // An empty optional removes the key instead of storing a value, so that reading it gives the
    // registered default, if there is one. Leaving out the volume therefore also drops one set by
    // an earlier call.
    void useSettings(std::optional<bool> haptics, std::optional<bool> soundEffects,
        std::optional<QString> soundStyle, std::optional<double> soundVolume = std::nullopt)
    {
        const std::pair<QString, QVariant> settings[] = {
            {QStringLiteral("haptics"), haptics ? QVariant(*haptics) : QVariant()},
            {QStringLiteral("soundEffects"), soundEffects ? QVariant(*soundEffects) : QVariant()},
            {QStringLiteral("soundStyle"), soundStyle ? QVariant(*soundStyle) : QVariant()},
            {QStringLiteral("soundVolume"), soundVolume ? QVariant(*soundVolume) : QVariant()},
        };
        for (const auto& [key, value] : settings) {
            if (value.isValid())
                preferences.setValue(key, value);
            else
                preferences.remove(key);
        }
    }

    // The order of these members matters. They are destroyed from the last to the first, so each
    // must come after those it uses.
    QTemporaryDir dir;
    Preferences preferences {dir.filePath(QStringLiteral("settings.ini"))};
    RecordingHaptics haptics;
    // Owned by tones and sounds below through their unique pointers. These raw pointers only let
    // the tests look at the recordings and must not be deleted.
    RecordingAudioEngine* toneEngine = new RecordingAudioEngine;
    RecordingAudioEngine* soundEngine = new RecordingAudioEngine;
    Tones tones {std::unique_ptr<AudioEngine>(toneEngine), preferences, std::make_unique<ManualDelay>()};
    SystemSounds sounds {std::unique_ptr<AudioEngine>(soundEngine), std::make_unique<ManualDelay>()};
    // Counts how often the feedback code asks for the tones, not how often they are built: the
    // fixture has already made them.
    int tonesMade = 0;
    // Declared last so that it goes first, while the preferences, haptics and sounds it refers to
    // still exist.
    ScopedFeedbackOutputs outputs {{&preferences, &haptics, [this]() -> SystemSounds& { return sounds; },
        [this]() -> Tones& {
            ++tonesMade;
            return tones;
        }}};
};

// One feedback call and what it should produce: the pattern, if it has one, the named sound and
// its gain for the classic style, and the cached tone for the notes style.
struct FeedbackCase
{
    const char* function;
    std::function<void()> call;
    std::optional<Pattern> pattern;
    const char* sound;
    float gain;
    const char* tone;
};

// The gains are those heard at a sound volume of 0.7, where the scaling of named sounds cancels
// out.
const FeedbackCase feedbackCases[] = {
    {"land", [] { playLandFeedback(3, 4); }, Pattern::Alignment, "Tink", 0.25f, "note 4"},
    {"trash", [] { playTrashFeedback(); }, Pattern::Generic, "Pop", 0.3f, "thump"},
    {"undo", [] { playUndoFeedback(2); }, Pattern::LevelChange, "Bottle", 0.2f, "undo 1"},
    {"clear", [] { playClearFeedback({}); }, Pattern::LevelChange, "Glass", 0.35f, "clear [0, 2, 4, 5]"},
    {"problem", [] { playProblemFeedback(); }, std::nullopt, "Funk", 0.3f, "problem"},
};

} // namespace

// Matching is exact, including case: Classic and NOTES give no style at all instead of a default.
TEST(SoundStyle, MadeOnlyFromItsExactNames)
{
    EXPECT_EQ(soundStyleName(SoundStyle::Notes), "notes");
    EXPECT_EQ(soundStyleName(SoundStyle::Classic), "classic");
    EXPECT_EQ(allSoundStyles[0], SoundStyle::Notes);
    EXPECT_EQ(soundStyleFromName(QStringLiteral("classic")), SoundStyle::Classic);
    EXPECT_EQ(soundStyleFromName(QStringLiteral("notes")), SoundStyle::Notes);
    for (const char* other : {"Classic", "", "NOTES", "chimes"})
        EXPECT_EQ(soundStyleFromName(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST_F(FeedbackTest, SettingsAndStyleDecideHapticAndSound)
{
    // The stored style, and whether it selects the named sounds.
    const std::pair<std::optional<QString>, bool> styles[] = {
        {QStringLiteral("notes"), false},
        {QStringLiteral("classic"), true},
        {QStringLiteral("Classic"), false},
        {QString(), false},
        {QStringLiteral("chimes"), false},
        {std::nullopt, false},
    };
    // Five calls, two haptics settings, two sound settings and six styles make 120 combinations,
    // so each failure carries a label saying which one it was.
    for (const FeedbackCase& c : feedbackCases) {
        for (const bool hapticsOn : {false, true}) {
            for (const bool soundOn : {false, true}) {
                for (const auto& [style, classic] : styles) {
                    const std::string label = std::string(c.function)
                        + " haptics=" + (hapticsOn ? "on" : "off") + " sound=" + (soundOn ? "on" : "off")
                        + " style=" + qPrintable(style.value_or("(none)"));
                    useSettings(hapticsOn, soundOn, style, 0.7);
                    // The recorders live as long as the fixture, so they are emptied before each
                    // combination; otherwise the counts would add up.
                    haptics.performed.clear();
                    toneEngine->played.clear();
                    soundEngine->played.clear();

                    c.call();

                    std::vector<Pattern> expectedHaptics;
                    if (hapticsOn && c.pattern)
                        expectedHaptics.push_back(*c.pattern);
                    EXPECT_EQ(haptics.performed, expectedHaptics) << label;

                    // At most one engine may play. Any stored style other than the exact name
                    // classic counts as notes, so Classic and chimes play a tone, as does a
                    // missing setting.
                    const bool named = soundOn && classic;
                    const bool tone = soundOn && !classic;
                    // These stop the test on a wrong count, since the checks below read the first
                    // recorded sound.
                    ASSERT_EQ(soundEngine->played.size(), named ? 1u : 0u) << label;
                    ASSERT_EQ(toneEngine->played.size(), tone ? 1u : 0u) << label;
                    if (named) {
                        EXPECT_EQ(
                            soundEngine->played[0].samples, sounds.samples(QString::fromLatin1(c.sound)))
                            << label;
                        EXPECT_FLOAT_EQ(soundEngine->played[0].gain, c.gain) << label;
                    }
                    if (tone) {
                        EXPECT_EQ(toneEngine->played[0].samples, tones.cached(QString::fromLatin1(c.tone)))
                            << label;
                        // The setting reaches the tones through the engine's volume, while a named
                        // sound carries it in its own gain.
                        EXPECT_FLOAT_EQ(toneEngine->volume, 0.7f) << label;
                    }
                }
            }
        }
    }
}

TEST_F(FeedbackTest, BeforeDefaultsAreRegisteredEverythingIsOff)
{
    // Removes all four keys, as on a first start before any defaults are known.
    useSettings(std::nullopt, std::nullopt, std::nullopt);
    playLandFeedback(1, 0);
    EXPECT_TRUE(haptics.performed.empty());
    EXPECT_TRUE(toneEngine->played.empty());
    EXPECT_FALSE(isClassicSoundStyle());
    EXPECT_EQ(tonesMade, 0); // tones are made only for a sound in the notes style

    registerFeedbackDefaults();
    EXPECT_FALSE(preferences.boolValue(QStringLiteral("soundEffects")));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("soundStyle")), "notes");
    EXPECT_DOUBLE_EQ(preferences.doubleValue(QStringLiteral("soundVolume")), 0.7);
    EXPECT_TRUE(preferences.boolValue(QStringLiteral("haptics")));
    // Registered defaults live in memory only.
    EXPECT_TRUE(
        QSettings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat).allKeys().isEmpty());

    // The defaults alone turn the haptic on but leave the sound off. Storing only soundEffects is
    // then enough for a tone, as style and volume still come from the defaults.
    playLandFeedback(1, 0);
    EXPECT_EQ(haptics.performed, std::vector<Pattern> {Pattern::Alignment});
    EXPECT_TRUE(toneEngine->played.empty());
    preferences.setValue(QStringLiteral("soundEffects"), true);
    playLandFeedback(1, 0);
    ASSERT_EQ(toneEngine->played.size(), 1u);
    EXPECT_EQ(toneEngine->played[0].samples, tones.cached(QStringLiteral("note 0")));
    EXPECT_FLOAT_EQ(toneEngine->volume, 0.7f);
}

// The result is gain times sound volume divided by 0.7, held to at most 1. Glass at 0.35 gives
// 0.35 * 0.35 / 0.7 = 0.175, and Tink at 5.0 would give about 1.79 and is cut to 1.
TEST_F(FeedbackTest, NamedSoundVolumeIsTheGainScaledBySoundVolume)
{
    const struct
    {
        double soundVolume;
        const char* sound;
        float gain;
        float volume;
    } cases[] = {
        {0.7, "Tink", 0.25f, 0.25f},
        {0.35, "Glass", 0.35f, 0.175f},
        {1.0, "Glass", 0.35f, 0.5f},
        {2.0, "Glass", 0.35f, 1.0f},
        {5.0, "Tink", 0.25f, 1.0f},
        {0.0, "Funk", 0.3f, 0.0f},
    };
    for (const auto& c : cases) {
        useSettings(false, true, QStringLiteral("classic"), c.soundVolume);
        soundEngine->played.clear();
        playSystemSound(QString::fromLatin1(c.sound), c.gain);
        // A volume of zero still hands the sound to the engine, with a gain of zero.
        ASSERT_EQ(soundEngine->played.size(), 1u) << c.soundVolume;
        EXPECT_FLOAT_EQ(soundEngine->played[0].gain, c.volume) << c.sound << " at " << c.soundVolume;
    }
    soundEngine->played.clear();
    // A name that isn't among the sounds plays nothing, even though sound is on.
    playSystemSound(QStringLiteral("Sosumi"), 0.3f);
    EXPECT_TRUE(soundEngine->played.empty());
}

// Three landings with different arguments, one without a slot, must sound the same. At full volume
// the Tink gain of 0.25 becomes 0.25 / 0.7, about 0.357.
TEST_F(FeedbackTest, ClassicLandingIgnoresSlotAndStreak)
{
    useSettings(false, true, QStringLiteral("classic"), 1.0);
    playLandFeedback(1, 0);
    playLandFeedback(9, 12);
    playLandFeedback(std::nullopt, 0);
    playClearFeedback({2, 4});
    ASSERT_EQ(soundEngine->played.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(soundEngine->played[size_t(i)].samples, sounds.samples(QStringLiteral("Tink")));
        EXPECT_FLOAT_EQ(soundEngine->played[size_t(i)].gain, 0.25f / 0.7f);
    }
    EXPECT_EQ(soundEngine->played[3].samples, sounds.samples(QStringLiteral("Glass")));
    EXPECT_TRUE(toneEngine->played.empty());
    // The classic style must not even ask for the tones.
    EXPECT_EQ(tonesMade, 0);
}

TEST_F(FeedbackTest, NotesPassTheArgumentsOn)
{
    useSettings(false, true, QStringLiteral("notes"), 0.4);
    playLandFeedback(9, 10);
    playUndoFeedback(std::nullopt);
    playClearFeedback({3, 3, 1});
    // The names aren't in the order of the calls. The slots 3, 3 and 1 leave 0 and 2 in the name
    // of the clear tone: the repeated slot counts once, and the list runs upwards and ends with 5.
    EXPECT_EQ(tones.cachedNames(),
        (QStringList {
            QStringLiteral("clear [0, 2, 5]"), QStringLiteral("note 13"), QStringLiteral("undo 2")}));
    // Each of the three sounds gets a voice of its own, so a later one doesn't take over the voice
    // of one before it.
    EXPECT_EQ(toneEngine->playedVoices(), (std::vector<int> {0, 1, 2}));
    EXPECT_FLOAT_EQ(toneEngine->volume, 0.4f); // the tones' mixer takes the setting as it is
}
