#pragma once

#include "platform/AudioEngine.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class RestartableDelay;

// The named sounds of the classic style: "Tink", "Pop", "Bottle", "Glass" and "Funk". Linux desktops
// share no set of named sounds, so these are short sounds of our own under those names, rendered by
// the tone synthesizer at first use. They play on an output of their own, one voice per name, so
// a sound's volume is its voice's gain and starting it again starts it over. Main thread only.
class SystemSounds
{
public:
    static constexpr std::chrono::seconds idlePause {8};

    // The program's sounds on the desktop's audio output, made at the first call.
    static SystemSounds& shared();

    SystemSounds(std::unique_ptr<AudioEngine> engine, std::unique_ptr<RestartableDelay> idle);
    ~SystemSounds();

    SystemSounds(const SystemSounds&) = delete;
    SystemSounds& operator=(const SystemSounds&) = delete;

    static QStringList names();
    bool contains(const QString& name) const { return names().contains(name); }

    // Starts the named sound at the volume (0 to 1); an unknown name plays nothing.
    void play(const QString& name, float volume);

    // The sound's samples, rendered at the first call; null for an unknown name.
    SharedSamples samples(const QString& name);

private:
    std::unique_ptr<AudioEngine> m_engine;
    std::unique_ptr<RestartableDelay> m_idle;
    QHash<QString, int> m_voices;
    QHash<QString, SharedSamples> m_samples;
};
