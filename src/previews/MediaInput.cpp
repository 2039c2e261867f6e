/*
 * Feeds an already open file to FFmpeg through callbacks and turns one of its streams into decoded
 * frames. MediaInput::open joins a QFile, an I/O context and a demuxer, each relying on the one
 * before, so they are torn down in reverse. Packets then flow from the demuxer through decodeNext
 * into a decoder made by openDecoder, under a packet budget and a deadline. After a seek the
 * decoder must be flushed, which seekBefore does. The remaining helpers keep header times within
 * ranges that are fit for arithmetic.
 */
#include "previews/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>

namespace previews {

namespace {

constexpr int ioBufferSize = 64 * 1024;

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<QFile*>(opaque);
    const qint64 read = file->read(reinterpret_cast<char*>(buffer), size);
    if (read < 0)
        return AVERROR(EIO);
    // QFile reports the end as 0 bytes, but FFmpeg expects AVERROR_EOF from a read callback.
    if (read == 0)
        return AVERROR_EOF;
    return int(read);
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<QFile*>(opaque);
    // AVSEEK_SIZE asks for the file's length and must not move the position.
    if (whence & AVSEEK_SIZE)
        return file->size();
    qint64 base = 0;
    // AVSEEK_FORCE may be combined with the origin, so it is masked off before comparing.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = file->pos();
        break;
    case SEEK_END:
        base = file->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    // The base is never negative, so only a positive offset can overflow. With a 1000-byte file,
    // SEEK_END and -128 give 872; -2000 gives -1000, refused below.
    if (offset > 0 && base > INT64_MAX - offset)
        return AVERROR(EINVAL);
    const qint64 target = base + offset;
    if (target < 0 || !file->seek(target))
        return AVERROR(EINVAL);
    return target;
}

// Playlists and references to other files are not followed: the demuxer sees this file alone.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

std::unique_ptr<MediaInput> MediaInput::open(const InputFile& file)
{
    // What a broken file makes FFmpeg say is of no use to anyone: a file that cannot be read
    // simply has no picture.
    static const bool quiet = [] {
        // The log level is global to the process, so setting it once is enough.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet);
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->m_file = file.reader();
    if (!input->m_file)
        return nullptr;
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer)
        return nullptr;
    // The context keeps a bare pointer to the QFile, so m_file must outlive it. The 0 and the null
    // write callback make it read-only.
    input->m_io
        = avio_alloc_context(buffer, ioBufferSize, 0, input->m_file.get(), readPacket, nullptr, seekTo);
    if (!input->m_io) {
        // No context took the buffer, so it is freed here; from here on the destructor frees it
        // through m_io.
        av_free(buffer);
        return nullptr;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    format->pb = input->m_io;
    // Tells FFmpeg that the I/O context is the caller's, so closing the demuxer leaves m_io for
    // the destructor to free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseNestedOpen;
    // Probing reads a bounded start of the file, whatever its headers claim.
    format->probesize = 2 * 1024 * 1024;
    format->max_analyze_duration = 2 * AV_TIME_BASE;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0)
        return nullptr; // the context is freed on failure
    // Stored only once opening has succeeded, so the destructor never sees a context FFmpeg has
    // already freed. Later failures are cleaned up by the destructor.
    input->m_format = format;
    if (avformat_find_stream_info(format, nullptr) < 0)
        return nullptr;
    return input;
}

MediaInput::~MediaInput()
{
    // The demuxer goes first because it still points at m_io.
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        // FFmpeg may have replaced the buffer allocated in open, so the current one is freed, and
        // separately, since avio_context_free leaves it.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

AVStream* MediaInput::onlyStream(int mediaType)
{
    const int index = av_find_best_stream(m_format, AVMediaType(mediaType), -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (int(i) != index)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    return m_format->streams[index];
}

void DecoderDeleter::operator()(AVCodecContext* decoder) const
{
    avcodec_free_context(&decoder);
}

Decoder openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    Decoder decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    decoder->thread_count = 1;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

void FrameDeleter::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

Frame makeFrame()
{
    return Frame(av_frame_alloc());
}

void PacketDeleter::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

Packet makePacket()
{
    return Packet(av_packet_alloc());
}

Decoded decodeNext(AVFormatContext* format, AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
    AVFrame* frame, int& packetBudget, const QElapsedTimer& clock, qint64 deadlineMs)
{
    for (;;) {
        // Asks for a frame before reading, since one packet may yield several frames or none; only
        // EAGAIN means more input is needed.
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0)
            return Decoded::frame;
        if (received == AVERROR_EOF)
            return Decoded::end;
        if (received != AVERROR(EAGAIN))
            return Decoded::failed;
        if (packetBudget <= 0 || clock.elapsed() > deadlineMs)
            return Decoded::failed;
        const int read = av_read_frame(format, packet);
        if (read == AVERROR_EOF) {
            avcodec_send_packet(decoder, nullptr); // drain what the decoder holds
            continue;
        }
        if (read < 0)
            return Decoded::failed;
        if (packet->stream_index == stream->index) {
            // Only this stream's packets are counted, and the count carries over to the caller's
            // next call.
            --packetBudget;
            const int sent = avcodec_send_packet(decoder, packet);
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                av_packet_unref(packet);
                return Decoded::failed;
            }
        }
        av_packet_unref(packet);
    }
}

bool seekBefore(AVFormatContext* format, AVStream* stream, AVCodecContext* decoder, qint64 timestamp)
{
    if (av_seek_frame(format, stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops frames held from the old position and lets a drained decoder accept packets again.
    avcodec_flush_buffers(decoder);
    return true;
}

qint64 saneTimestamp(qint64 timestamp)
{
    // Two accepted values, each within 2^60 of zero, add or subtract to less than 2^61, well
    // inside 64 bits.
    constexpr qint64 farthest = qint64(1) << 60;
    return timestamp != AV_NOPTS_VALUE && timestamp > -farthest && timestamp < farthest ? timestamp
                                                                                        : AV_NOPTS_VALUE;
}

qint64 startOf(const AVStream* stream)
{
    const qint64 start = saneTimestamp(stream->start_time);
    return start != AV_NOPTS_VALUE ? start : 0;
}

double durationSeconds(const AVFormatContext* format, const AVStream* stream)
{
    double seconds = 0;
    // Stream durations count in the stream's time base, the file's in AV_TIME_BASE units: 900000
    // at 1/90000 is 10 seconds, as is 10000000 for the file.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    constexpr double longest = 1e7;
    // A time base with a zero denominator gives infinity, which becomes 0 here and not the upper
    // limit.
    return std::isfinite(seconds) && seconds > 0 ? std::min(seconds, longest) : 0;
}

} // namespace previews
