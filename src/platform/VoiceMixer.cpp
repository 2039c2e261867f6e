/*
 * Turns the voices' buffers into the bytes a device pulls. A read arrives in readData, which has
 * mix fill a float scratch buffer, then copies or converts it. A slot must come from addVoice
 * before play can fill it; mix advances it and drops the buffer when spent.
 */
#include "platform/VoiceMixer.h"

#include <algorithm>
#include <cstring>

VoiceMixer::VoiceMixer(QObject* parent)
    : QIODevice(parent)
{ }

int VoiceMixer::addVoice()
{
    m_voices.emplace_back();
    return int(m_voices.size()) - 1;
}

int VoiceMixer::voiceCount() const
{
    return int(m_voices.size());
}

void VoiceMixer::setVolume(float volume)
{
    m_volume = volume;
}

void VoiceMixer::play(int voice, SharedSamples samples, float gain)
{
    if (voice < 0 || size_t(voice) >= m_voices.size())
        return;
    // Replaces whatever the voice was playing, from the first sample; a null buffer silences it.
    m_voices[size_t(voice)] = Voice {std::move(samples), 0, gain};
}

void VoiceMixer::setSampleFormat(QAudioFormat::SampleFormat format)
{
    m_format = format;
}

void VoiceMixer::mix(float* out, qsizetype count)
{
    std::fill(out, out + count, 0.0f);
    for (Voice& voice : m_voices) {
        if (!voice.samples)
            continue;
        const Samples& samples = *voice.samples;
        // With 1000 samples, position 900 and count 256, n is 100: the remaining 156 outputs get
        // nothing from this voice.
        const qsizetype n = std::min(count, qsizetype(samples.size()) - voice.position);
        for (qsizetype i = 0; i < n; ++i)
            out[i] += samples[size_t(voice.position + i)] * voice.gain;
        voice.position += n;
        if (voice.position >= qsizetype(samples.size()))
            voice.samples.reset();
    }
    for (qsizetype i = 0; i < count; ++i)
        out[i] *= m_volume;
}

qint64 VoiceMixer::bytesAvailable() const
{
    // The stream never ends: offer a second of sound at any time.
    return AudioEngine::sampleRate * sampleWidth() + QIODevice::bytesAvailable();
}

qint64 VoiceMixer::readData(char* data, qint64 maxSize)
{
    const int width = sampleWidth();
    const qsizetype count = qsizetype(maxSize / width);
    m_scratch.resize(size_t(count));
    mix(m_scratch.data(), count);
    if (m_format == QAudioFormat::Float) {
        std::memcpy(data, m_scratch.data(), size_t(count) * sizeof(float));
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            // Summed voices can pass 1.0: unclamped, 1.5 would give 49150, beyond qint16.
            const auto sample = qint16(std::clamp(m_scratch[size_t(i)], -1.0f, 1.0f) * 32767.0f);
            std::memcpy(data + i * 2, &sample, 2);
        }
    }
    // Whole samples only: 7 bytes asked in Int16 return 6.
    return count * width;
}

qint64 VoiceMixer::writeData(const char*, qint64)
{
    return -1;
}
