#pragma once

#include "platform/PreviewProtocol.h"
#include "previews/InputFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector3D>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// 3D model files read into plain buffers, and the staging that the still picture of a model and
// its turning stage share: the model centred on the origin and scaled into the unit sphere, seen
// from one fixed camera.

namespace previews {

// A model as triangles: every node's meshes placed in the file's own space, three indices per
// triangle. No triangle refers to a vertex with a coordinate that is not finite.
struct ModelMesh
{
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals; // x, y, z per vertex: the file's, else its triangles'; zero without either
    std::vector<float> colours; // red, green, blue in 0…1 per vertex
    std::vector<std::uint32_t> indices;
    // The file's lights, placed in its own space (the centred, scaled model's space comes later).
    QList<previewProtocol::ModelLight> lights;

    qsizetype vertexCount() const { return qsizetype(positions.size() / 3); }
    qsizetype triangleCount() const { return qsizetype(indices.size() / 3); }
};

// Files larger than this are not read at all.
constexpr qint64 largestModelFile = 150'000'000;
// Models with more triangles than this keep their icon.
using previewProtocol::mostModelTriangles;

// The model in the regular file; none for anything else, for a file too large, with too many
// triangles, without triangles, or that the reader cannot make sense of. Only that one file is
// read: a model that refers to side files (materials, textures, buffers) is read without them.
std::optional<ModelMesh> readModelFile(const InputFile& file);
// The same for a file's contents, read as the format its extension names (one of
// previewKind::modelExtensions()).
std::optional<ModelMesh> readModel(const QByteArray& contents, const QString& extension);

// Where the model sits: the centre and radius of a sphere around its finite vertices.
struct ModelBounds
{
    QVector3D centre;
    double radius = 0;
};

// The centre of the box around the finite vertices and the greatest distance from it to one of
// them; a zero sphere at the origin when there is none.
ModelBounds modelBounds(std::span<const float> positions);
// The factor that brings the sphere to radius 1; 1 when the radius is not finite and positive, or
// its inverse is not.
float stagingScale(double radius);

// The model centred and scaled as staged, in the buffers the turning stage draws, with its lights:
// those inside the model centred and scaled with it.
previewProtocol::ModelBuffers stagedBuffers(const ModelMesh& mesh);

// The staging's fixed view: the model turned by −30° about the vertical axis, seen from a camera at
// (0, 1.1, 3.9) looking at the origin with a vertical field of view of 30°, on a dark grey ground;
// a turn takes 14 seconds.
constexpr float stagingTurnDegrees = -30;
constexpr float cameraFieldOfView = 30;
inline const QVector3D cameraPosition {0, 1.1f, 3.9f};
constexpr double groundRed = 0.13, groundGreen = 0.13, groundBlue = 0.15;
constexpr int turnMilliseconds = 14000;

// The light every staged model gets from the camera, as the turning stage sets it: the share that
// reaches every face, and the share that a face turned to the camera gets besides.
constexpr double stagingAmbientLight = 0.18;
constexpr double stagingCameraLight = 0.85;

// The staged model drawn `points` large at `scale` pixels per point, lit from the camera and by
// the file's lights; nothing when no triangle of it can be seen.
std::optional<QImage> renderModelSnapshot(const ModelMesh& mesh, QSize points, double scale);

} // namespace previews
