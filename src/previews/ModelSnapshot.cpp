// The still picture of a 3D model: the staged model drawn in software, as flat-shaded triangles
// from the back to the front, lit from the camera.
#include "previews/DrawnPicture.h"
#include "previews/ModelScene.h"
#include "previews/Renderers.h"

#include <QMatrix4x4>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace previews {

namespace {

// Drawn at twice the picture's pixels, then scaled down: the triangles' edges come out smooth
// without the seams that antialiasing each triangle would leave between neighbours.
constexpr double supersampling = 2;
// Light that reaches every face, and the share that the light from the camera adds at most.
constexpr double ambientLight = 0.18;
constexpr double cameraLight = 0.82;
// Nearer to the camera than this, a vertex is left out with its triangles.
constexpr float nearestDepth = 0.05f;

struct Face
{
    QPolygonF corners;
    float depth; // distance from the camera along its axis, to draw the farthest first
    QColor colour;
};

// The staged model's placement: centred, scaled into the unit sphere and turned.
QMatrix4x4 stagingTransform(const ModelMesh& mesh)
{
    const ModelBounds bounds = modelBounds(mesh.positions);
    QMatrix4x4 transform;
    transform.rotate(stagingTurnDegrees, 0, 1, 0);
    transform.scale(stagingScale(bounds.radius));
    transform.translate(-bounds.centre);
    return transform;
}

QVector3D vertex(const std::vector<float>& values, std::uint32_t index)
{
    return {values[3 * index], values[3 * index + 1], values[3 * index + 2]};
}

} // namespace

std::optional<QImage> renderModelSnapshot(const ModelMesh& mesh, QSize points, double scale)
{
    DrawnPicture picture(points, scale, QColor::fromRgbF(groundRed, groundGreen, groundBlue));
    if (!picture.isValid())
        return std::nullopt;
    const double width = picture.width() * scale * supersampling;
    const double height = picture.height() * scale * supersampling;

    QMatrix4x4 view;
    view.lookAt(cameraPosition, QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    const QMatrix4x4 placement = view * stagingTransform(mesh);
    QMatrix4x4 projection;
    projection.perspective(cameraFieldOfView, float(width / height), nearestDepth, 1000);

    // Every vertex in the camera's space (it looks down −z) and on the picture.
    const qsizetype count = mesh.vertexCount();
    std::vector<QVector3D> seen(static_cast<size_t>(count));
    std::vector<QPointF> projected(static_cast<size_t>(count));
    std::vector<bool> drawable(static_cast<size_t>(count));
    for (qsizetype v = 0; v < count; ++v) {
        seen[v] = placement.map(vertex(mesh.positions, std::uint32_t(v)));
        const QVector3D onScreen = projection.map(seen[v]);
        const double x = (onScreen.x() + 1) / 2 * width;
        const double y = (1 - onScreen.y()) / 2 * height;
        projected[v] = QPointF(x, y);
        // Far outside the picture a coordinate only costs the painter time, or overflows it.
        drawable[v] = -seen[v].z() > nearestDepth && std::abs(x) < 16 * width && std::abs(y) < 16 * height;
    }

    std::vector<Face> faces;
    faces.reserve(size_t(mesh.triangleCount()));
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (!drawable[a] || !drawable[b] || !drawable[c])
            continue;
        const QVector3D normal = QVector3D::normal(seen[a], seen[b], seen[c]);
        const QVector3D middle = (seen[a] + seen[b] + seen[c]) / 3;
        // Lit along the camera's axis, on whichever side faces it: the faces of one plane get
        // one shade.
        const double facing = std::abs(normal.z());
        const double light = ambientLight + cameraLight * facing;
        const QVector3D base
            = (vertex(mesh.colours, a) + vertex(mesh.colours, b) + vertex(mesh.colours, c)) / 3;
        const auto lit = [&](float component) { return std::clamp(component * light, 0.0, 1.0); };
        faces.push_back({QPolygonF(QList<QPointF> {projected[a], projected[b], projected[c]}), -middle.z(),
            QColor::fromRgbF(lit(base.x()), lit(base.y()), lit(base.z()))});
    }
    if (faces.empty())
        return std::nullopt;
    std::sort(faces.begin(), faces.end(), [](const Face& x, const Face& y) { return x.depth > y.depth; });

    QImage large(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (large.isNull())
        return std::nullopt;
    large.fill(Qt::transparent);
    QPainter painter(&large);
    painter.setPen(Qt::NoPen);
    for (const Face& face : faces) {
        painter.setBrush(face.colour);
        painter.drawPolygon(face.corners);
    }
    painter.end();
    picture.painter().drawImage(QRectF(0, 0, picture.width(), picture.height()), large);
    return picture.finish();
}

std::optional<QImage> renderModelFile(const InputFile& file, QSize points, double scale)
{
    const std::optional<ModelMesh> mesh = readModelFile(file);
    if (!mesh)
        return std::nullopt;
    return renderModelSnapshot(*mesh, points, scale);
}

} // namespace previews
