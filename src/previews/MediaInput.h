#pragma once

#include "previews/InputFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <memory>

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
}

// A media file opened for FFmpeg's demuxers. The demuxer reads the file only through our
// descriptor and may open nothing else, so a playlist naming other files or addresses goes no
// further than its own bytes.
namespace previews {

class MediaInput
{
public:
    // None when the file is not open or no demuxer recognises its contents.
    static std::unique_ptr<MediaInput> open(const InputFile& file);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return m_format; }

    // The best stream of the type (AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO), every other stream
    // discarded; none when the file has none.
    AVStream* onlyStream(int mediaType);

private:
    MediaInput() = default;

    std::unique_ptr<QFile> m_file;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};

struct DecoderDeleter
{
    void operator()(AVCodecContext* decoder) const;
};
using Decoder = std::unique_ptr<AVCodecContext, DecoderDeleter>;

// The sanitizers' builds run several times slower: the time a reading may take stretches to match.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 readingTimeScale = 4;
#else
inline constexpr qint64 readingTimeScale = 1;
#endif

// An opened decoder for the stream, on one thread; none when there is none for its codec.
Decoder openDecoder(const AVStream* stream);

struct FrameDeleter
{
    void operator()(AVFrame* frame) const;
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
Frame makeFrame();

struct PacketDeleter
{
    void operator()(AVPacket* packet) const;
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
Packet makePacket();

// What decodeNext found.
enum class Decoded {
    frame, // `frame` holds the next frame of the stream
    end, // the stream has no more frames
    failed, // the file could not be read or decoded, or the work ran out of time or packets
};

// Reads and decodes until the stream's next frame. Packets the decoder refuses as invalid are
// skipped, as players do; at most `packetBudget` packets are read, and nothing past `deadline`.
Decoded decodeNext(AVFormatContext* format, AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
    AVFrame* frame, int& packetBudget, const QElapsedTimer& clock, qint64 deadlineMs);

// Seeks the stream to the last key frame at or before `timestamp` (in the stream's time base)
// and empties the decoder.
bool seekBefore(AVFormatContext* format, AVStream* stream, AVCodecContext* decoder, qint64 timestamp);

// A timestamp read from the file, or AV_NOPTS_VALUE when it has none or one so far out that
// arithmetic on it could overflow.
qint64 saneTimestamp(qint64 timestamp);
// The timestamp of the stream's start; 0 when it has none.
qint64 startOf(const AVStream* stream);

// The stream's duration in seconds, from the stream or else the whole file; 0 when unknown. Held
// below about 115 days, so that no header can make the times worked out from it overflow.
double durationSeconds(const AVFormatContext* format, const AVStream* stream);

} // namespace previews
