#include "motion/PaperSheet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paper {

std::uint64_t SeededGenerator::next()
{
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float SeededGenerator::uniform(float lo, float hi)
{
    // One of the 2^24 + 1 steps 0 … 2^24, without the bias of a plain modulo.
    constexpr std::uint64_t steps = (1ull << 24) + 1;
    constexpr std::uint32_t threshold = 16'776'961; // (2^32 - steps) mod steps
    std::uint64_t product = 0;
    do {
        product = std::uint64_t(std::uint32_t(next())) * steps;
    } while (std::uint32_t(product) < threshold);
    const std::uint64_t step = product >> 32;
    if (step == (1ull << 24))
        return hi;
    return float(step) * 0x1p-24f * (hi - lo) + lo;
}

bool SeededGenerator::coin()
{
    return (next() & (1ull << 17)) == 0;
}

namespace {

bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

bool usable(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && positiveFinite(rect.width())
        && positiveFinite(rect.height());
}

float clamp01(double value)
{
    return std::isnan(value) ? 0.0f : float(std::clamp(value, 0.0, 1.0));
}

} // namespace

std::optional<int> rowsFor(double width, double height)
{
    const float w = float(width);
    const float h = float(height);
    if (!positiveFinite(w) || !positiveFinite(h))
        return std::nullopt;
    // An overflowing quotient is a card far taller than wide: it gets the most rows there are.
    const float quotient = std::min(7.0f * h / w, float(maximumRows));
    return std::clamp(int(std::lround(quotient)), minimumRows, maximumRows);
}

std::optional<SheetMesh> sheetMesh(std::uint64_t seed, double width, double height)
{
    const std::optional<int> rows = rowsFor(width, height);
    const float radius = float(std::min(width, height) * 0.25);
    if (!rows || !positiveFinite(radius))
        return std::nullopt;
    const int R = *rows;
    SheetMesh mesh;
    mesh.rows = R;
    mesh.radius = radius;
    SeededGenerator generator(seed);
    const std::size_t vertices = std::size_t(columns) * std::size_t(R + 1);
    mesh.positions.reserve(vertices);
    mesh.texture.reserve(vertices);
    for (int r = 0; r <= R; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The border keeps its straight edges: only inner lines and columns are jittered.
            float u = float(c) / 7.0f;
            if (c > 0 && c < columns - 1)
                u += generator.uniform(-0.3f, 0.3f) / 7.0f;
            float v = float(r) / float(R);
            if (r > 0 && r < R)
                v += generator.uniform(-0.3f, 0.3f) / float(R);
            const float n = generator.uniform(-1.0f, 1.0f);
            mesh.positions.emplace_back((u - 0.5f) * float(width), (0.5f - v) * float(height), n);
            mesh.texture.emplace_back(u, v);
        }
    }
    const std::size_t indices = std::size_t(7) * std::size_t(R) * 6;
    mesh.front.reserve(indices);
    mesh.back.reserve(indices);
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < columns - 1; ++c) {
            const auto TL = std::uint16_t(columns * r + c);
            const auto TR = std::uint16_t(TL + 1);
            const auto BL = std::uint16_t(TL + columns);
            const auto BR = std::uint16_t(TL + columns + 1);
            // The diagonal of each cell is drawn, so the facets of the ball do not line up in rows.
            if (generator.coin()) {
                mesh.front.insert(mesh.front.end(), {TL, BL, TR, TR, BL, BR});
                mesh.back.insert(mesh.back.end(), {TL, TR, BL, TR, BR, BL});
            } else {
                mesh.front.insert(mesh.front.end(), {TL, BL, BR, TL, BR, TR});
                mesh.back.insert(mesh.back.end(), {TL, BR, BL, TL, TR, BR});
            }
        }
    }
    return mesh;
}

QVector3D bend(const QVector3D& stored, float radius, float amount)
{
    const QVector2D flat(stored.x(), stored.y());
    const float fold = stored.z() * 0.32f * radius * amount;
    const float curvature = radius > 0.000001f ? amount / radius : 0.0f;
    if (!(curvature > 0.000001f))
        return QVector3D(flat, fold);
    const float rho = flat.length();
    const QVector2D direction = rho > 0.0001f ? flat / rho : QVector2D(1, 0);
    const float theta = std::min(rho * curvature, 0.92f * std::numbers::pi_v<float>);
    const float B = 1.0f / curvature;
    const QVector3D normal(direction * std::sin(theta), std::cos(theta));
    return QVector3D(0, 0, -B) + normal * (B + fold);
}

std::optional<Flight> flightFor(const QRectF& card, const QRectF& target, std::uint64_t seed)
{
    if (!usable(card) || !usable(target) || !rowsFor(card.width(), card.height()))
        return std::nullopt;
    Flight flight;
    flight.card = card;
    flight.target = target;
    flight.compact = card.width() < 220;
    flight.radius = float(std::min(card.width(), card.height()) * 0.25);
    if (!positiveFinite(flight.radius))
        return std::nullopt;
    SeededGenerator generator(seed ^ 0xA5A5u);
    const float x = generator.uniform(-0.5f, 0.5f);
    const float z = generator.uniform(-0.4f, 0.4f);
    flight.tumbleAxis = QVector3D(x, 1, z).normalized();
    flight.spin = target.center().x() >= card.center().x() ? 1.0f : -1.0f;
    return flight;
}

PaperPose pose(const Flight& flight, double p)
{
    PaperPose pose;
    const float a = clamp01(p / 0.4);
    pose.amount = a * a * (3 - 2 * a);

    // The paper leaves the card once it has begun to crumple.
    const double t = clamp01((p - 0.14) / 0.86);
    const double g = t * t * (2.2 - 1.2 * t);
    const QPointF start = flight.card.center();
    const QPointF end = flight.target.center();
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double lift = flight.compact ? 50 : 90;
    // The arc rises above the start by the lift, and by most of any rise to the Trash.
    const QPointF control(0.25 * dx, 0.9 * std::min(dy, 0.0) - lift);
    const QPointF at = start + 2 * g * (1 - g) * control + g * g * QPointF(dx, dy);
    pose.position = QVector3D(float(at.x()), float(-at.y()), 0);

    // The ball ends at nine tenths of the Trash's shorter side.
    const double e = t * t * (3 - 2 * t);
    const double side = std::min(flight.target.width(), flight.target.height());
    const double endScale = std::max(0.9 * side / (2.0 * flight.radius), 0.05);
    pose.scale = float(1 + (endScale - 1) * e);

    constexpr float degreesPerRadian = 180.0f / std::numbers::pi_v<float>;
    const QQuaternion twist = QQuaternion::fromAxisAndAngle(
        QVector3D(0, 0, 1), -0.35f * flight.spin * pose.amount * degreesPerRadian);
    const QQuaternion tumble = QQuaternion::fromAxisAndAngle(
        flight.tumbleAxis, 2.2f * std::numbers::pi_v<float> * flight.spin * float(e) * degreesPerRadian);
    pose.rotation = tumble * twist;

    pose.opacity = t < 0.88 ? 1.0f : float(std::max(0.0, 1 - (t - 0.88) / 0.12));
    return pose;
}

double returnProgress(double elapsed)
{
    const double f = clamp01(elapsed);
    return 1 - f * f * (3 - 2 * f);
}

} // namespace paper

PaperSheetGeometry::PaperSheetGeometry(QQuick3DObject* parent)
    : QQuick3DGeometry(parent)
{
    empty();
}

void PaperSheetGeometry::setSheetWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    rebuild();
}

void PaperSheetGeometry::setSheetHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    rebuild();
}

void PaperSheetGeometry::setSeed(const QString& seed)
{
    const std::uint64_t value = seed.toULongLong();
    if (m_seed == value)
        return;
    m_seed = value;
    rebuild();
}

namespace {

// One interleaved vertex: position, normal, texture coordinate. The normal is a placeholder: the
// shaders light each facet by its own slope.
constexpr int sheetVertexFloats = 3 + 3 + 2;

} // namespace

// The renderer reads a geometry whenever any 3D view of its window draws and divides by its
// stride: a sheet without a mesh (a card of no size) keeps its vertex layout, with no vertices.
void PaperSheetGeometry::empty()
{
    clear();
    setStride(sheetVertexFloats * sizeof(float));
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 6 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U16Type);
}

void PaperSheetGeometry::rebuild()
{
    empty();
    const std::optional<paper::SheetMesh> mesh = paper::sheetMesh(m_seed, m_width, m_height);
    m_built = bool(mesh);
    m_radius = mesh ? mesh->radius : 0;
    if (mesh) {
        constexpr int floats = sheetVertexFloats;
        QByteArray vertices(int(mesh->positions.size() * floats * sizeof(float)), Qt::Uninitialized);
        auto* out = reinterpret_cast<float*>(vertices.data());
        for (std::size_t index = 0; index < mesh->positions.size(); ++index) {
            const QVector3D& p = mesh->positions[index];
            const QVector2D& uv = mesh->texture[index];
            *out++ = p.x();
            *out++ = p.y();
            *out++ = p.z();
            *out++ = 0;
            *out++ = 0;
            *out++ = 1;
            *out++ = uv.x();
            *out++ = uv.y();
        }
        QByteArray indices;
        indices.append(reinterpret_cast<const char*>(mesh->front.data()), qsizetype(mesh->front.size() * 2));
        indices.append(reinterpret_cast<const char*>(mesh->back.data()), qsizetype(mesh->back.size() * 2));
        setVertexData(vertices);
        setIndexData(indices);
        // Bounds that hold the sheet however it is bent: the ball lies within the card's own
        // half-diagonal of its centre, plus the deepest fold, on every side.
        const float reach = float(std::hypot(m_width, m_height) / 2 + 0.32 * m_radius);
        const QVector3D low(-reach, -reach, -2 * reach);
        const QVector3D high(reach, reach, reach);
        setBounds(low, high);
        addSubset(0, int(mesh->front.size()), low, high, QStringLiteral("front"));
        addSubset(int(mesh->front.size()), int(mesh->back.size()), low, high, QStringLiteral("back"));
    }
    update();
    emit sheetChanged();
}
