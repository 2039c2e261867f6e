/*
 * Turns requests, answers and models into bytes and back, and passes open files over a Unix
 * socket. Requests go through QDataStream; answers and models are rows of 32-bit words, written by
 * appendWord and read by WordReader. A model travels inside an answer: encodeModel's bytes become
 * Answer::data, which decodeAnswer hands out for decodeModel to check in turn. Each decoder gives
 * a whole result or none. They take the body alone, without the length that framed() puts before
 * it.
 */
#include "platform/PreviewProtocol.h"

#include "platform/NativePath.h"

#include <QDataStream>
#include <QIODevice>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace previewProtocol {

namespace {

// Pinned because QDataStream's encoding of a type may change between versions; the writer and the
// reader must use the same one.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

// Copies the word as it lies in memory, with no byte swapping; WordReader reads it back the same
// way.
void appendWord(QByteArray& bytes, quint32 word)
{
    bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
}

// Visits a light's values in the order they travel.
template <typename Light, typename Visit>
void visitLightValues(Light& light, Visit visit)
{
    // Light is deduced const when encoding and mutable when decoding, so this one order serves
    // both. It makes 14 values: three arrays of three, then five single ones. A new field added
    // here changes the format on both sides.
    for (auto* values : {light.colour, light.position, light.direction}) {
        for (int axis = 0; axis < 3; ++axis)
            visit(values[axis]);
    }
    for (auto* value :
        {&light.constantFade, &light.linearFade, &light.quadraticFade, &light.innerCone, &light.outerCone})
        visit(*value);
}

// Reads the 32-bit words of an answer in order; false once past the end.
class WordReader
{
public:
    explicit WordReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    bool read(quint32& word)
    {
        // A failed read leaves the offset where it was.
        if (m_bytes.size() - m_offset < qsizetype(sizeof word))
            return false;
        std::memcpy(&word, m_bytes.constData() + m_offset, sizeof word);
        m_offset += sizeof word;
        return true;
    }
    bool read(qint32& word)
    {
        quint32 raw = 0;
        if (!read(raw))
            return false;
        word = qint32(raw);
        return true;
    }
    qsizetype offset() const { return m_offset; }
    qsizetype left() const { return m_bytes.size() - m_offset; }
    // Unchecked: the caller compares the length with left() first.
    void skip(qsizetype bytes) { m_offset += bytes; }

private:
    // Only a reference, so the bytes must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
};

// A file travels as one byte with its descriptor beside it.
struct DescriptorMessage
{
    DescriptorMessage()
    {
        // The header points into this very object, so a copy would point at the original's
        // buffers; that is why copying is deleted.
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;

    // A stream socket needs at least one byte of ordinary data to carry a descriptor; the byte's
    // value is not looked at.
    char byte = 0;
    iovec data {&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    msghdr header {};
};

// Keeps the answer's bytes alive for as long as a picture made on them.
void releaseBytes(void* bytes)
{
    // QImage calls this when the last image sharing the pixels goes. It frees one QByteArray
    // handle, and the bytes themselves go with their last handle.
    delete static_cast<QByteArray*>(bytes);
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// The source is left at -1, so its destructor closes nothing and the descriptor keeps one owner.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this test, moving an object onto itself would close the descriptor it goes on
    // holding.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileDescriptor openRequestFile(const QString& path)
{
    const QByteArray name = nativePath(path);
    if (!name.startsWith('/'))
        return {};
    // Whole parts are compared, so "/a/..b" passes and "/a/../b" doesn't. The empty part before
    // the leading slash passes too.
    for (const QByteArray& part : name.split('/')) {
        if (part == "." || part == "..")
            return {};
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The type
    // is then asked of the open descriptor rather than the path, so the answer holds for the file
    // actually opened even if the name is replaced meanwhile.
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info
    {
    };
    if (!file.isValid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // Reads of a regular file never block anyway; the flag only kept a pipe from holding the open.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

// The receiver gets its own duplicate of the descriptor, so the caller still owns and closes this
// one.
bool sendFile(int channel, int descriptor)
{
    DescriptorMessage message;
    cmsghdr* header = CMSG_FIRSTHDR(&message.header);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    for (;;) {
        // With MSG_NOSIGNAL a closed peer gives an error instead of a SIGPIPE that could end the
        // program; with MSG_DONTWAIT a full socket fails at once instead of blocking.
        const ssize_t sent = ::sendmsg(channel, &message.header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == 1)
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

FileDescriptor receiveFile(int channel)
{
    DescriptorMessage message;
    ssize_t received = 0;
    // The close-on-exec flag is set as the descriptor arrives, leaving no moment in which another
    // thread's fork and exec could inherit it.
    do
        received = ::recvmsg(channel, &message.header, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    // Zero means the other end has closed the socket.
    if (received != 1)
        return {};
    FileDescriptor file;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message.header); header;
         header = CMSG_NXTHDR(&message.header, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS
            && header->cmsg_len == CMSG_LEN(sizeof(int))) {
            int descriptor = -1;
            std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
            file = FileDescriptor(descriptor);
        }
    }
    // A message cut short lost descriptors on the way; whatever did arrive is closed with `file`.
    if (message.header.msg_flags & MSG_CTRUNC)
        return {};
    return file;
}

QByteArray encodeRequest(const Request& request)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    // The path goes as a byte array, a 32-bit length and the bytes, so names that aren't UTF-8
    // survive. A modelMesh request for "/a" is 1 + 4 + 2 = 7 bytes. The fields that follow must
    // keep the order decodeRequest reads them in.
    stream << quint8(request.tag) << nativePath(request.path);
    switch (request.tag) {
    case Tag::drawnPreview:
        stream << request.side << request.scale;
        break;
    case Tag::picture:
    case Tag::pdfPage:
        stream << request.pixels;
        break;
    case Tag::videoFrames:
        stream << request.count << request.pixels;
        break;
    case Tag::videoFrame:
        stream << request.count << request.index << request.pixels;
        break;
    case Tag::modelMesh:
        break;
    }
    return body;
}

std::optional<Request> decodeRequest(const QByteArray& body)
{
    QDataStream stream(body);
    stream.setVersion(streamVersion);
    quint8 tag = 0;
    QByteArray path;
    stream >> tag >> path;
    Request request;
    // Tag has a fixed underlying type, so any byte can be cast to it; unknown ones end in the
    // default case below.
    request.tag = Tag(tag);
    request.path = pathFromNative(path);
    switch (request.tag) {
    case Tag::drawnPreview:
        stream >> request.side >> request.scale;
        break;
    case Tag::picture:
    case Tag::pdfPage:
        stream >> request.pixels;
        break;
    case Tag::videoFrames:
        stream >> request.count >> request.pixels;
        break;
    case Tag::videoFrame:
        stream >> request.count >> request.index >> request.pixels;
        break;
    case Tag::modelMesh:
        break;
    default:
        return std::nullopt;
    }
    // One check at the end is enough: after a read past the end, the stream keeps its error status
    // through later reads.
    if (stream.status() != QDataStream::Ok || path.isEmpty())
        return std::nullopt;
    return request;
}

QByteArray encodeAnswer(const Answer& answer)
{
    QList<QImage> pictures;
    // Three words open the answer, and each picture adds four words and its pixels: one picture of
    // 2 × 3 makes 12 + 16 + 24 = 52 bytes.
    qsizetype size = 3 * sizeof(quint32);
    for (const QImage& picture : answer.pictures) {
        // Null pictures and those beyond the limit are dropped, so the count written below is that
        // of `pictures`, not of answer.pictures.
        if (picture.isNull() || pictures.size() == mostPictures)
            continue;
        const QImage::Format format
            = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        pictures.append(picture.convertToFormat(format));
        size += 4 * sizeof(quint32) + qsizetype(picture.width()) * picture.height() * 4;
    }
    QByteArray bytes;
    bytes.reserve(size);
    appendWord(bytes, answer.found ? 1 : 0);
    appendWord(bytes, quint32(answer.number));
    appendWord(bytes, quint32(pictures.size()));
    for (const QImage& picture : pictures) {
        appendWord(bytes, quint32(picture.width()));
        appendWord(bytes, quint32(picture.height()));
        appendWord(bytes, quint32(picture.format()));
        // A ratio of 1.5 travels as 1500.
        appendWord(bytes, quint32(std::lround(picture.devicePixelRatio() * 1000)));
        // Rows go one at a time because an image's rows may be padded; decodeAnswer expects
        // exactly width × 4 bytes for each.
        for (int y = 0; y < picture.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 4);
    }
    // Empty data writes no length word at all, and decodeAnswer refuses a length of zero.
    if (!answer.data.isEmpty()) {
        appendWord(bytes, quint32(answer.data.size()));
        bytes.append(answer.data);
    }
    return bytes;
}

std::optional<Answer> decodeAnswer(const QByteArray& body, int largestSide)
{
    WordReader reader(body);
    quint32 found = 0;
    quint32 count = 0;
    Answer answer;
    if (!reader.read(found) || !reader.read(answer.number) || !reader.read(count) || found > 1
        || count > quint32(mostPictures))
        return std::nullopt;
    answer.found = found == 1;
    // The caller can lower the protocol's limit but not raise it.
    const int largest = std::min(largestSide, longestSide);
    for (quint32 index = 0; index < count; ++index) {
        qint32 width = 0;
        qint32 height = 0;
        quint32 format = 0;
        quint32 ratio = 0;
        if (!reader.read(width) || !reader.read(height) || !reader.read(format) || !reader.read(ratio))
            return std::nullopt;
        // The sides are read as signed, so a word with its top bit set arrives negative and fails
        // here, before the length is worked out.
        if (width < 1 || height < 1 || width > largest || height > largest)
            return std::nullopt;
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
            return std::nullopt;
        // In thousandths: ratios from 0.25 to 8 are accepted.
        if (ratio < 250 || ratio > 8000)
            return std::nullopt;
        const qsizetype length = qsizetype(width) * height * 4;
        if (reader.left() < length)
            return std::nullopt;
        // The new QByteArray shares the body's bytes and keeps them alive as long as the picture,
        // even after `body` is gone. The pixels are passed as const, so changing the picture makes
        // it copy them first.
        QImage picture(reinterpret_cast<const uchar*>(body.constData() + reader.offset()), width, height,
            width * 4, QImage::Format(format), releaseBytes, new QByteArray(body));
        picture.setDevicePixelRatio(ratio / 1000.0);
        answer.pictures.append(picture);
        reader.skip(length);
    }
    if (reader.left() > 0) {
        quint32 length = 0;
        // The data must fill the rest of the body exactly, so a stray or missing byte fails the
        // whole answer.
        if (!reader.read(length) || length == 0 || qsizetype(length) != reader.left())
            return std::nullopt;
        answer.data = body.mid(reader.offset());
    }
    return answer;
}

QByteArray encodeModel(const ModelBuffers& model)
{
    QByteArray bytes;
    bytes.reserve(2 * qsizetype(sizeof(quint32)) + model.vertices.size() + model.indices.size());
    // One triangle with three vertices and no lights takes 8 + 3 × 40 + 3 × 4 + 4 = 144 bytes.
    appendWord(bytes, quint32(model.vertexCount()));
    appendWord(bytes, quint32(model.indices.size() / qsizetype(sizeof(quint32))));
    bytes.append(model.vertices);
    bytes.append(model.indices);
    appendWord(bytes, quint32(model.lights.size()));
    for (const ModelLight& light : model.lights) {
        // Each light takes 16 words: its kind, its placement and the 14 values of
        // visitLightValues.
        appendWord(bytes, quint32(light.kind));
        appendWord(bytes, light.withModel ? 1 : 0);
        visitLightValues(light, [&](float value) { appendWord(bytes, std::bit_cast<quint32>(value)); });
    }
    return bytes;
}

std::optional<ModelBuffers> decodeModel(const QByteArray& data, qint64 mostTriangles)
{
    WordReader reader(data);
    quint32 vertexCount = 0;
    quint32 indexCount = 0;
    if (!reader.read(vertexCount) || !reader.read(indexCount))
        return std::nullopt;
    const qint64 triangles = indexCount / 3;
    // These limits come before any size is computed. With 300,000 triangles allowed, there are at
    // most 900,000 vertices of 40 bytes, 36,000,000 bytes in all.
    if (indexCount % 3 != 0 || triangles < 1 || triangles > mostTriangles || vertexCount > 3 * triangles)
        return std::nullopt;
    const qsizetype vertexBytes = qsizetype(vertexCount) * modelVertexFloats * qsizetype(sizeof(float));
    const qsizetype indexBytes = qsizetype(indexCount) * qsizetype(sizeof(quint32));
    if (reader.left() < vertexBytes + indexBytes)
        return std::nullopt;
    ModelBuffers model {data.mid(reader.offset(), vertexBytes), data.mid(reader.offset() + vertexBytes, indexBytes), {}};
    reader.skip(vertexBytes + indexBytes);
    quint32 lightCount = 0;
    if (!reader.read(lightCount) || lightCount > quint32(mostModelLights))
        return std::nullopt;
    for (quint32 index = 0; index < lightCount; ++index) {
        quint32 kind = 0;
        quint32 withModel = 0;
        // ambient must stay the highest kind, or this bound has to move with the enum.
        if (!reader.read(kind) || kind > quint32(ModelLight::Kind::ambient) || !reader.read(withModel)
            || withModel > 1)
            return std::nullopt;
        ModelLight light;
        light.kind = ModelLight::Kind(kind);
        light.withModel = withModel == 1;
        // The visitor can't leave decodeModel itself, so it notes a failure here; after the first
        // one nothing more is read and the remaining values become 0.
        bool whole = true;
        visitLightValues(light, [&](float& value) {
            quint32 word = 0;
            whole = whole && reader.read(word);
            value = std::bit_cast<float>(word);
            whole = whole && std::isfinite(value);
        });
        if (!whole || light.colour[0] < 0 || light.colour[1] < 0 || light.colour[2] < 0)
            return std::nullopt;
        model.lights.append(light);
    }
    // Nothing may follow the last light, so a field added to encodeModel has to be read here as
    // well.
    if (reader.left() != 0)
        return std::nullopt;
    const auto* values = reinterpret_cast<const float*>(model.vertices.constData());
    for (qsizetype i = 0; i < qsizetype(vertexCount) * modelVertexFloats; ++i) {
        if (!std::isfinite(values[i]))
            return std::nullopt;
    }
    const auto* indices = reinterpret_cast<const quint32*>(model.indices.constData());
    for (quint32 i = 0; i < indexCount; ++i) {
        // This also refuses a model without vertices: it has at least three indices, and none can
        // be below a count of 0.
        if (indices[i] >= vertexCount)
            return std::nullopt;
    }
    return model;
}

QByteArray framed(const QByteArray& body)
{
    QByteArray message;
    message.reserve(body.size() + qsizetype(sizeof(quint32)));
    // An empty body gives just four zero bytes, which is the form of the helper's ready message.
    appendWord(message, quint32(body.size()));
    message.append(body);
    return message;
}

} // namespace previewProtocol
