#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Mono 32-bit float samples at AudioEngine::sampleRate.
using Samples = std::vector<float>;
using SharedSamples = std::shared_ptr<const Samples>;

// A few voices, each playing one buffer of samples at a time, mixed into the audio output. The seam
// between the sound code and the device: tests put in a recording engine.
class AudioEngine
{
public:
    static constexpr int sampleRate = 44100;

    virtual ~AudioEngine() = default;

    // A new silent voice; gives its index. Voices stay for the life of the engine.
    virtual int addVoice() = 0;
    // The volume of the whole mix; it applies to sounds still ringing too.
    virtual void setVolume(float volume) = 0;
    virtual bool isRunning() const = 0;
    // Starts output, or resumes it after a pause. Gives what went wrong when sound can't be played now.
    virtual std::optional<QString> start() = 0;
    // Lets the device rest; voices keep their place and go on after the next start.
    virtual void pause() = 0;
    // Plays the samples on the voice from their beginning at once, cutting off what the voice was still
    // playing; the other voices sound on.
    virtual void play(int voice, SharedSamples samples, float gain = 1.0f) = 0;
};

// Starts the engine unless it is running. When it can't start, prints the program's console line
// "Varnholt: couldn't start sounds: " with what went wrong and gives false.
bool startUnlessRunning(AudioEngine& engine);

// The engine on the desktop's default audio output. It touches no device before its first start.
std::unique_ptr<AudioEngine> makeDeviceAudioEngine();
