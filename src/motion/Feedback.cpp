/*
 * Answers user actions with a haptic, where one is given, and a sound, as the preferences allow.
 * Each action's function passes giveFeedback both a system sound and a tone callback, and the
 * style preference decides which one is used. The preferences and devices are reached through
 * outputs(), which a ScopedFeedbackOutputs redirects while it lives.
 */
#include "motion/Feedback.h"

#include "motion/SystemSounds.h"
#include "motion/Tones.h"
#include "platform/Haptics.h"
#include "platform/Preferences.h"

#include <algorithm>

namespace {

// Empty means the shared outputs are in use. Being a function-local static, it is built on first
// use.
std::optional<FeedbackOutputs>& replacedOutputs()
{
    static std::optional<FeedbackOutputs> outputs;
    return outputs;
}

const FeedbackOutputs& outputs()
{
    // The last two entries are functions, not objects: they are called only when a sound is about
    // to play, so switched-off sound never asks for either one.
    static const FeedbackOutputs shared {
        &Preferences::shared(), &Haptics::shared(), &SystemSounds::shared, &Tones::shared};
    const std::optional<FeedbackOutputs>& replaced = replacedOutputs();
    return replaced ? *replaced : shared;
}

// The haptic comes first and does not depend on sound; the sound then follows the style.
void giveFeedback(std::optional<Haptics::Pattern> pattern, const QString& soundName, float gain,
    const std::function<void(Tones&)>& tone)
{
    const FeedbackOutputs& out = outputs();
    if (pattern && out.preferences->boolValue(QStringLiteral("haptics")))
        out.haptics->perform(*pattern);
    if (!out.preferences->boolValue(QStringLiteral("soundEffects")))
        return;
    if (isClassicSoundStyle())
        playSystemSound(soundName, gain);
    else
        tone(out.tones());
}

} // namespace

QString soundStyleName(SoundStyle style)
{
    return style == SoundStyle::Classic ? QStringLiteral("classic") : QStringLiteral("notes");
}

std::optional<SoundStyle> soundStyleFromName(const QString& name)
{
    for (SoundStyle style : allSoundStyles) {
        if (soundStyleName(style) == name)
            return style;
    }
    return std::nullopt;
}

// The exchange keeps whatever was set before, so an inner scope hands back to the outer one.
// Scopes must therefore end in the reverse order of their creation.
ScopedFeedbackOutputs::ScopedFeedbackOutputs(FeedbackOutputs outputs)
    : m_previous(std::exchange(replacedOutputs(), std::move(outputs)))
{ }

ScopedFeedbackOutputs::~ScopedFeedbackOutputs()
{
    replacedOutputs() = std::move(m_previous);
}

void registerFeedbackDefaults()
{
    // The volume default matches the divisor in playSystemSound, so an untouched volume plays each
    // sound at its given gain.
    outputs().preferences->registerDefaults({
        {QStringLiteral("soundEffects"), false},
        {QStringLiteral("soundStyle"), QStringLiteral("notes")},
        {QStringLiteral("soundVolume"), 0.7},
        {QStringLiteral("haptics"), true},
    });
}

bool isClassicSoundStyle()
{
    // An unknown style name yields nullopt, which doesn't equal Classic, so it is treated as the
    // notes style.
    return soundStyleFromName(outputs().preferences->stringValue(QStringLiteral("soundStyle")))
        == SoundStyle::Classic;
}

void playSystemSound(const QString& name, float gain)
{
    const FeedbackOutputs& out = outputs();
    SystemSounds& sounds = out.sounds();
    if (!sounds.contains(name))
        return;
    // A volume of 0.7 gives scale 1 and 0.35 gives half the gain. At 1.0 the scale is about 1.43,
    // so a gain of 0.25 plays at about 0.36, while a gain of 1 is capped at 1.
    const auto scale = float(out.preferences->doubleValue(QStringLiteral("soundVolume")) / 0.7);
    sounds.play(name, std::min(scale * gain, 1.0f));
}

void playLandFeedback(std::optional<int> slot, int streak)
{
    // Capturing by reference is enough because giveFeedback runs the callback, if at all, before
    // it returns.
    giveFeedback(Haptics::Pattern::Alignment, QStringLiteral("Tink"), 0.25f,
        [&](Tones& tones) { tones.playNote(slot, streak); });
}

void playTrashFeedback()
{
    giveFeedback(
        Haptics::Pattern::Generic, QStringLiteral("Pop"), 0.3f, [](Tones& tones) { tones.playThump(); });
}

void playUndoFeedback(std::optional<int> slot)
{
    giveFeedback(Haptics::Pattern::LevelChange, QStringLiteral("Bottle"), 0.2f,
        [&](Tones& tones) { tones.playUndo(slot); });
}

void playClearFeedback(const QList<int>& slotNumbers)
{
    giveFeedback(Haptics::Pattern::LevelChange, QStringLiteral("Glass"), 0.35f,
        [&](Tones& tones) { tones.playClear(slotNumbers); });
}

void playProblemFeedback()
{
    // No pattern is passed, so a problem is only heard, and with sound effects off it gives no
    // feedback at all.
    giveFeedback(std::nullopt, QStringLiteral("Funk"), 0.3f, [](Tones& tones) { tones.playProblem(); });
}
