#include "previews/AudioWaveform.h"

#include "previews/MediaInput.h"
#include "previews/Renderers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <span>

namespace previews {

namespace {

// The whole reading, seeks and decoding included, stops here and gives no picture.
constexpr qint64 timeBudgetMs = 1500 * readingTimeScale;
// A file this short, or of unknown length, is decoded from the start rather than sought through;
// one that turns out longer gives no picture.
constexpr qint64 wholeReadFrames = 4 * waveformWindows * waveformWindowFrames;
// Packets read for one window after a seek before it is given up.
constexpr int windowPackets = 256;
// Lengths beyond this (about 115 days) are held here: no header can make the label overflow.
constexpr double longestSeconds = 1e7;

float peakOf(std::span<const float> samples)
{
    float peak = 0;
    for (const float sample : samples) {
        if (std::isfinite(sample))
            peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

struct SwrDeleter
{
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Decoded audio of one stream, in runs of float samples of its first channel, each with the
// index of its first sample from the start of the stream.
class SampleReader
{
public:
    enum class Result { samples, end, failed };

    SampleReader(AVFormatContext* format, AVStream* stream, AVCodecContext* decoder, int rate)
        : m_format(format)
        , m_stream(stream)
        , m_decoder(decoder)
        , m_rate(rate)
        , m_startTime(startOf(stream))
    {
        m_clock.start();
    }

    bool valid() const { return m_packet && m_frame && m_converted && m_resampler; }
    void setPacketBudget(int packets) { m_packetBudget = packets; }

    bool seekTo(qint64 frameIndex)
    {
        const qint64 timestamp
            = saneTimestamp(av_rescale_q(frameIndex, AVRational {1, m_rate}, m_stream->time_base));
        if (timestamp == AV_NOPTS_VALUE
            || !seekBefore(m_format, m_stream, m_decoder, m_startTime + timestamp))
            return false;
        m_position = frameIndex;
        return true;
    }

    // Hands each run of samples, with the index of its first, to `take` until `take` returns
    // false or the stream ends; false when the file could not be read.
    template<typename Take> bool readRuns(Take&& take)
    {
        for (;;) {
            const Result result = next();
            if (result == Result::failed)
                return false;
            if (result == Result::end || !take(m_start, m_samples))
                return true;
        }
    }

private:
    Result next()
    {
        const Decoded decoded = decodeNext(m_format, m_stream, m_decoder, m_packet.get(), m_frame.get(),
            m_packetBudget, m_clock, timeBudgetMs);
        if (decoded == Decoded::end)
            return Result::end;
        if (decoded == Decoded::failed || !convert())
            return Result::failed;
        const qint64 timestamp = saneTimestamp(m_frame->best_effort_timestamp);
        m_start = timestamp != AV_NOPTS_VALUE
            ? av_rescale_q(timestamp - m_startTime, m_stream->time_base, AVRational {1, m_rate})
            : m_position;
        m_position = m_start + qint64(m_samples.size());
        return Result::samples;
    }

    bool convert()
    {
        // A file that names no speaker positions: its channels in the usual order, first first.
        if (m_frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = m_frame->ch_layout.nb_channels;
            av_channel_layout_uninit(&m_frame->ch_layout);
            av_channel_layout_default(&m_frame->ch_layout, channels);
        }
        av_frame_unref(m_converted.get());
        m_converted->format = AV_SAMPLE_FMT_FLTP;
        m_converted->sample_rate = m_frame->sample_rate;
        if (av_channel_layout_copy(&m_converted->ch_layout, &m_frame->ch_layout) < 0)
            return false;
        int result = swr_convert_frame(m_resampler.get(), m_converted.get(), m_frame.get());
        if (result == AVERROR_INPUT_CHANGED || result == AVERROR_OUTPUT_CHANGED) {
            swr_close(m_resampler.get());
            result = swr_convert_frame(m_resampler.get(), m_converted.get(), m_frame.get());
        }
        av_frame_unref(m_frame.get());
        if (result < 0 || m_converted->nb_samples < 0 || !m_converted->data[0])
            return false;
        m_samples = std::span<const float>(
            reinterpret_cast<const float*>(m_converted->data[0]), size_t(m_converted->nb_samples));
        return true;
    }

    AVFormatContext* m_format;
    AVStream* m_stream;
    AVCodecContext* m_decoder;
    int m_rate;
    qint64 m_startTime;
    QElapsedTimer m_clock;
    int m_packetBudget = 0;
    Packet m_packet = makePacket();
    Frame m_frame = makeFrame();
    Frame m_converted = makeFrame();
    std::unique_ptr<SwrContext, SwrDeleter> m_resampler {swr_alloc()};
    qint64 m_start = 0;
    qint64 m_position = 0;
    std::span<const float> m_samples;
};

// The window peaks of a file decoded from its start; its length is what was decoded.
std::optional<QList<float>> peaksOfWholeFile(SampleReader& reader, qint64& length)
{
    std::vector<float> all;
    reader.setPacketBudget(int(wholeReadFrames)); // at least a sample a packet
    bool tooLong = false;
    const bool read = reader.readRuns([&](qint64, std::span<const float> samples) {
        tooLong = all.size() + samples.size() > size_t(wholeReadFrames);
        if (!tooLong)
            all.insert(all.end(), samples.begin(), samples.end());
        return !tooLong;
    });
    if (!read || tooLong)
        return std::nullopt;
    length = qint64(all.size());
    QList<float> peaks;
    peaks.reserve(waveformWindows);
    for (int i = 0; i < waveformWindows; ++i) {
        const qint64 start = length * i / waveformWindows;
        const qint64 count = std::min<qint64>(length - start, waveformWindowFrames);
        peaks.append(peakOf(std::span<const float>(all).subspan(size_t(start), size_t(count))));
    }
    return peaks;
}

// The window peaks of a long file, seeking to each window.
std::optional<QList<float>> peaksBySeeking(SampleReader& reader, qint64 length)
{
    QList<float> peaks;
    peaks.reserve(waveformWindows);
    for (int i = 0; i < waveformWindows; ++i) {
        qint64 start = length * i / waveformWindows;
        const qint64 count = std::min<qint64>(length - start, waveformWindowFrames);
        if (!reader.seekTo(start))
            return std::nullopt;
        reader.setPacketBudget(windowPackets);
        float peak = 0;
        bool began = false;
        const bool read = reader.readRuns([&](qint64 runStart, std::span<const float> samples) {
            const qint64 runEnd = runStart + qint64(samples.size());
            if (runEnd <= start)
                return true;
            // Seeking in some formats lands after the place asked for: the window starts there.
            if (!began && runStart > start)
                start = runStart;
            began = true;
            const qint64 from = std::max(start, runStart);
            const qint64 to = std::min(start + count, runEnd);
            if (to > from)
                peak = std::max(peak, peakOf(samples.subspan(size_t(from - runStart), size_t(to - from))));
            return runEnd < start + count;
        });
        if (!read)
            return std::nullopt;
        peaks.append(peak);
    }
    return peaks;
}

} // namespace

std::optional<Waveform> readWaveform(const InputFile& file)
{
    const std::unique_ptr<MediaInput> input = MediaInput::open(file);
    if (!input)
        return std::nullopt;
    AVStream* stream = input->onlyStream(AVMEDIA_TYPE_AUDIO);
    if (!stream)
        return std::nullopt;
    // Without a rate there is no length: refused rather than divided by.
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0)
        return std::nullopt;
    const Decoder decoder = openDecoder(stream);
    if (!decoder)
        return std::nullopt;
    SampleReader reader(input->format(), stream, decoder.get(), rate);
    if (!reader.valid())
        return std::nullopt;

    const double seconds = durationSeconds(input->format(), stream);
    const qint64 estimated = qint64(seconds * rate);
    qint64 length = 0;
    std::optional<QList<float>> peaks;
    if (estimated > wholeReadFrames) {
        length = estimated;
        peaks = peaksBySeeking(reader, length);
    } else {
        peaks = peaksOfWholeFile(reader, length);
    }
    if (!peaks || length < 1)
        return std::nullopt;
    return Waveform {
        downsamplePeaks(*peaks, waveformWindows), std::min(double(length) / rate, longestSeconds)};
}

QList<float> downsamplePeaks(const QList<float>& values, int bins)
{
    const qsizetype n = values.size();
    if (n == 0 || bins < 1)
        return {};
    QList<float> result;
    result.reserve(bins);
    for (qsizetype i = 0; i < bins; ++i) {
        const qsizetype lo = n * i / bins;
        const qsizetype hi = std::min(n, std::max(n * (i + 1) / bins, lo + 1));
        result.append(peakOf(std::span<const float>(values.constData() + lo, size_t(hi - lo))));
    }
    const float loudest = *std::max_element(result.cbegin(), result.cend());
    if (loudest > 0) {
        for (float& bin : result)
            bin /= loudest;
    }
    return result;
}

QString durationLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const qint64 whole = std::llround(std::min(seconds, longestSeconds));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

std::optional<QImage> renderWaveform(const QList<float>& peaks, double duration, QSize points, double scale)
{
    const double width = points.width();
    const double height = points.height();
    if (!(width >= 1) || !(height >= 1) || !(scale > 0))
        return std::nullopt;
    QImage image(int(width * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(scale);
    // 72 dots per inch, so that a font's size in points is its size in the picture's points.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(QColor::fromRgbF(0.09f, 0.13f, 0.14f));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out from the bottom edge up: y below is the height above the picture's bottom.
    const auto up = [height](double y) { return height - y; };

    const double margin = 0.07 * width;
    const double centre = 0.55 * height;
    const double amplitude = 0.3 * height;
    if (!peaks.isEmpty()) {
        const double step = (width - 2 * margin) / double(peaks.size());
        const double barWidth = std::max(0.6 * step, 1.0);
        QPainterPath bars;
        bars.setFillRule(Qt::WindingFill);
        for (qsizetype i = 0; i < peaks.size(); ++i) {
            const float peak = std::isfinite(peaks[i]) ? std::clamp(peaks[i], 0.0f, 1.0f) : 0.0f;
            const double half = std::max(double(peak) * amplitude, 1.5);
            // A quiet bar is shorter than two corner radii: its corners shrink with it.
            const double corner = std::min({2.0, barWidth / 2, half});
            bars.addRoundedRect(
                QRectF(margin + double(i) * step, up(centre + half), barWidth, 2 * half), corner, corner);
        }
        painter.fillPath(bars, QColor::fromRgbF(0.28f, 0.78f, 0.76f));
    }

    QFont font = QGuiApplication::font();
    font.setPointSizeF(0.05 * height);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
    painter.drawText(QPointF(margin, up(0.1 * height)), durationLabel(duration));
    painter.end();
    return image;
}

std::optional<QImage> renderAudioFile(const InputFile& file, QSize points, double scale)
{
    const std::optional<Waveform> waveform = readWaveform(file);
    if (!waveform)
        return std::nullopt;
    return renderWaveform(waveform->peaks, waveform->duration, points, scale);
}

} // namespace previews
