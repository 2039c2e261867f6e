#include "previews/ModelScene.h"
#include "previews/Renderers.h"

#include "PictureSampling.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace previews;

namespace {

// A house: a cube from (−1, 0, −1) to (1, 2, 1) with a pyramid roof up to y = 3.5, the walls of
// one material and the roof of another (when the materials can be read).
const char* const houseObj = R"(# house
mtllib house.mtl
v -1 0 -1
v 1 0 -1
v 1 0 1
v -1 0 1
v -1 2 -1
v 1 2 -1
v 1 2 1
v -1 2 1
v 0 3.5 0
usemtl walls
f 1 2 3 4
f 5 8 7 6
f 1 5 6 2
f 2 6 7 3
f 3 7 8 4
f 4 8 5 1
usemtl roof
f 5 9 6
f 6 9 7
f 7 9 8
f 8 9 5
)";

const char* const tetrahedronStl = R"(solid tetra
facet normal 0 0 -1
 outer loop
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
 endloop
endfacet
facet normal 0 -1 0
 outer loop
  vertex 0 0 0
  vertex 0 0 1
  vertex 1 0 0
 endloop
endfacet
facet normal -1 0 0
 outer loop
  vertex 0 0 0
  vertex 0 1 0
  vertex 0 0 1
 endloop
endfacet
facet normal 1 1 1
 outer loop
  vertex 1 0 0
  vertex 0 0 1
  vertex 0 1 0
 endloop
endfacet
endsolid tetra
)";

// A square of two triangles with red, green, blue and white corners.
const char* const squarePly = R"(ply
format ascii 1.0
element vertex 4
property float x
property float y
property float z
property uchar red
property uchar green
property uchar blue
element face 2
property list uchar int vertex_indices
end_header
0 0 0 255 0 0
2 0 0 0 255 0
2 2 0 0 0 255
0 2 0 255 255 255
3 0 1 2
3 0 2 3
)";

// Two triangles: the first is sound, the second has one vertex given as `far`.
QByteArray objWithVertex(const char* far)
{
    return QByteArray("v 0 0 0\nv 2 0 0\nv 0 2 0\nv ") + far + " 0 0\nf 1 2 3\nf 2 4 3\n";
}

// `count` triangles, all on the same three vertices.
QByteArray objWithTriangles(qint64 count)
{
    QByteArray text("v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    text.reserve(text.size() + count * 8);
    for (qint64 i = 0; i < count; ++i)
        text += "f 1 2 3\n";
    return text;
}

} // namespace

// Real small files of each text format come back as triangles; what is not a readable model, or
// is too large, comes back as nothing.
TEST(ModelScene, ReadsSmallFilesAndRefusesTheRest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString root = folder.path();
    const QByteArray garbage = QByteArray::fromHex("deadbeef00ff17e2") + QByteArray(500, '\x93');

    const struct
    {
        const char* name;
        QByteArray contents;
        qsizetype triangles; // −1: nothing comes back
    } cases[] = {
        {"house.obj", houseObj, 16},
        {"tetra.STL", tetrahedronStl, 4},
        {"square.ply", squarePly, 2},
        // A vertex of 1e39 (beyond a float) or not a number: its triangle is left out.
        {"far.obj", objWithVertex("1e39"), 1},
        {"nan.obj", objWithVertex("nan"), 1},
        {"allnan.obj", "v nan 0 0\nv 0 nan 0\nv 0 0 nan\nf 1 2 3\n", -1},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n", -1},
        {"empty.obj", "", -1},
        {"garbage.obj", garbage, -1},
        {"garbage.stl", garbage, -1},
        {"garbage.ply", garbage, -1},
        {"garbage.glb", garbage, -1},
        {"garbage.fbx", garbage, -1},
        {"garbage.dae", garbage, -1},
        // A format without a reader, though its contents would read as a model.
        {"house.usda", houseObj, -1},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(root + u'/' + QLatin1StringView(c.name), c.contents);
        const std::optional<ModelMesh> mesh = readModelFile(InputFile(path));
        if (c.triangles < 0) {
            EXPECT_FALSE(mesh) << c.name;
            continue;
        }
        ASSERT_TRUE(mesh) << c.name;
        EXPECT_EQ(mesh->triangleCount(), c.triangles) << c.name;
        EXPECT_EQ(mesh->normals.size(), mesh->positions.size()) << c.name;
        EXPECT_EQ(mesh->colours.size(), mesh->positions.size()) << c.name;
        for (std::uint32_t index : mesh->indices) {
            ASSERT_LT(qsizetype(index), mesh->vertexCount()) << c.name;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(std::isfinite(mesh->positions[3 * index + axis])) << c.name;
        }
        for (float value : mesh->normals)
            EXPECT_TRUE(std::isfinite(value)) << c.name;
    }

    // The PLY's own vertex colours are kept.
    const std::optional<ModelMesh> square = readModelFile(InputFile(root + "/square.ply"));
    ASSERT_TRUE(square);
    EXPECT_EQ(std::vector<float>(square->colours.begin(), square->colours.begin() + 3),
        std::vector<float>({1, 0, 0}));
}

namespace {

// A tetrahedron whose facets say "0 0 0" for their normals, as many exporters write them, but
// one which gives its own, upside down.
const char* const zeroNormalsStl = R"(solid zero
facet normal 0 0 0
 outer loop
  vertex 0 0 0
  vertex 0 1 0
  vertex 1 0 0
 endloop
endfacet
facet normal 0 0 0
 outer loop
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 0 1
 endloop
endfacet
facet normal 0 0 0
 outer loop
  vertex 0 0 0
  vertex 0 0 1
  vertex 0 1 0
 endloop
endfacet
facet normal -1 -1 -1
 outer loop
  vertex 1 0 0
  vertex 0 1 0
  vertex 0 0 1
 endloop
endfacet
endsolid zero
)";

QVector3D at(const std::vector<float>& values, std::uint32_t index)
{
    return {values[3 * index], values[3 * index + 1], values[3 * index + 2]};
}

} // namespace

// A vertex whose file gives it no usable normal (none, zero or not a number) gets that of the
// triangles around it; a normal the file gives is kept as it is.
TEST(ModelScene, MakesTheNormalsAFileLeavesOut)
{
    const struct
    {
        const char* extension;
        QByteArray contents;
    } cases[] = {
        {"stl", zeroNormalsStl},
        {"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n"},
        {"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn nan 0 0\nf 1//1 2//1 3//1\n"},
        // Wound inward, without normals: those made follow the winding; the stage lights both faces.
        {"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"},
    };
    for (const auto& model : cases) {
        const std::optional<ModelMesh> mesh = readModel(model.contents, model.extension);
        ASSERT_TRUE(mesh) << model.contents.constData();
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            const QVector3D face
                = QVector3D::normal(at(mesh->positions, a), at(mesh->positions, b), at(mesh->positions, c));
            for (const std::uint32_t corner : {a, b, c}) {
                const QVector3D normal = at(mesh->normals, corner);
                EXPECT_NEAR(normal.length(), 1, 1e-5) << model.contents.constData() << " vertex " << corner;
                // The file's own normal on the last facet of the STL points into the solid.
                const bool given = QByteArray(model.extension) == "stl" && i == 9;
                EXPECT_NEAR(QVector3D::dotProduct(normal, face), given ? -1 : 1, 1e-5)
                    << model.contents.constData() << " vertex " << corner;
            }
        }
    }
}

// One more triangle than the limit gives nothing, counted before anything is done with them;
// the limit itself is read.
TEST(ModelScene, RefusesTooManyTriangles)
{
    const double before = threadCpuMilliseconds();
    EXPECT_FALSE(readModel(objWithTriangles(mostModelTriangles + 1), "obj"));
    const std::optional<ModelMesh> largest = readModel(objWithTriangles(mostModelTriangles), "obj");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->triangleCount(), mostModelTriangles);
    EXPECT_LT(threadCpuMilliseconds() - before, waitBudget(20'000));
}

// Only the one regular file is read: a fifo never holds the reader up, and a material file beside
// the model (which would paint it red) is not opened.
TEST(ModelScene, OpensOnlyTheRegularFileItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("waiting.obj");
    makeFifo(fifo);
    EXPECT_FALSE(readModelFile(InputFile(fifo))); // opened for reading, it would wait here for good

    writeFile(folder.filePath("house.mtl"), "newmtl walls\nKd 1 0 0\nnewmtl roof\nKd 1 0 0\n");
    const std::optional<ModelMesh> house
        = readModelFile(InputFile(writeFile(folder.filePath("house.obj"), houseObj)));
    ASSERT_TRUE(house);
    for (size_t i = 0; i < house->colours.size(); i += 3) {
        EXPECT_FALSE(house->colours[i] == 1 && house->colours[i + 1] == 0 && house->colours[i + 2] == 0)
            << "vertex " << i / 3 << " is red";
    }
}

TEST(ModelScene, BoundsIgnoreVerticesThatAreNotFinite)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        std::vector<float> positions;
        QVector3D centre;
        double radius;
    } cases[] = {
        {{}, {0, 0, 0}, 0},
        {{5, 6, 7}, {5, 6, 7}, 0},
        // A box from (−1, −1, −1) to (3, 3, 3): centred at (1, 1, 1), its corners √12 away.
        {{-1, -1, -1, 3, 3, 3, 0, 2, 1}, {1, 1, 1}, std::sqrt(12.0)},
        {{-1, -1, -1, 3, 3, 3, nan, 0, 0, 0, infinity, 0, 0, 0, -infinity}, {1, 1, 1}, std::sqrt(12.0)},
        {{nan, nan, nan}, {0, 0, 0}, 0},
        // The largest floats: their sum would overflow, their sphere does not.
        {{-3e38f, 0, 0, 3e38f, 0, 0}, {0, 0, 0}, 3e38},
    };
    for (const auto& c : cases) {
        const ModelBounds bounds = modelBounds(c.positions);
        EXPECT_EQ(bounds.centre, c.centre) << c.positions.size();
        EXPECT_NEAR(bounds.radius, c.radius, c.radius * 1e-6) << c.positions.size();
    }
}

TEST(ModelScene, ScaleIsOneUnlessTheRadiusIsFiniteAndPositive)
{
    const struct
    {
        double radius;
        float scale;
    } cases[] = {
        {2, 0.5f},
        {0.25, 4},
        {0, 1},
        {-3, 1},
        {std::numeric_limits<double>::infinity(), 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        // So small that its inverse is no float.
        {1e-300, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stagingScale(c.radius), c.scale) << c.radius;
}

// The still picture: the house stands upright in the middle on the dark ground, its roof above
// its walls, lit from the camera.
TEST(ModelScene, DrawsTheStagedModel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = writeFile(folder.filePath("house.obj"), houseObj);
    const std::optional<QImage> picture = renderPreview(InputFile(path), 220, 2);
    ASSERT_TRUE(picture);
    picture->save(artefactFolder() + "/model-house.png");
    EXPECT_EQ(picture->size(), QSize(440, 374));
    EXPECT_EQ(picture->devicePixelRatio(), 2);

    const QColor ground = QColor::fromRgbF(groundRed, groundGreen, groundBlue);
    EXPECT_TRUE(nearColour(pictureColour(*picture, 3, 3), ground));
    EXPECT_TRUE(nearColour(pictureColour(*picture, 216, 183), ground));
    // The model fills the middle: its walls low, its roof's peak high, ground on both sides.
    EXPECT_FALSE(nearColour(pictureColour(*picture, 110, 70), ground, 10));
    EXPECT_FALSE(nearColour(pictureColour(*picture, 110, 125), ground, 10));
    EXPECT_TRUE(nearColour(pictureColour(*picture, 20, 90), ground));
    EXPECT_TRUE(nearColour(pictureColour(*picture, 200, 90), ground));

    // A model whose every triangle is left out gives no picture; so does a tiny size.
    EXPECT_FALSE(renderPreview(
        InputFile(writeFile(folder.filePath("nan.obj"), "v nan 0 0\nv 0 1 0\nv 1 0 0\nf 1 2 3\n")), 220, 2));
    EXPECT_FALSE(renderPreview(InputFile(path), 0.2, 1));
}

namespace {

// A square facing the camera with a red lamp three units in front of it, beside the model or
// inside it.
QByteArray squareWithLamp(bool lampInsideModel)
{
    const QByteArray lamp = "<node id=\"lamp\" name=\"lamp\"><translate>0 0 3</translate>"
                            "<instance_light url=\"#red\"/></node>";
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_lights>
    <light id="red" name="red"><technique_common><point><color>1 0 0</color>
      <constant_attenuation>1</constant_attenuation><linear_attenuation>0</linear_attenuation>
      <quadratic_attenuation>0</quadratic_attenuation></point></technique_common></light>
  </library_lights>
  <library_geometries>
    <geometry id="square"><mesh>
      <source id="square-positions">
        <float_array id="square-array" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
        <technique_common><accessor source="#square-array" count="4" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="square-vertices"><input semantic="POSITION" source="#square-positions"/></vertices>
      <triangles count="2"><input semantic="VERTEX" source="#square-vertices" offset="0"/><p>0 1 2 0 2 3</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="model" name="model"><instance_geometry url="#square"/>)")
        + (lampInsideModel ? lamp : QByteArray()) + "</node>\n" + (lampInsideModel ? QByteArray() : lamp) + R"(
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

} // namespace

// A file's own light stays where the file puts it beside the model, or moves with the model when
// it is inside it, and lights the still picture as it lights the turning stage.
TEST(ModelScene, KeepsTheFilesLights)
{
    using previewProtocol::ModelLight;
    const std::optional<ModelMesh> beside = readModel(squareWithLamp(false), "dae");
    ASSERT_TRUE(beside);
    ASSERT_EQ(beside->lights.size(), 1);
    const ModelLight lamp = beside->lights.first();
    EXPECT_EQ(lamp.kind, ModelLight::Kind::point);
    EXPECT_FALSE(lamp.withModel);
    EXPECT_EQ(QVector3D(lamp.colour[0], lamp.colour[1], lamp.colour[2]), QVector3D(1, 0, 0));
    EXPECT_EQ(QVector3D(lamp.position[0], lamp.position[1], lamp.position[2]), QVector3D(0, 0, 3));
    // Beside the model it is not scaled with it; inside it, it is.
    const ModelLight staged = stagedBuffers(*beside).lights.first();
    EXPECT_EQ(QVector3D(staged.position[0], staged.position[1], staged.position[2]), QVector3D(0, 0, 3));
    const std::optional<ModelMesh> inside = readModel(squareWithLamp(true), "dae");
    ASSERT_TRUE(inside);
    ASSERT_EQ(inside->lights.size(), 1);
    EXPECT_TRUE(inside->lights.first().withModel);
    const ModelLight scaled = stagedBuffers(*inside).lights.first();
    EXPECT_NEAR(scaled.position[2], 3 / std::sqrt(2.0), 1e-4);

    // The still picture: the red lamp reddens the square the camera lights grey.
    ModelMesh unlit = *beside;
    unlit.lights.clear();
    const std::optional<QImage> lit = renderModelSnapshot(*beside, QSize(220, 187), 1);
    const std::optional<QImage> plain = renderModelSnapshot(unlit, QSize(220, 187), 1);
    ASSERT_TRUE(lit && plain);
    lit->save(artefactFolder() + "/model-lamp.png");
    const QColor litMiddle = lit->pixelColor(110, 93);
    const QColor plainMiddle = plain->pixelColor(110, 93);
    EXPECT_GT(litMiddle.red(), plainMiddle.red() + 40) << litMiddle.name().toStdString();
    EXPECT_NEAR(litMiddle.green(), plainMiddle.green(), 3) << litMiddle.name().toStdString();
}
