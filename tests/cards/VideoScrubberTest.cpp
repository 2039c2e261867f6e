/*
 * Drives the pointer across a video's picture, in a front card's face and in a grid cell, and
 * checks by colour which frame is drawn. A fake extraction replaces the shared one and gives
 * twelve plain frames, so a pixel grabbed from the window tells which frame is showing. The scene
 * holds a video and a text file, and just the video's two faces get a frame view. Each view goes
 * through the same cycle: hidden, shown under the pointer at three positions, hidden again once
 * the pointer leaves.
 */
#include "CardScene.h"
#include "cards/CardFaces.h"
#include "cards/VideoFrameStore.h"

namespace {

// Frame i of the fake video is one colour of its own, wider than the card's picture is.
QColor colourOf(int frame)
{
    // Frames lie 30 degrees of hue apart, so 0 to 11 cover 0 to 330 without repeating; frame 6 is
    // cyan (0, 230, 230).
    return QColor::fromHsv(frame * 30, 255, 230);
}

QCoro::Task<QList<QImage>> twelveFrames(QString)
{
    QList<QImage> frames;
    for (int i = 0; i < 12; ++i) {
        QImage frame(320, 180, QImage::Format_RGB32);
        frame.fill(colourOf(i));
        frames.append(frame);
    }
    co_return frames;
}

// Neighbouring frames differ by about 115 in one channel, so a tolerance of 6 absorbs rounding
// without taking one frame for the next.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
        && std::abs(a.blue() - b.blue()) <= 6;
}

} // namespace

using VideoScrubber = CardScene;

TEST_F(VideoScrubber, ShowsTheFrameUnderThePointerWithItsBar)
{
    // Set before the scene exists, so that whatever the cards request is answered by the fake
    // frames and the file's bytes need not be a video.
    VideoFrameStore::setSharedExtraction(twelveFrames);
    const QString video = writeFile(downloads + "/Launch film.mp4", "not really a video");
    const QString document = writeFile(downloads + "/Notes.txt", "notes");
    QObject* view = show("Row {\n"
                         "    id: view\n"
                         "    property var cards: []\n"
                         "    anchors.centerIn: parent; spacing: 24\n"
                         "    Repeater {\n"
                         "        model: view.cards\n"
                         "        FileCardFace {\n"
                         "            required property var modelData\n"
                         "            width: 300; height: 380; card: modelData; showsDetails: true\n"
                         "        }\n"
                         "    }\n"
                         "    Repeater {\n"
                         "        model: view.cards\n"
                         "        GridCell {\n"
                         "            required property var modelData\n"
                         "            width: 200; card: modelData\n"
                         "        }\n"
                         "    }\n"
                         "}\n",
        QSize(1200, 480));
    ASSERT_NE(view, nullptr);
    view->setProperty("cards",
        QVariantList {QVariant::fromValue(CardFace::of(item(video))),
            QVariant::fromValue(CardFace::of(item(document)))});
    ASSERT_TRUE(picturesLoaded());

    // The front card's face and the video's cell in the grid; the text file has no live face.
    QList<QQuickItem*> frameViews;
    for (QQuickItem* found : allItems()) {
        if (found->inherits("VideoFrameView"))
            frameViews.append(found);
    }
    ASSERT_EQ(frameViews.size(), 2);
    for (QQuickItem* frames : frameViews) {
        EXPECT_FALSE(frames->isVisible()); // nothing drawn, nothing asked, until the pointer comes
        EXPECT_FALSE(frames->property("hasFrames").toBool());
    }

    for (qsizetype view = 0; view < frameViews.size(); ++view) {
        QQuickItem* frames = frameViews[view];
        const QRectF area = frames->mapRectToScene(QRectF(0, 0, frames->width(), frames->height()));
        const QPointF middle = area.center();
        // The position as a share of the width, times 12 and rounded down, gives the frame: half
        // the width is 6, and 2 points short of the right edge is still 11.
        const struct
        {
            double x; // across the picture
            int frame;
        } cases[] = {{0.5, 0}, {area.width() / 2, 6}, {area.width() - 2, 11}};
        for (const auto& c : cases) {
            QTest::mouseMove(window.get(), QPointF(area.left() + c.x, middle.y()).toPoint());
            ASSERT_TRUE(waitUntil([&] { return frames->isVisible(); }));
            QImage screen;
            const auto middleColour = [&] {
                screen = window->grabWindow();
                return screen.pixelColor((middle * screen.devicePixelRatio()).toPoint());
            };
            EXPECT_TRUE(waitUntil([&] { return near(middleColour(), colourOf(c.frame)); }))
                << "at " << c.x << ": " << middleColour().name().toStdString();
            // The bar is looked for in the grab that last went through middleColour; positions in
            // points are multiplied by the ratio to reach its pixels.
            const qreal ratio = screen.devicePixelRatio();
            // The bar: white, 6 points in from the bottom-left corner, 3 high.
            int whitest = 0;
            for (double y = area.bottom() - 10; y < area.bottom() - 5; y += 0.5)
                whitest = std::max(
                    whitest, screen.pixelColor((QPointF(area.left() + 8, y) * ratio).toPoint()).lightness());
            // A frame's own colour has a lightness of about 115, so only something near white
            // passes.
            EXPECT_GE(whitest, 250);
            if (c.frame == 6)
                save(view == 0 ? "video-scrubber" : "video-scrubber-grid");
        }

        // The pointer leaves: the card's own picture shows again.
        QTest::mouseMove(window.get(), QPoint(2, 2));
        ASSERT_TRUE(waitUntil([&] { return !frames->isVisible(); }));
    }
}
