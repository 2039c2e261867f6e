#include "cards/ModelGeometry.h"

#include <QPointer>
#include <QVector3D>

ModelGeometry::ModelGeometry(QQuick3DObject* parent)
    : QQuick3DGeometry(parent)
{
    empty();
}

ModelGeometry::~ModelGeometry()
{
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
    m_abandoned = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++m_generation;
    empty();
    update();
    setLoaded(false);
    setFailed(false);
    if (!m_path.isEmpty())
        load(generation);
}

QCoro::Task<> ModelGeometry::load(quint64 generation)
{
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
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::ColorSemantic, 6 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
}

void ModelGeometry::show(const previewProtocol::ModelBuffers& model)
{
    empty();
    setVertexData(model.vertices);
    setIndexData(model.indices);
    setBounds(QVector3D(-1, -1, -1), QVector3D(1, 1, 1));
    update();
    setLoaded(true);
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
