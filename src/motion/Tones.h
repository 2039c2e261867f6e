#pragma once

#include "platform/AudioEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Preferences;
class RestartableDelay;

// One part of a mix: its samples and when they start, in seconds.
struct SamplePart
{
    Samples samples;
    double start = 0;
};

// A plucked note: the fundamental with its second and fourth harmonics, each decaying at its own
// rate, with a 3 ms fade-in and a 10 ms fade-out (the last sample is exactly 0).
Samples synthesizePluck(double frequency, double duration, double amplitude);
// The parts added together at their start times; nothing is normalised or clipped.
Samples mixSamples(const std::vector<SamplePart>& parts);
// A low thump: low-passed noise over a sine falling from 150 Hz toward 70 Hz.
Samples synthesizeThump(double duration);

// The synthesized feedback tones: a plucked note per slot that rises with the streak, the note
// reversed for an undo, an arpeggio for a cleared folder, a falling figure for a problem and a thump
// for the Trash. Each sound is rendered once, at its first use, and kept under its name. Six voices
// take turns so quick actions overlap; the engine pauses after 8 seconds of quiet.
// Main thread only.
class Tones
{
public:
    static constexpr int voiceCount = 6;
    static constexpr std::chrono::seconds idlePause {8};

    // The program's instance on the desktop's audio output, made at the first call.
    static Tones& shared();

    Tones(std::unique_ptr<AudioEngine> engine, Preferences& preferences,
        std::unique_ptr<RestartableDelay> idle);
    ~Tones();

    Tones(const Tones&) = delete;
    Tones& operator=(const Tones&) = delete;

    // The frequency in hertz of a note of the pentatonic scale over 392 Hz; negative indexes give 392.
    static double noteFrequency(int index);

    void playNote(std::optional<int> slot, int streak);
    void playUndo(std::optional<int> slot);
    void playClear(const QList<int>& slotNumbers);
    void playProblem();
    void playThump();

    // Plays the sound cached under the name, rendering it first when it is not cached yet.
    void play(const QString& name, const std::function<Samples()>& render);
    // False when sound can't be played now.
    bool startEngine();

    // The sounds rendered so far, sorted by name, and one of them (null when not rendered).
    QStringList cachedNames() const;
    SharedSamples cached(const QString& name) const;

private:
    std::unique_ptr<AudioEngine> m_engine;
    Preferences& m_preferences;
    std::unique_ptr<RestartableDelay> m_idle;
    std::vector<int> m_voices;
    int m_nextVoice = 0;
    QHash<QString, SharedSamples> m_buffers;
};
