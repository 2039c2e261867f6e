#include "platform/AudioEngine.h"

#include "platform/Console.h"
#include "platform/VoiceMixer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <chrono>

namespace {

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("The audio output device couldn't be opened.");
    case QAudio::IOError:
        return QStringLiteral("The audio output device stopped taking sound.");
    case QAudio::UnderrunError:
        return QStringLiteral("The audio output device ran out of sound.");
    case QAudio::FatalError:
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("The audio output device failed.");
}

// The sink is fed in push mode from a short timer: Qt 6.4's PulseAudio sink pulls only whole 20 ms
// periods, and a stream whose server-chosen buffer is not a multiple of that never fills its
// prebuffer and stays silent. Pushing exactly what the sink has room for always starts it.
class DeviceAudioEngine final : public AudioEngine
{
public:
    DeviceAudioEngine()
    {
        m_feed.setInterval(feedInterval);
        m_feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_feed, &QTimer::timeout, [this] { feed(); });
    }

    // Qt's sink handles events while it closes; the feed must be gone by then.
    ~DeviceAudioEngine() override { stop(); }

    int addVoice() override { return m_mixer.addVoice(); }
    void setVolume(float volume) override { m_mixer.setVolume(volume); }

    bool isRunning() const override
    {
        return m_sink && (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState);
    }

    std::optional<QString> start() override
    {
        if (m_sink && m_sink->state() == QAudio::SuspendedState) {
            m_sink->resume();
            if (isRunning()) {
                m_feed.start();
                return std::nullopt;
            }
        }
        if (isRunning())
            return std::nullopt;
        // A sink that stopped (the device went away) is replaced by one on today's default device.
        stop();

        // Asking a missing device to start makes Qt complain on the console; look first.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return QStringLiteral("There is no audio output device.");
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return QStringLiteral("The audio output device can't play mono sound at 44100 Hz.");

        m_mixer.setSampleFormat(format.sampleFormat());
        m_mixer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_frameBytes = format.bytesPerFrame();
        auto sink = std::make_unique<QAudioSink>(device, format);
        // Little is queued ahead, so that a sound starts soon after it is asked for.
        sink->setBufferSize(format.bytesForDuration(latency.count()));
        QIODevice* output = sink->start();
        if (!output || sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
            const QString description = describe(sink->error());
            m_mixer.close();
            return description;
        }
        m_sink = std::move(sink);
        m_output = output;
        feed();
        m_feed.start();
        return std::nullopt;
    }

    void pause() override
    {
        m_feed.stop();
        if (isRunning())
            m_sink->suspend();
    }

    void play(int voice, SharedSamples samples, float gain) override
    {
        m_mixer.play(voice, std::move(samples), gain);
    }

private:
    static constexpr std::chrono::milliseconds feedInterval {10};
    static constexpr std::chrono::microseconds latency {80000};

    void feed()
    {
        if (!isRunning())
            return;
        const qint64 room = m_sink->bytesFree();
        if (room < m_frameBytes)
            return;
        m_output->write(m_mixer.read(room - room % m_frameBytes));
    }

    void stop()
    {
        m_feed.stop();
        m_output = nullptr;
        m_sink.reset();
        m_mixer.close();
    }

    VoiceMixer m_mixer;
    QTimer m_feed;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_output = nullptr; // owned by the sink
    int m_frameBytes = 4;
};

} // namespace

std::unique_ptr<AudioEngine> makeDeviceAudioEngine()
{
    return std::make_unique<DeviceAudioEngine>();
}

bool startUnlessRunning(AudioEngine& engine)
{
    if (engine.isRunning())
        return true;
    if (const std::optional<QString> error = engine.start()) {
        printConsoleLine(QStringLiteral("Varnholt: couldn't start sounds: ") + *error);
        return false;
    }
    return true;
}
