#include "motion/SystemSounds.h"

#include "motion/Tones.h"
#include "platform/RestartableDelay.h"

#include <algorithm>
#include <cmath>

namespace {

// Named sounds are mastered to one peak level, so that their volumes alone set how loud they are.
Samples mastered(Samples samples)
{
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    if (peak > 0) {
        for (float& sample : samples)
            sample *= 0.9f / peak;
    }
    return samples;
}

Samples render(const QString& name)
{
    if (name == QLatin1String("Tink")) // a short high tick
        return synthesizePluck(2093.0, 0.15, 1.0);
    if (name == QLatin1String("Pop")) // a quick, soft knock
        return mixSamples({{synthesizeThump(0.09), 0.0}, {synthesizePluck(740.0, 0.09, 0.5), 0.0}});
    if (name == QLatin1String("Bottle")) // a hollow low note with its fifth
        return mixSamples(
            {{synthesizePluck(262.0, 0.35, 1.0), 0.0}, {synthesizePluck(392.0, 0.3, 0.35), 0.0}});
    if (name == QLatin1String("Glass")) // a bright chime, rolled upward
        return mixSamples({{synthesizePluck(1318.5, 0.8, 0.5), 0.0},
            {synthesizePluck(1975.5, 0.75, 0.4), 0.03}, {synthesizePluck(2637.0, 0.7, 0.3), 0.06}});
    if (name == QLatin1String("Funk")) // two low notes falling a semitone over a thud
        return mixSamples({{synthesizePluck(233.1, 0.25, 0.8), 0.0},
            {synthesizePluck(220.0, 0.35, 0.8), 0.12}, {synthesizeThump(0.2), 0.0}});
    return {};
}

} // namespace

SystemSounds& SystemSounds::shared()
{
    // Never destroyed: the audio output must not outlive the application object at exit.
    static SystemSounds* sounds = new SystemSounds(makeDeviceAudioEngine(), std::make_unique<TimerDelay>());
    return *sounds;
}

SystemSounds::SystemSounds(std::unique_ptr<AudioEngine> engine, std::unique_ptr<RestartableDelay> idle)
    : m_engine(std::move(engine))
    , m_idle(std::move(idle))
{ }

SystemSounds::~SystemSounds() = default;

QStringList SystemSounds::names()
{
    return {QStringLiteral("Tink"), QStringLiteral("Pop"), QStringLiteral("Bottle"), QStringLiteral("Glass"),
        QStringLiteral("Funk")};
}

SharedSamples SystemSounds::samples(const QString& name)
{
    if (!contains(name))
        return nullptr;
    SharedSamples& samples = m_samples[name];
    if (!samples)
        samples = std::make_shared<const Samples>(mastered(render(name)));
    return samples;
}

void SystemSounds::play(const QString& name, float volume)
{
    const SharedSamples sound = samples(name);
    if (!sound)
        return;
    if (m_voices.isEmpty()) {
        for (const QString& each : names())
            m_voices.insert(each, m_engine->addVoice());
    }
    if (!startUnlessRunning(*m_engine))
        return;
    m_engine->play(m_voices.value(name), sound, volume);
    m_idle->restart(idlePause, [this] { m_engine->pause(); });
}
