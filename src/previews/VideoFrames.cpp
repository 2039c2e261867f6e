#include "previews/VideoFrames.h"

#include "previews/MediaInput.h"
#include "previews/Renderers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace previews {

namespace {

// All frames of one video are sought and decoded within this; the frames found by then are kept.
constexpr qint64 timeBudgetMs = 3000 * readingTimeScale;
// Packets read for one frame after seeking to the key frame before it.
constexpr int framePackets = 600;
// Pictures larger than this are not decoded at all.
constexpr int largestSide = 16384;

struct ScalerDeleter
{
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// Clockwise degrees that turn the stored picture upright: 0, 90, 180 or 270; 0 for a display
// transform that is not a plain quarter turn.
int uprightRotation(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
    if (!std::isfinite(counterClockwise))
        return 0;
    const double quarters = -counterClockwise / 90;
    if (std::fabs(quarters - std::round(quarters)) > 0.01)
        return 0;
    return int(((std::lround(quarters) % 4) + 4) % 4) * 90;
}

// The frame as an upright picture no more than `maxPixels` on its longer side, its pixels shown
// at their aspect ratio.
QImage pictureOf(const AVFrame* frame, AVRational aspect, int rotation, int maxPixels,
    std::unique_ptr<SwsContext, ScalerDeleter>& scaler)
{
    if (frame->width <= 0 || frame->height <= 0)
        return {};
    double width = frame->width;
    if (aspect.num > 0 && aspect.den > 0)
        width *= av_q2d(aspect);
    const double height = frame->height;
    const double scale = std::min(1.0, double(maxPixels) / std::max(width, height));
    const int outWidth = std::clamp(int(std::lround(width * scale)), 1, maxPixels);
    const int outHeight = std::clamp(int(std::lround(height * scale)), 1, maxPixels);
    scaler.reset(
        sws_getCachedContext(scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            outWidth, outHeight, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    QImage picture(outWidth, outHeight, QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != outHeight)
        return {};
    if (rotation != 0)
        picture = picture.transformed(QTransform().rotate(rotation));
    return picture;
}

} // namespace

QList<double> frameTimes(int count, double duration)
{
    if (count <= 0 || !(duration > 0) || !std::isfinite(duration))
        return {};
    QList<double> times;
    times.reserve(count);
    for (int i = 0; i < count; ++i)
        times.append((i + 0.5) / count * duration);
    return times;
}

QList<QImage> extractVideoFrames(const InputFile& file, int count, int maxPixels, std::optional<int> only)
{
    QElapsedTimer clock;
    clock.start();
    if (count <= 0 || maxPixels <= 0)
        return {};
    const std::unique_ptr<MediaInput> input = MediaInput::open(file);
    if (!input)
        return {};
    AVStream* stream = input->onlyStream(AVMEDIA_TYPE_VIDEO);
    // A cover picture is one still, not a video to scrub through.
    if (!stream || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return {};
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > largestSide
        || parameters->height > largestSide)
        return {};
    QList<double> times = frameTimes(count, durationSeconds(input->format(), stream));
    if (only)
        times = *only >= 0 && *only < times.size() ? QList<double> {times[*only]} : QList<double> {};
    if (times.isEmpty())
        return {};
    const Decoder decoder = openDecoder(stream);
    if (!decoder)
        return {};

    const double timeBase = av_q2d(stream->time_base);
    // Below a nanosecond a tick is no time base any file needs, and times in it could overflow.
    if (!(timeBase >= 1e-9))
        return {};
    const qint64 startTime = startOf(stream);
    const AVRational aspect
        = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
    const int rotation = uprightRotation(stream);
    const Packet packet = makePacket();
    const Frame frame = makeFrame();
    const Frame last = makeFrame();
    if (!packet || !frame || !last)
        return {};
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;

    QList<QImage> pictures;
    for (qsizetype index = 0; index < times.size(); ++index) {
        const double time = times[index];
        const qint64 now = clock.elapsed();
        if (now > timeBudgetMs)
            break;
        // Each time gets its share of what is left. A video with key frames far apart may need more
        // to decode up to the time: it then shows the last frame decoded before it.
        const qint64 deadline = now + (timeBudgetMs - now) / (times.size() - index);
        const qint64 target = startTime + qint64(std::llround(time / timeBase));
        if (!seekBefore(input->format(), stream, decoder.get(), target))
            continue;
        av_frame_unref(last.get());
        int packets = framePackets;
        const AVFrame* shown = nullptr;
        // The frame on screen at the time: the first whose showing lasts past it.
        for (;;) {
            const Decoded decoded = decodeNext(
                input->format(), stream, decoder.get(), packet.get(), frame.get(), packets, clock, deadline);
            if (decoded == Decoded::failed) {
                if (last->data[0] && (clock.elapsed() > deadline || packets <= 0))
                    shown = last.get();
                break;
            }
            if (decoded == Decoded::end) {
                if (last->data[0])
                    shown = last.get(); // the time lies in the last frame
                break;
            }
            const qint64 timestamp = saneTimestamp(frame->best_effort_timestamp);
            const qint64 length = std::clamp<qint64>(frame->pkt_duration, 0, qint64(1) << 40);
            if (timestamp == AV_NOPTS_VALUE || timestamp + std::max<qint64>(length, 1) > target) {
                shown = frame.get();
                break;
            }
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
        }
        if (shown) {
            const QImage picture = pictureOf(shown, aspect, rotation, maxPixels, scaler);
            if (!picture.isNull())
                pictures.append(picture);
        }
        av_frame_unref(frame.get());
    }
    return pictures;
}

} // namespace previews
