#include "cards/ModelGeometry.h"
#include "TestSupport.h"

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
