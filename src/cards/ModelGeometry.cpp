/*
 * Loads a model's mesh through the preview helper and hands it to Quick 3D. setPath gives up the
 * previous request, clears the geometry and its state, and starts load, which ends in either show
 * or the failed state. The abandoned flag tells the helper pool that a request is no longer
 * wanted, while m_generation keeps an answer that still arrives from being shown.
 */
#include "cards/ModelGeometry.h"

#include <QColor>
#include <QPointer>
#include <QQuaternion>
#include <QVector3D>

#include <algorithm>
#include <cmath>

ModelGeometry::ModelGeometry(QQuick3DObject* parent)
    : QQuick3DGeometry(parent)
{
    empty();
}

ModelGeometry::~ModelGeometry()
{
    // The request shares ownership of the flag, so it can still read it after the geometry is
    // gone.
    if (m_abandoned)
        m_abandoned->store(true);
}

void ModelGeometry::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
    if (m_abandoned)
        m_abandoned->store(true);
    // A new flag, not the old one reset: the earlier request still holds that one and must go on
    // seeing it as true.
    m_abandoned = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++m_generation;
    empty();
    update();
    setLights({});
    // Both states are cleared before the load starts, and for an empty path they stay so: neither
    // loaded nor failed.
    setLoaded(false);
    setFailed(false);
    if (!m_path.isEmpty())
        load(generation);
}

QCoro::Task<> ModelGeometry::load(quint64 generation)
{
    // The geometry may be deleted during the wait, so the pointer is tested before any member is
    // read.
    const QPointer self(this);
    const std::optional<previewProtocol::ModelBuffers> model
        = co_await PreviewProcess::shared().modelMesh(m_path, m_abandoned);
    // A model read for an earlier file never lands on this one.
    if (!self || generation != m_generation)
        co_return;
    if (!model) {
        setFailed(true);
        co_return;
    }
    show(*model);
}

// A window's 3D views share one renderer, which takes in every geometry of the window whenever any
// of them draws (a card's paper thrown to the Trash), shown or not, and divides by the stride: a
// geometry without its model still needs its vertex layout, with no vertices.
void ModelGeometry::empty()
{
    clear();
    setStride(previewProtocol::modelVertexFloats * int(sizeof(float)));
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    // Offsets are in bytes within one interleaved vertex: the position's three floats come first,
    // the normal starts at byte 12 and the colour at byte 24.
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::ColorSemantic, 6 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
}

void ModelGeometry::show(const previewProtocol::ModelBuffers& model)
{
    // Clears the old attributes and lays out the vertex again before the new buffers go in.
    empty();
    setVertexData(model.vertices);
    setIndexData(model.indices);
    // The model already fits the unit sphere, so this fixed box holds it without a pass over the
    // vertices.
    setBounds(QVector3D(-1, -1, -1), QVector3D(1, 1, 1));
    update();
    QVariantList lights;
    for (const previewProtocol::ModelLight& light : model.lights)
        lights.append(lightForStage(light));
    // Set before loaded, so whoever reacts to loadedChanged finds the lights and the mesh in
    // place.
    setLights(lights);
    setLoaded(true);
}

QVariantMap ModelGeometry::lightForStage(const previewProtocol::ModelLight& light)
{
    using Kind = previewProtocol::ModelLight::Kind;
    const QString kind = light.kind == Kind::point ? QStringLiteral("point")
        : light.kind == Kind::spot                   ? QStringLiteral("spot")
        : light.kind == Kind::ambient                ? QStringLiteral("ambient")
                                                     : QStringLiteral("directional");
    // A light may be brighter than white, which a colour can't express, so the excess moves into
    // the brightness: (4, 2, 1) becomes the colour (1, 0.5, 0.25) at brightness 4. A light within
    // white keeps its colour at brightness 1.
    const float brightest = std::max({light.colour[0], light.colour[1], light.colour[2]});
    const float within = brightest > 1 ? brightest : 1;
    const QColor colour = QColor::fromRgbF(light.colour[0] / within, light.colour[1] / within, light.colour[2] / within);
    const QVector3D direction(light.direction[0], light.direction[1], light.direction[2]);
    constexpr double degrees = 180 / 3.14159265358979;
    // The stage measures fades per hundred units, and squared ones per ten thousand.
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("withModel"), light.withModel},
        {QStringLiteral("color"), colour}, {QStringLiteral("brightness"), double(within)},
        {QStringLiteral("position"), QVector3D(light.position[0], light.position[1], light.position[2])},
        {QStringLiteral("rotation"), QQuaternion::rotationTo(QVector3D(0, 0, -1), direction.normalized())},
        {QStringLiteral("constantFade"), double(light.constantFade)},
        {QStringLiteral("linearFade"), double(light.linearFade) * 100},
        {QStringLiteral("quadraticFade"), double(light.quadraticFade) * 10000},
        {QStringLiteral("coneAngle"), light.outerCone * degrees},
        {QStringLiteral("innerConeAngle"), light.innerCone * degrees}};
}

void ModelGeometry::setLights(const QVariantList& lights)
{
    if (m_lights == lights)
        return;
    m_lights = lights;
    emit lightsChanged();
}

void ModelGeometry::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void ModelGeometry::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit failedChanged();
}
