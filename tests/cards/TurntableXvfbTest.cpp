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
