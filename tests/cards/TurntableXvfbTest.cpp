#include "cards/CardScene.h"
#include "cards/ModelGeometry.h"

#include <QPointer>

// A 3D model's live face on a real window that draws 3D: the model comes from the preview
// helper, turns while its window is seen and in use, and a model read for an earlier file never
// lands on the face.
namespace {

const char* const pyramidObj = "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 1.5 0\n"
                               "f 1 2 3 4\nf 1 5 2\nf 2 5 3\nf 3 5 4\nf 4 5 1\n";
const char* const triangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A cube about the origin as a file writes it: in STL with "0 0 0" for every facet normal, or in
// OBJ wound inward, without normals or with normals that point out against the winding.
QByteArray cube(const char* format)
{
    const char* const corners[]
        = {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"};
    // Each side's corners counter-clockwise seen from outside, and its outward normal.
    const struct
    {
        int corners[4];
        const char* normal;
    } sides[] = {{{4, 5, 6, 7}, "0 0 1"}, {{1, 0, 3, 2}, "0 0 -1"}, {{5, 1, 2, 6}, "1 0 0"},
        {{0, 4, 7, 3}, "-1 0 0"}, {{7, 6, 2, 3}, "0 1 0"}, {{0, 1, 5, 4}, "0 -1 0"}};
    QByteArray text;
    if (QByteArray(format) == "stl") {
        text = "solid cube\n";
        for (const auto& side : sides) {
            for (const int third : {2, 3}) {
                text += "facet normal 0 0 0\nouter loop\n";
                for (const int corner : {side.corners[0], side.corners[third - 1], side.corners[third]})
                    text += QByteArray("vertex ") + corners[corner] + "\n";
                text += "endloop\nendfacet\n";
            }
        }
        return text + "endsolid cube\n";
    }
    const bool normals = QByteArray(format) == "obj-normals";
    for (const char* corner : corners)
        text += QByteArray("v ") + corner + "\n";
    for (const auto& side : sides)
        text += QByteArray("vn ") + side.normal + "\n";
    for (int s = 0; s < 6; ++s) {
        text += "f";
        for (int i = 3; i >= 0; --i) // inward
            text += " " + QByteArray::number(sides[s].corners[i] + 1)
                + (normals ? "//" + QByteArray::number(s + 1) : "");
        text += "\n";
    }
    return text;
}

class Turntable : public CardScene
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
        CardScene::SetUp();
    }
};

// Buffers as the helper sends them: a whole model, or nothing.
qsizetype triangles(const ModelGeometry& geometry)
{
    return geometry.indexData().size() / qsizetype(3 * sizeof(quint32));
}

} // namespace

TEST_F(Turntable, TurnsWhileItsWindowIsSeenAndInUse)
{
    const QString path = writeFile(downloads + "/pyramid.obj", pyramidObj);
    QObject* turntable = show(
        "Turntable { id: view; width: 380; height: 323; path: \"" + path.toUtf8() + "\" }\n", QSize(400, 340));
    ASSERT_NE(turntable, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), waitBudget(eventWait)));
    ASSERT_TRUE(waitUntil([&] { return turntable->property("loaded").toBool(); }));
    // It turns with no pointer over it.
    EXPECT_TRUE(turntable->property("turning").toBool());

    // The stage fades in, with the model in the middle of it.
    QImage screen;
    const auto contrast = [&] {
        screen = window->grabWindow();
        const QColor ground = screen.pixelColor(int(screen.width() * 0.05), int(screen.height() * 0.05));
        return std::abs(
            screen.pixelColor(screen.width() / 2, screen.height() / 2).lightness() - ground.lightness());
    };
    EXPECT_TRUE(waitUntil([&] { return contrast() > 20; })) << contrast();
    screen.save(artefactFolder() + "/model-turntable.png");

    // Another window in use, this one minimised or hidden: nothing turns, so no frame is drawn.
    QWindow elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !window->isActive(); }));
    EXPECT_FALSE(turntable->property("turning").toBool());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), waitBudget(eventWait)));
    EXPECT_TRUE(turntable->property("turning").toBool());

    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window->visibility() == QWindow::Minimized; }));
    EXPECT_FALSE(turntable->property("turning").toBool());
    window->showNormal();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), waitBudget(eventWait)));
    EXPECT_TRUE(turntable->property("turning").toBool());

    window->hide();
    EXPECT_FALSE(turntable->property("turning").toBool());
}

// A model file's own red lamp, beside the model, lights the turning model as it lights the still
// picture.
TEST_F(Turntable, TheFilesOwnLightsLightTheModel)
{
    const QString path = writeFile(downloads + "/lit.dae", R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_lights><light id="lamp"><technique_common><point><color>1 0 0</color></point></technique_common></light></library_lights>
<library_geometries><geometry id="wall"><mesh>
<source id="corners"><float_array id="xyz" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
<technique_common><accessor source="#xyz" count="4" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="wall-vertices"><input semantic="POSITION" source="#corners"/></vertices>
<triangles count="2"><input semantic="VERTEX" source="#wall-vertices" offset="0"/><p>0 1 2 0 2 3</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="scene">
<node id="wall" name="wall"><instance_geometry url="#wall"/></node>
<node id="bulb" name="bulb"><translate>0 0 2</translate><instance_light url="#lamp"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)");
    QObject* turntable = show(
        "Turntable { id: view; width: 380; height: 323; path: \"" + path.toUtf8() + "\" }\n", QSize(400, 340));
    ASSERT_NE(turntable, nullptr);
    ASSERT_TRUE(waitUntil([&] { return turntable->property("loaded").toBool(); }));
    QImage screen;
    const auto middle = [&] {
        screen = window->grabWindow();
        return screen.pixelColor(screen.width() / 2, screen.height() / 2);
    };
    EXPECT_TRUE(waitUntil([&] { return middle().red() > middle().green() + 40; })) << middle().name().toStdString();
    screen.save(artefactFolder() + "/model-turntable-lamp.png");
}

// However a file gives its normals and winds its triangles, the sides of the model turned to the
// camera are lit, not drawn dark.
TEST_F(Turntable, LightsTheSidesTurnedToTheCamera)
{
    for (const char* format : {"stl", "obj", "obj-normals"}) {
        const QString path
            = writeFile(downloads + "/cube-" + format + "." + QByteArray(format).left(3), cube(format));
        QObject* turntable
            = show("Turntable { id: view; width: 380; height: 323; path: \"" + path.toUtf8() + "\" }\n",
                QSize(400, 340));
        ASSERT_NE(turntable, nullptr);
        ASSERT_TRUE(waitUntil([&] { return turntable->property("loaded").toBool(); })) << format;
        turntable->setProperty("spins", false);
        // Once the stage has faded in, its ground dark, the model in the middle is not.
        QImage screen;
        const auto shown = [&] {
            screen = window->grabWindow();
            return screen.pixelColor(int(screen.width() * 0.05), int(screen.height() * 0.05)).lightness()
                < 45;
        };
        ASSERT_TRUE(waitUntil(shown)) << format;
        const int middle = screen.pixelColor(screen.width() / 2, screen.height() / 2).lightness();
        EXPECT_GT(middle, 100) << format;
        screen.save(artefactFolder() + "/model-turntable-" + format + ".png");
        window.reset();
    }
}

TEST_F(Turntable, ALateModelNeverLandsOnAnotherFile)
{
    const QString pyramid = writeFile(downloads + "/pyramid.obj", pyramidObj);
    const QString triangle = writeFile(downloads + "/triangle.obj", triangleObj);
    ModelGeometry geometry;
    geometry.setPath(pyramid);
    geometry.setPath(triangle);
    ASSERT_TRUE(waitUntil([&] { return geometry.isLoaded(); }));
    QTest::qWait(300); // the pyramid's answer, had it been kept
    EXPECT_EQ(triangles(geometry), 1);

    geometry.setPath(pyramid);
    geometry.setPath(QString());
    QTest::qWait(1000);
    EXPECT_FALSE(geometry.isLoaded());
    EXPECT_EQ(triangles(geometry), 0);
}
