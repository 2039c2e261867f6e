// The still picture of a 3D model: the staged model drawn in software, as triangles of one shade
// each from the back to the front, lit as the turning stage lights it: from the camera, and by
// the file's own lights.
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

// A file's light in the camera's space.
struct SeenLight
{
    previewProtocol::ModelLight::Kind kind;
    QVector3D colour;
    QVector3D position;
    QVector3D direction;
    float constantFade, linearFade, quadraticFade;
    float innerCosine, outerCosine;
};

std::vector<SeenLight> seenLights(const ModelMesh& mesh, const QMatrix4x4& view, const QMatrix4x4& placement)
{
    std::vector<SeenLight> lights;
    for (const previewProtocol::ModelLight& light : mesh.lights) {
        // Lights beside the model stay where the file puts them; those inside it move with it.
        const QMatrix4x4& toCamera = light.withModel ? placement : view;
        const QVector3D position(light.position[0], light.position[1], light.position[2]);
        const QVector3D direction(light.direction[0], light.direction[1], light.direction[2]);
        lights.push_back({light.kind, QVector3D(light.colour[0], light.colour[1], light.colour[2]),
            toCamera.map(position), toCamera.mapVector(direction).normalized(), light.constantFade,
            light.linearFade, light.quadraticFade, std::cos(light.innerCone), std::cos(light.outerCone)});
    }
    return lights;
}

// The light that reaches a point with that normal (both in the camera's space) from the file's
// lights, per colour channel.
QVector3D fileLight(const std::vector<SeenLight>& lights, QVector3D point, QVector3D normal)
{
    using Kind = previewProtocol::ModelLight::Kind;
    QVector3D total;
    for (const SeenLight& light : lights) {
        if (light.kind == Kind::ambient) {
            total += light.colour;
            continue;
        }
        if (light.kind == Kind::directional) {
            total += light.colour * std::max(0.0f, QVector3D::dotProduct(normal, -light.direction));
            continue;
        }
        const QVector3D toLight = light.position - point;
        const float distance = toLight.length();
        if (!(distance > 0))
            continue;
        const QVector3D towards = toLight / distance;
        const float fade = light.constantFade + light.linearFade * distance + light.quadraticFade * distance * distance;
        float strength = fade > 0 ? 1 / fade : 0;
        if (light.kind == Kind::spot) {
            const float along = QVector3D::dotProduct(-towards, light.direction);
            const float edge = light.innerCosine - light.outerCosine;
            strength *= along >= light.innerCosine ? 1
                : along <= light.outerCosine    ? 0
                : edge > 0                      ? (along - light.outerCosine) / edge
                                                : 0;
        }
        total += light.colour * strength * std::max(0.0f, QVector3D::dotProduct(normal, towards));
    }
    return total;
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

    const std::vector<SeenLight> lights = seenLights(mesh, view, placement);
    std::vector<Face> faces;
    faces.reserve(size_t(mesh.triangleCount()));
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (!drawable[a] || !drawable[b] || !drawable[c])
            continue;
        const QVector3D middle = (seen[a] + seen[b] + seen[c]) / 3;
        // The file's normals where it has them, as the stage shades with them; else the face's.
        QVector3D normal = placement
                               .mapVector(vertex(mesh.normals, a) + vertex(mesh.normals, b) + vertex(mesh.normals, c))
                               .normalized();
        if (normal.isNull() || !std::isfinite(normal.x()) || !std::isfinite(normal.y()) || !std::isfinite(normal.z()))
            normal = QVector3D::normal(seen[a], seen[b], seen[c]);
        // Lit on whichever side faces the camera.
        if (normal.z() < 0)
            normal = -normal;
        const QVector3D light = QVector3D(1, 1, 1) * float(stagingAmbientLight + stagingCameraLight * normal.z())
            + fileLight(lights, middle, normal);
        const QVector3D base
            = (vertex(mesh.colours, a) + vertex(mesh.colours, b) + vertex(mesh.colours, c)) / 3;
        const auto lit = [&](float component, float reaching) { return std::clamp(double(component * reaching), 0.0, 1.0); };
        faces.push_back({QPolygonF(QList<QPointF> {projected[a], projected[b], projected[c]}), -middle.z(),
            QColor::fromRgbF(lit(base.x(), light.x()), lit(base.y(), light.y()), lit(base.z(), light.z()))});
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
