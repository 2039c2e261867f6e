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
