#include "cards/ModelGeometry.h"
#include "TestSupport.h"

#include <QColor>
#include <QQuaternion>

#include <gtest/gtest.h>

// A model's geometry in each state it passes through, every one of them a geometry the renderer
// takes: a window's 3D views share one renderer, which reads every geometry of the window as soon
// as any of them draws, shown or not, and divides by the stride.
namespace {

const char* const geometryCubeObj = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                    "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n";

// Triangles of whole vertices, with 32-bit indices naming whole triangles.
void expectRenderable(const ModelGeometry& geometry, const char* state)
{
    ASSERT_GT(geometry.stride(), 0) << state;
    EXPECT_EQ(geometry.vertexData().size() % geometry.stride(), 0) << state;
    EXPECT_EQ(geometry.primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles) << state;
    EXPECT_EQ(geometry.indexData().size() % qsizetype(3 * sizeof(quint32)), 0) << state;
    bool indexed = false;
    for (int index = 0; index < geometry.attributeCount(); ++index) {
        const QQuick3DGeometry::Attribute attribute = geometry.attribute(index);
        if (attribute.semantic == QQuick3DGeometry::Attribute::IndexSemantic)
            indexed = attribute.componentType == QQuick3DGeometry::Attribute::U32Type;
        else
            EXPECT_LT(attribute.offset, geometry.stride()) << state;
    }
    EXPECT_TRUE(indexed) << state;
}

qsizetype triangleCount(const ModelGeometry& geometry)
{
    return geometry.indexData().size() / qsizetype(3 * sizeof(quint32));
}

} // namespace

TEST(ModelGeometry, EveryStateIsOneTheRendererTakes)
{
    TestEnvironment environment;
    const QString cube = writeFile(environment.root() + "/cube.obj", geometryCubeObj);
    const QString broken = writeFile(environment.root() + "/broken.obj", "v 1 2\nf 7 8 9\nnot a model\n");

    ModelGeometry geometry;
    expectRenderable(geometry, "made");
    EXPECT_TRUE(geometry.vertexData().isEmpty());

    // A file the helper finds no model in: empty while it reads, and for good once it gives up.
    geometry.setPath(broken);
    expectRenderable(geometry, "waiting for a model");
    ASSERT_TRUE(waitUntil([&] { return geometry.hasFailed(); }));
    expectRenderable(geometry, "without a model");
    EXPECT_TRUE(geometry.vertexData().isEmpty());
    EXPECT_FALSE(geometry.isLoaded());

    geometry.setPath(cube);
    EXPECT_FALSE(geometry.hasFailed());
    expectRenderable(geometry, "waiting for a model after a failed one");
    ASSERT_TRUE(waitUntil([&] { return geometry.isLoaded(); }));
    expectRenderable(geometry, "shown");
    EXPECT_EQ(triangleCount(geometry), 12);
    EXPECT_FALSE(geometry.hasFailed());

    geometry.setPath(QString());
    expectRenderable(geometry, "cleared");
    EXPECT_TRUE(geometry.vertexData().isEmpty());
    EXPECT_EQ(triangleCount(geometry), 0);
    EXPECT_FALSE(geometry.isLoaded());
    EXPECT_FALSE(geometry.hasFailed());
}

// A file's light as the stage sets it: a colour brighter than white becomes white-bounded colour
// times brightness, the light shines along its direction, fades come in the stage's units.
TEST(ModelGeometry, GivesTheStageTheFilesLights)
{
    previewProtocol::ModelLight light;
    light.kind = previewProtocol::ModelLight::Kind::spot;
    light.colour[0] = 4;
    light.colour[1] = 2;
    light.colour[2] = 0;
    light.direction[0] = 1;
    light.direction[2] = 0;
    light.linearFade = 0.5f;
    light.quadraticFade = 0.25f;
    light.outerCone = 0.5f;
    const QVariantMap staged = ModelGeometry::lightForStage(light);
    EXPECT_EQ(staged.value("kind").toString(), "spot");
    EXPECT_DOUBLE_EQ(staged.value("brightness").toDouble(), 4);
    EXPECT_EQ(staged.value("color").value<QColor>(), QColor::fromRgbF(1, 0.5, 0));
    const QVector3D shines = staged.value("rotation").value<QQuaternion>().rotatedVector(QVector3D(0, 0, -1));
    EXPECT_NEAR((shines - QVector3D(1, 0, 0)).length(), 0, 1e-5);
    EXPECT_DOUBLE_EQ(staged.value("linearFade").toDouble(), 50);
    EXPECT_DOUBLE_EQ(staged.value("quadraticFade").toDouble(), 2500);
    EXPECT_NEAR(staged.value("coneAngle").toDouble(), 28.6479, 1e-3);
}
