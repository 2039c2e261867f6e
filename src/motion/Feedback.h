#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class Haptics;
class Preferences;
class SystemSounds;
class Tones;

// How feedback sounds: synthesized tones, or the named sounds of the classic style.
enum class SoundStyle { Notes, Classic };

inline constexpr std::array allSoundStyles {SoundStyle::Notes, SoundStyle::Classic};

// "notes" or "classic", the values of the "soundStyle" setting.
QString soundStyleName(SoundStyle style);
// Only the exact names make a style.
std::optional<SoundStyle> soundStyleFromName(const QString& name);

// Where feedback goes. The program's are the shared ones; tests of the feedback and of its callers
// put recording ones in place with ScopedFeedbackOutputs. The sound outputs are made at first use.
struct FeedbackOutputs
{
    Preferences* preferences = nullptr;
    Haptics* haptics = nullptr;
    std::function<SystemSounds&()> sounds;
    std::function<Tones&()> tones;
};

// Puts other outputs in place for its lifetime.
class ScopedFeedbackOutputs
{
public:
    explicit ScopedFeedbackOutputs(FeedbackOutputs outputs);
    ~ScopedFeedbackOutputs();

    ScopedFeedbackOutputs(const ScopedFeedbackOutputs&) = delete;
    ScopedFeedbackOutputs& operator=(const ScopedFeedbackOutputs&) = delete;

private:
    std::optional<FeedbackOutputs> m_previous;
};

// The feedback of every action: a haptic and a sound, as the feel settings ("haptics",
// "soundEffects", "soundStyle", "soundVolume") say at the moment of the call; nothing is cached, so
// a change in the settings applies to the next action. Whatever can't be played is skipped in
// silence. Main thread only.

// Registers the feel settings' defaults in memory; called once at launch.
void registerFeedbackDefaults();

// True only when "soundStyle" is exactly "classic".
bool isClassicSoundStyle();
// Plays a named sound at its gain scaled by "soundVolume" (the default volume 0.7 gives the gain).
void playSystemSound(const QString& name, float gain);

// A card landed in the slot (1-based; none for a destination without a slot) during a streak.
void playLandFeedback(std::optional<int> slot, int streak);
void playTrashFeedback();
void playUndoFeedback(std::optional<int> slot);
// A folder was left clear after filing into these slots (an empty list plays the default chord).
void playClearFeedback(const QList<int>& slotNumbers);
void playProblemFeedback();
