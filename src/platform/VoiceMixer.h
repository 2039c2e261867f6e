#pragma once

#include "platform/AudioEngine.h"

#include <QAudioFormat>
#include <QIODevice>

// The audio output reads its samples from here: every voice's buffer summed, times the volume, as an
// endless mono stream (silence when nothing plays). Main thread only.
class VoiceMixer : public QIODevice
{
    Q_OBJECT

public:
    explicit VoiceMixer(QObject* parent = nullptr);

    int addVoice();
    int voiceCount() const;
    void setVolume(float volume);
    void play(int voice, SharedSamples samples, float gain);

    // Float or Int16; the format the device was opened with.
    void setSampleFormat(QAudioFormat::SampleFormat format);
    // Sums the next `count` samples of the mix into `out` (which it overwrites) and moves on.
    void mix(float* out, qsizetype count);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Voice
    {
        SharedSamples samples;
        qsizetype position = 0;
        float gain = 1.0f;
    };

    int sampleWidth() const { return m_format == QAudioFormat::Int16 ? 2 : 4; }

    std::vector<Voice> m_voices;
    float m_volume = 1.0f;
    QAudioFormat::SampleFormat m_format = QAudioFormat::Float;
    std::vector<float> m_scratch;
};
