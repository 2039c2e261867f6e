/*
 * Synthesizes short sounds in memory and plays them through an audio engine. Methods such as
 * playNote work out the notes they want, build a name from them and hand play that name with a
 * function that renders the samples. The name is the cache key, so it has to hold everything the
 * rendering depends on. play then has startEngine create the voices on first use and start the
 * engine, takes the next voice and puts off the idle pause.
 */
#include "motion/Tones.h"

#include "platform/Preferences.h"
#include "platform/RestartableDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double rate = AudioEngine::sampleRate;
constexpr double twoPi = 2.0 * std::numbers::pi;

qsizetype sampleCount(double duration)
{
    return std::max(qsizetype(duration * rate), qsizetype(0));
}

// The last 441 samples (10 ms) fade out so a sound never ends on a click.
double release(qsizetype count, qsizetype i)
{
    return std::min(double(count - 1 - i) / 441.0, 1.0);
}

// Slots 1 to 9 give the notes 0 to 8; a landing without a slot sits on note 2.
int slotNote(std::optional<int> slot)
{
    return slot ? std::clamp(*slot, 1, 9) - 1 : 2;
}

QString indexList(const QList<int>& indexes)
{
    QStringList parts;
    for (int index : indexes)
        parts.append(QString::number(index));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

Samples synthesizePluck(double frequency, double duration, double amplitude)
{
    const qsizetype count = sampleCount(duration);
    Samples samples(size_t(count), 0.0f);
    for (qsizetype i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // The higher harmonics die first: after 0.11 s the fundamental's envelope is down to 37 %
        // of its start, the fourth harmonic's to about 1 % of its own.
        const double body = std::sin(twoPi * frequency * t) * std::exp(-t / 0.11)
            + 0.08 * std::sin(2.0 * twoPi * frequency * t) * std::exp(-t / 0.06)
            + 0.22 * std::sin(4.0 * twoPi * frequency * t) * std::exp(-t / 0.025);
        const double attack = std::min(t / 0.003, 1.0);
        samples[size_t(i)] = float(release(count, i) * (attack * amplitude * body));
    }
    return samples;
}

Samples mixSamples(const std::vector<SamplePart>& parts)
{
    std::vector<qsizetype> firsts;
    qsizetype length = 0;
    for (const SamplePart& part : parts) {
        firsts.push_back(qsizetype(part.start * rate));
        // The mix is as long as its latest end, which need not be that of the last part; no parts
        // give an empty mix.
        length = std::max(length, firsts.back() + qsizetype(part.samples.size()));
    }
    Samples mixed(size_t(length), 0.0f);
    for (size_t p = 0; p < parts.size(); ++p) {
        float* out = mixed.data() + firsts[p];
        for (float sample : parts[p].samples)
            *out++ += sample;
    }
    return mixed;
}

Samples synthesizeThump(double duration)
{
    const qsizetype count = sampleCount(duration);
    Samples samples(size_t(count), 0.0f);
    std::uint32_t noise = 0x9E3779B9u;
    double lowPass = 0;
    double phase = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double pitch = 80.0 * std::exp(-t / 0.04) + 70.0;
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits become a value from -1 to just below 1; the low bits of such a
        // generator repeat too soon to serve as noise.
        const double white = 2.0 * double(noise >> 8) / 16777216.0 - 1.0;
        lowPass += (white - lowPass) * 0.08;
        // The pitch changes with every sample, so the phase is summed step by step; a sine of
        // pitch times t would follow a different glide.
        phase += pitch * twoPi / rate;
        const double attack = std::min(t / 0.002, 1.0);
        const double body
            = 0.5 * lowPass * std::exp(-t / 0.025) + 0.32 * std::sin(phase) * std::exp(-t / 0.06);
        samples[size_t(i)] = float(release(count, i) * (attack * body));
    }
    return samples;
}

Tones& Tones::shared()
{
    // Never destroyed: the audio output must not outlive the application object at exit.
    static Tones* tones
        = new Tones(makeDeviceAudioEngine(), Preferences::shared(), std::make_unique<TimerDelay>());
    return *tones;
}

Tones::Tones(
    std::unique_ptr<AudioEngine> engine, Preferences& preferences, std::unique_ptr<RestartableDelay> idle)
    : m_engine(std::move(engine))
    , m_preferences(preferences)
    , m_idle(std::move(idle))
{ }

Tones::~Tones() = default;

double Tones::noteFrequency(int index)
{
    static constexpr int steps[] = {0, 2, 4, 7, 9};
    const int k = std::max(index, 0);
    // Five notes make an octave: index 7 is one octave plus steps[2], 16 semitones in all, or
    // about 988 Hz.
    const int semitones = 12 * (k / 5) + steps[k % 5];
    return std::pow(2.0, semitones / 12.0) * 392.0;
}

void Tones::playNote(std::optional<int> slot, int streak)
{
    // Streaks up to 2 add nothing, 3 adds one note, and 7 or more add five. The 64-bit subtraction
    // can't overflow, even for the smallest int.
    const int raise = int(std::clamp(qint64(streak) - 2, qint64(0), qint64(5)));
    const int note = slotNote(slot) + raise;
    play(QStringLiteral("note %1").arg(note),
        [note] { return synthesizePluck(noteFrequency(note), 0.4, 0.28); });
}

void Tones::playUndo(std::optional<int> slot)
{
    const int note = slotNote(slot);
    play(QStringLiteral("undo %1").arg(note), [note] {
        Samples samples = synthesizePluck(noteFrequency(note), 0.4, 0.2);
        // The attack makes the pluck start at 0, so played backwards it still ends on silence.
        std::reverse(samples.begin(), samples.end());
        return samples;
    });
}

void Tones::playClear(const QList<int>& slotNumbers)
{
    QList<int> indexes;
    for (int slot : slotNumbers.isEmpty() ? QList<int> {1, 3, 5} : slotNumbers)
        indexes.append(slotNote(slot));
    // Sorting brings equal notes together for unique and puts the lowest first for the octave:
    // slots 4, 2, 4 become notes 1, 3 and then 6.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // The chord ends on its lowest note an octave up, even when that is below the note before it.
    indexes.append(indexes.first() + 5);

    play(QStringLiteral("clear ") + indexList(indexes), [indexes] {
        std::vector<SamplePart> parts;
        for (qsizetype k = 0; k < indexes.size(); ++k)
            parts.push_back({synthesizePluck(noteFrequency(indexes[k]), 0.6, 0.22), double(k) * 0.075});
        return mixSamples(parts);
    });
}

void Tones::playProblem()
{
    play(QStringLiteral("problem"), [] {
        return mixSamples({{synthesizePluck(noteFrequency(1), 0.4, 0.16), 0.0},
            {synthesizePluck(noteFrequency(0), 0.4, 0.16), 0.09}});
    });
}

void Tones::playThump()
{
    play(QStringLiteral("thump"), [] { return synthesizeThump(0.24); });
}

void Tones::play(const QString& name, const std::function<Samples()>& render)
{
    if (!m_preferences.boolValue(QStringLiteral("soundEffects")))
        return;
    SharedSamples buffer = m_buffers.value(name);
    if (!buffer) {
        buffer = std::make_shared<const Samples>(render());
        m_buffers.insert(name, buffer);
    }
    // The buffer is already cached here, so when the engine can't start, a later call needn't
    // render it again.
    if (!startEngine())
        return;

    const int voice = m_voices[size_t(m_nextVoice)];
    // startEngine must have filled m_voices by now: an empty list would leave no voice to take and
    // a modulo by zero.
    m_nextVoice = (m_nextVoice + 1) % int(m_voices.size());
    m_engine->play(voice, buffer);

    m_idle->restart(idlePause, [this] { m_engine->pause(); });
}

bool Tones::startEngine()
{
    if (m_voices.empty()) {
        for (int i = 0; i < voiceCount; ++i)
            m_voices.push_back(m_engine->addVoice());
    }
    m_engine->setVolume(float(m_preferences.doubleValue(QStringLiteral("soundVolume"))));
    return startUnlessRunning(*m_engine);
}

QStringList Tones::cachedNames() const
{
    QStringList names = m_buffers.keys();
    // The hash has no fixed order; sorted as text, "note 10" comes before "note 2".
    names.sort();
    return names;
}

SharedSamples Tones::cached(const QString& name) const
{
    return m_buffers.value(name);
}
