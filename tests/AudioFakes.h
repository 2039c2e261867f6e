/*
 * Test doubles that let a test read back audio calls and choose when a delayed action runs. The
 * engine adds to `played` whether or not it is running, and its fields are open for the test to
 * read or preset. The delay holds one action at a time, and each restart replaces the last.
 */
#pragma once

#include "platform/AudioEngine.h"
#include "platform/RestartableDelay.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// An audio engine that records what would have been heard.
class RecordingAudioEngine : public AudioEngine
{
public:
    struct Played
    {
        int voice;
        SharedSamples samples;
        float gain;
    };

    int addVoice() override { return voices++; }
    void setVolume(float newVolume) override { volume = newVolume; }
    bool isRunning() const override { return running; }
    std::optional<QString> start() override
    {
        ++starts;
        // `failure` stays set, so later starts fail too until the test clears it; `running` keeps
        // its value.
        if (failure)
            return failure;
        running = true;
        return std::nullopt;
    }
    void pause() override
    {
        ++pauses;
        running = false;
    }
    void play(int voice, SharedSamples samples, float gain) override
    {
        played.push_back({voice, std::move(samples), gain});
    }

    std::vector<int> playedVoices() const
    {
        std::vector<int> result;
        for (const Played& each : played)
            result.push_back(each.voice);
        return result;
    }

    int voices = 0;
    float volume = -1;
    bool running = false;
    int starts = 0;
    int pauses = 0;
    std::optional<QString> failure; // what start() reports, when set
    std::vector<Played> played;
};

// A delay that runs only when the test fires it.
class ManualDelay : public RestartableDelay
{
public:
    void restart(std::chrono::milliseconds newDelay, std::function<void()> newAction) override
    {
        ++restarts;
        delay = newDelay;
        action = std::move(newAction);
    }
    bool isPending() const { return bool(action); }
    // The action is moved out before it runs, so it may call restart() itself and leave a new one
    // pending. Needs a pending action: calling an empty std::function throws.
    void fire() { std::exchange(action, {})(); }

    int restarts = 0;
    std::chrono::milliseconds delay {0};
    std::function<void()> action;
};
