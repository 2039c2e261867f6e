#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// What the program and its preview helper (varnholt-previews) say to each other over the helper's
// standard input and output. Each message is a 32-bit length in the machine's byte order, then
// that many bytes. The helper's first message is empty: it is ready for requests.
//
// A request is a QDataStream: the request's tag (quint8), the file's path as its bytes, then the
// request's own fields. An answer is a row of 32-bit words (so that the pixels that follow stay
// aligned): found (0 or 1), a number the request may give (a PDF's page count), the number of
// pictures, then each picture as width, height, QImage format and device pixel ratio × 1000,
// followed by its width × height 32-bit pixels; then, only when the request sends data back, the
// data's length and its bytes. A helper that does not know a tag answers
// "not found", so new requests can be added on either side.
//
// The helper never opens the file a request names: the program opens it and, just before the
// request, passes the open descriptor over a Unix socket that the helper has at `fileChannel`, one
// descriptor per request. The path still travels with the request for its name, which tells the
// kind of file and gives a colour table its title.
namespace previewProtocol {

constexpr int fileChannel = 3;

// An open descriptor, closed with its owner.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// The file a request is about, opened for reading: the regular file that its folder names, never
// what a symbolic link leads to, and only for a clean absolute path (no "." or ".." on the way).
// A pipe or a device in a file's place gives nothing and never blocks. Invalid for anything else.
FileDescriptor openRequestFile(const QString& path);
// Passes the descriptor over the socket; false when it could not be sent at once.
bool sendFile(int channel, int descriptor);
// The next descriptor passed over the socket, waiting for it; invalid when the socket is closed or
// its message carries no descriptor.
FileDescriptor receiveFile(int channel);

enum class Tag : quint8 {
    drawnPreview = 1, // side (double), scale (double)
    picture = 2, // pixels on the longer side (qint32)
    pdfPage = 3, // pixels on the longer side (qint32); the number is the page count
    videoFrames = 4, // count (qint32), pixels on the longer side of each (qint32)
    modelMesh = 5, // no fields; the answer's data is the staged model (encodeModel)
    // The one frame of videoFrames' `count` at `index` (qint32 each), pixels as there (qint32).
    videoFrame = 6,
};

// The longest request and answer either side accepts; a longer length means a broken peer.
constexpr quint32 largestRequest = 64 * 1024;
constexpr quint32 largestAnswer = 512 * 1024 * 1024;
// No answer holds more pictures than this, nor one longer than this on a side.
constexpr int mostPictures = 64;
constexpr int longestSide = 16384;

struct Answer
{
    bool found = false;
    qint32 number = 0;
    QList<QImage> pictures;
    QByteArray data; // what a request sends back besides pictures
};

// A 3D model ready to draw: centred on the origin and scaled into the unit sphere. Each vertex is
// `modelVertexFloats` floats: position and normal (x, y, z), then colour (red, green, blue, alpha
// in 0…1); three 32-bit indices make a triangle.
constexpr int modelVertexFloats = 10;
// Models with more triangles than this (counting each placement of a mesh) are not read: neither
// their picture nor their turning stage would be drawn in good time.
constexpr qint64 mostModelTriangles = 300'000;
// A light the model file brings. A light of its own beside the model stays where the file puts it
// while the model, centred and scaled, turns: its position and direction are in the file's space.
struct ModelLight
{
    enum class Kind : quint32 { directional = 0, point = 1, spot = 2, ambient = 3 };

    Kind kind = Kind::directional;
    // Placed inside the model rather than beside it: it is centred, scaled and turned with it, and
    // its position is in the staged model's space.
    bool withModel = false;
    float colour[3] = {1, 1, 1}; // red, green, blue; above 1 for a brighter light
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, -1}; // where the light shines, of unit length
    // Of a point or spot light: its strength at distance d is divided by c + l d + q d².
    float constantFade = 1, linearFade = 0, quadraticFade = 0;
    // Of a spot light: the cone's half angles in radians, full strength within the inner one.
    float innerCone = 0, outerCone = 0.785398f;

    friend bool operator==(const ModelLight&, const ModelLight&) = default;
};
// A file's lights beyond these are left out.
constexpr int mostModelLights = 8;

struct ModelBuffers
{
    QByteArray vertices;
    QByteArray indices;
    QList<ModelLight> lights;

    qsizetype vertexCount() const { return vertices.size() / qsizetype(modelVertexFloats * sizeof(float)); }
    qsizetype triangleCount() const { return indices.size() / qsizetype(3 * sizeof(quint32)); }
};

// The model as an answer's data: the vertex and index counts, then the vertices and the indices,
// then the count of lights and each light's kind and values.
QByteArray encodeModel(const ModelBuffers& model);
// None unless the data holds a whole model of at least one and at most `mostTriangles` triangles,
// at most three vertices per triangle, every index naming a vertex and every value finite, and at
// most `mostModelLights` lights, each of a known kind with finite values and no negative colour.
std::optional<ModelBuffers> decodeModel(const QByteArray& data, qint64 mostTriangles);

// A request's body: the tag, the path's bytes and the fields, written with QDataStream.
struct Request
{
    Tag tag = Tag::drawnPreview;
    QString path;
    double side = 0;
    double scale = 1;
    qint32 pixels = 0;
    qint32 count = 0;
    qint32 index = 0;
};

QByteArray encodeRequest(const Request& request);
std::optional<Request> decodeRequest(const QByteArray& body);

// Pictures are sent as 32-bit pixels: converted to RGB32 or ARGB32_Premultiplied first.
QByteArray encodeAnswer(const Answer& answer);
// None for a malformed answer, or one with more than `mostPictures` pictures or a picture longer
// than `largestSide` on a side. The pictures share the body's bytes (no copy).
std::optional<Answer> decodeAnswer(const QByteArray& body, int largestSide);

// The message: the body's length, then the body.
QByteArray framed(const QByteArray& body);

} // namespace previewProtocol
