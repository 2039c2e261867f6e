/*
 * Writes small audio and video files for tests and makes damaged copies of file contents. The WAV
 * writer puts its bytes together itself. The two encoders share one path: begin() opens the codec
 * and the file and writes the header, drain() sends each frame and writes the packets that come
 * out, and finish() flushes the encoder and writes the trailer. That order is fixed, and the
 * Output object that holds it all closes the file when the encoding function returns, so the file
 * is complete only then.
 */
#pragma once

// Small real media files for the tests, written with FFmpeg's encoders and muxers (a WAV by hand,
// so that its header can say what no encoder would write).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <vector>

namespace fixtures {

// A WAV file of interleaved samples in 16-bit integers, or 32-bit floats with `floats`; the header
// says `rate` whatever it is.
inline void writeWav(
    const QString& path, int rate, int channels, const std::vector<float>& samples, bool floats = false)
{
    // The float form keeps samples bit for bit, including those beyond -1 to 1, while the integer
    // form clamps them.
    const int bytesPerSample = floats ? 4 : 2;
    QByteArray data;
    for (const float sample : samples) {
        if (floats) {
            quint32 bits;
            std::memcpy(&bits, &sample, 4);
            const quint32 little = qToLittleEndian(bits);
            data.append(reinterpret_cast<const char*>(&little), 4);
        } else {
            // Without the clamp a sample above 1 would wrap round to a negative value. Both ends
            // scale by 32767, so -1 becomes -32767 and silence stays exactly 0.
            const qint16 value
                = qToLittleEndian(qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767)));
            data.append(reinterpret_cast<const char*>(&value), 2);
        }
    }
    QByteArray file;
    const auto u32 = [&file](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        file.append(reinterpret_cast<const char*>(&le), 4);
    };
    const auto u16 = [&file](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        file.append(reinterpret_cast<const char*>(&le), 2);
    };
    file.append("RIFF");
    // The size of all that follows this field: 4 bytes for "WAVE", 24 for the format chunk with
    // its header and 8 for the data chunk's header. A hundred 16-bit samples make 200 bytes of
    // data, 236 here and a file of 244.
    u32(quint32(36 + data.size()));
    file.append("WAVEfmt ");
    u32(16);
    // The format codes of WAV: 3 for floating point, 1 for integer PCM.
    u16(floats ? 3 : 1);
    u16(quint16(channels));
    u32(quint32(rate));
    // Bytes per second, then bytes per sample of all channels together: 48000 Hz stereo in 16 bits
    // gives 192000 and 4. Both follow from the arguments, so an odd rate is odd here as well.
    u32(quint32(rate * channels * bytesPerSample));
    u16(quint16(channels * bytesPerSample));
    u16(quint16(bytesPerSample * 8));
    file.append("data");
    // Samples take 2 or 4 bytes, so this is even and the padding byte that RIFF wants after odd
    // chunks is never needed.
    u32(quint32(data.size()));
    file.append(data);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(file);
}

namespace detail {

// Sends one frame and writes the packets the encoder has ready, which may be none or several, as
// encoders hold frames back. A null frame tells the encoder that no more will come and brings out
// what it still holds; after that it takes no further frames.
inline bool drain(AVFormatContext* out, AVStream* stream, AVCodecContext* encoder, AVFrame* frame)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (avcodec_receive_packet(encoder, packet) == 0) {
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
            packet->duration = 1; // a frame lasts one tick: the last one counts in the length
        // The encoder counts in its own time base, but writing the header may have changed the
        // stream's. At 25 frames a second and a stream base of 1/12800, tick 1 becomes 512. The
        // duration set above is in encoder ticks, so it has to come before this.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // After a failed write the loop goes on taking packets but writes no more. The writing
        // call takes over the packet's data and leaves the packet blank, so one packet serves the
        // whole loop.
        ok = ok && av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

// Owns the container and the encoder; the stream belongs to the container and is freed with it.
// The destructor copes with a begin() that stopped halfway, so callers can simply return.
struct Output
{
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;

    ~Output()
    {
        if (format) {
            // Freeing the container doesn't close its file, so this comes first, while the pointer
            // to it can still be reached.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        avcodec_free_context(&encoder);
    }

    bool begin(const QString& path, AVCodecID codecId, const std::function<void(AVCodecContext*)>& configure,
        const std::function<void(AVStream*)>& decorate = {})
    {
        // This setting holds for the whole process, not just for this file.
        av_log_set_level(AV_LOG_QUIET);
        const QByteArray name = QFile::encodeName(path);
        // The container format is chosen from the file name's extension.
        if (avformat_alloc_output_context2(&format, nullptr, nullptr, name.constData()) < 0)
            return false;
        const AVCodec* codec = avcodec_find_encoder(codecId);
        if (!codec)
            return false;
        stream = avformat_new_stream(format, nullptr);
        encoder = avcodec_alloc_context3(codec);
        // The settings must be in place before the codec is opened, as opening fixes them.
        configure(encoder);
        // Some containers, such as MP4, keep the codec's headers once for the whole file instead
        // of in the packets. The encoder has to know before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder, codec, nullptr) < 0)
            return false;
        // Copied only after opening, when the encoder has filled in its headers and frame size.
        avcodec_parameters_from_context(stream->codecpar, encoder);
        stream->time_base = encoder->time_base;
        // The stream's side data has to be there before the header is written, or it would not
        // reach the file.
        if (decorate)
            decorate(stream);
        return avio_open(&format->pb, name.constData(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(format, nullptr) >= 0;
    }

    // The packets held back must be written before the trailer, which completes the file's index
    // and length in containers that have them.
    bool finish() { return drain(format, stream, encoder, nullptr) && av_write_trailer(format) >= 0; }
};

} // namespace detail

// A mono audio file of the samples, in the codec and the container its name asks for.
inline bool encodeAudio(const QString& path, AVCodecID codecId, int rate, const std::vector<float>& samples)
{
    detail::Output output;
    const bool begun = output.begin(path, codecId, [rate, codecId](AVCodecContext* encoder) {
        const AVCodec* codec = avcodec_find_encoder(codecId);
        encoder->sample_rate = rate;
        av_channel_layout_default(&encoder->ch_layout, 1);
        encoder->sample_fmt = codec->sample_fmts[0];
        encoder->bit_rate = 96000;
        // One tick is one sample, so a frame's time is simply the index of its first sample.
        encoder->time_base = AVRational {1, rate};
    });
    if (!begun)
        return false;
    AVCodecContext* encoder = output.encoder;
    // A frame size of 0 means that the codec takes any number of samples, as PCM does. With 1024,
    // 2500 samples go out as 1024, 1024 and 452.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    for (size_t at = 0; ok && at < samples.size(); at += size_t(frameSize)) {
        const int count = int(std::min(samples.size() - at, size_t(frameSize)));
        // Lets go of the last buffer, which the encoder may still be reading, so that a fresh one
        // is filled. It also clears the frame's fields, which is why they are all set again in
        // each round.
        av_frame_unref(frame);
        // A short last frame where the codec takes one, so that the file holds exactly the samples.
        const bool shortLast = encoder->codec->capabilities
            & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        // A codec that insists on full frames gets its last one filled up with silence, and the
        // file then holds more samples than were given.
        frame->nb_samples = encoder->frame_size > 0 && !shortLast ? frameSize : count;
        frame->format = encoder->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->sample_rate = rate;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        for (int i = 0; i < frame->nb_samples; ++i) {
            const float value = i < count ? samples[at + size_t(i)] : 0.0f;
            // With a single channel the packed and planar layouts are the same: the samples lie
            // one after another in the first plane. Samples are expected within -1 to 1 here, as
            // they are scaled without a clamp.
            switch (AVSampleFormat(frame->format)) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(std::lround(value * 32767));
                break;
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_S32P:
                // Scaled in double because a float can't hold 2147483647: it would round up to
                // 2147483648, one more than the type takes.
                reinterpret_cast<int32_t*>(frame->data[0])[i]
                    = int32_t(std::lround(double(value) * 2147483647.0));
                break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(frame->data[0])[i] = value;
                break;
            default:
                return false;
            }
        }
        frame->pts = qint64(at);
        ok = detail::drain(output.format, output.stream, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && output.finish();
}

// An H.264 video of `frameCount` solid grey frames at `fps`, frame k in the grey `greyOf(k)`, a key frame
// every `keyInterval` frames; `rotation` degrees of display rotation in the container.
inline bool encodeVideo(const QString& path, int width, int height, int fps, int frameCount,
    const std::function<int(int)>& greyOf, int rotation = 0, int keyInterval = 12)
{
    detail::Output output;
    const bool begun = output.begin(
        path, AV_CODEC_ID_H264,
        [&](AVCodecContext* encoder) {
            encoder->width = width;
            encoder->height = height;
            encoder->pix_fmt = AV_PIX_FMT_YUV420P;
            // One tick is one frame, so frame k is shown at k / fps seconds.
            encoder->time_base = AVRational {1, fps};
            encoder->framerate = AVRational {fps, 1};
            encoder->gop_size = keyInterval;
            // Without B-frames the packets leave in the order the frames are shown.
            encoder->max_b_frames = 0;
            encoder->bit_rate = 400000;
            // Every frame differs from the last: without this each would be a key frame.
            av_opt_set_int(encoder, "sc_threshold", 1000000000, 0);
        },
        [rotation](AVStream* stream) {
            if (rotation == 0)
                return;
            // The display matrix is three by three 32-bit integers. The stream owns the memory, so
            // it is not freed here.
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
            av_display_rotation_set(matrix, rotation);
        });
    if (!begun)
        return false;
    AVCodecContext* encoder = output.encoder;
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    for (int k = 0; ok && k < frameCount; ++k) {
        av_frame_unref(frame);
        frame->format = encoder->pix_fmt;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        // Maps 0 to 255 onto 16 to 235, rounding down: grey 0 gives 16, 128 gives 125 and 255
        // gives 235.
        const int luma = 16 + greyOf(k) * 219 / 255; // limited range, as the decoder reads it
        // Filled row by row, since a row in memory can be longer than the picture is wide.
        for (int y = 0; y < height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], luma, size_t(width));
        // 128 is the neutral value of both colour planes, which leaves pure grey. They have half
        // the size each way, rounded up: a height of 5 needs 3 rows.
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < (height + 1) / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, size_t((width + 1) / 2));
        }
        frame->pts = k;
        ok = detail::drain(output.format, output.stream, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && output.finish();
}

// Copies of a file cut short at each fraction in `kept`, and `rounds` copies with `overwritten`
// bytes each set to arbitrary values (the same ones on every run).
inline QList<QByteArray> damagedCopies(
    const QByteArray& bytes, const QList<double>& kept, int rounds, int overwritten)
{
    QList<QByteArray> damaged;
    for (const double fraction : kept)
        damaged.append(bytes.left(qsizetype(double(bytes.size()) * fraction)));
    // A fixed start makes a failure repeatable. The seed runs on from round to round, so the
    // copies are damaged in different places.
    quint32 seed = 7;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts from the undamaged bytes, so the damage doesn't add up.
        QByteArray scrambled = bytes;
        for (int i = 0; i < overwritten; ++i) {
            // Unsigned arithmetic wraps at 2^32, which this generator relies on. The first step
            // takes 7 to 3429651764.
            seed = seed * 1103515245u + 12345u;
            // For 1000 bytes that first seed picks position 764 and the value 108. The value comes
            // from the higher bits, as the low ones of such a generator repeat quickly. A position
            // can come up twice, so `overwritten` is the most bytes that change. The input must
            // not be empty, since its size is the divisor.
            scrambled[qsizetype(seed % quint32(scrambled.size()))] = char(seed >> 16);
        }
        damaged.append(scrambled);
    }
    return damaged;
}

} // namespace fixtures
