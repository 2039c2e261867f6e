#include "shell/tray/TrayArt.h"
#include "TestSupport.h"
#include "shell/tray/ArrivalAnimation.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using trayArt::Offsets;

namespace {

int alphaAt(const QImage& image, QPointF point)
{
    return qAlpha(image.pixel(int(point.x()), int(point.y())));
}

// Whether any pixel within `reach` of the point is painted.
bool paintedNear(const QImage& image, QPointF point, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint at = point.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(at) && qAlpha(image.pixel(at)) > 0)
                return true;
        }
    }
    return false;
}

// Saved for a person to look at: enlarged, on a light panel.
void saveOnWhite(const QImage& image, const QString& name)
{
    QImage shown(image.size() * 8, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(shown.rect(), image);
    painter.end();
    shown.save(artefactFolder() + "/" + name + ".png");
}

// Whether a pixel within one of the point is painted mostly opaque in `colour`.
bool strokedNear(const QImage& image, QPointF point, QColor colour)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint at = point.toPoint() + QPoint(dx, dy);
            if (!image.rect().contains(at))
                continue;
            const QColor pixel = QColor::fromRgba(image.pixel(at));
            if (pixel.alpha() > 128 && std::abs(pixel.red() - colour.red()) < 8
                && std::abs(pixel.green() - colour.green()) < 8 && std::abs(pixel.blue() - colour.blue()) < 8)
                return true;
        }
    }
    return false;
}

qreal distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const qreal length = QPointF::dotProduct(ab, ab);
    const qreal t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

TEST(TrayArt, FramesFollowTheTables)
{
    const QList<Offsets> drop
        = {{-12, -12}, {-9, -12}, {-6, -9}, {-3, -6}, {-0.5, -3}, {0.7, -0.5}, {0.2, 0.7}, {0, 0.2}};
    EXPECT_EQ(trayArt::dropFrames(), drop);
    ASSERT_EQ(trayArt::jiggleFrames().size(), 6);
    for (const Offsets& frame : trayArt::jiggleFrames())
        EXPECT_NEAR(frame.b, 0.7 * frame.a, 1e-9);
    EXPECT_EQ(trayArt::jiggleFrames().last(), (Offsets {0, 0}));

    // The back rim closes the box only while the left folder is more than 6 above its place.
    for (qsizetype k = 0; k < drop.size(); ++k)
        EXPECT_EQ(trayArt::polylines(drop[k]).size(), k < 2 ? 6 : 5) << k;
    EXPECT_EQ(trayArt::polylines({-6.01, 0}).size(), 6);
}

// Every frame drawn at two panel sizes: each stroke's points are painted where they fall inside
// the square, and pixels well away from every stroke stay clear.
TEST(TrayArt, EveryFrameIsDrawnFromItsPoints)
{
    QList<Offsets> frames = trayArt::dropFrames();
    frames.append(trayArt::jiggleFrames());
    for (const int side : {22, 48}) {
        const qreal scale = side / trayArt::unitsPerSide;
        for (const Offsets& frame : frames) {
            const QImage image = trayArt::draw(side, frame, Qt::black, 0);
            ASSERT_EQ(image.size(), QSize(side, side));
            const QList<QPolygonF> lines = trayArt::polylines(frame);
            int painted = 0;
            for (const QPolygonF& line : lines) {
                for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                    const QPointF middle = (line[i] + line[i + 1]) / 2 * scale;
                    if (!QRectF(1, 1, side - 2, side - 2).contains(middle))
                        continue;
                    EXPECT_TRUE(paintedNear(image, middle, 1))
                        << side << " px, frame " << frame.a << "/" << frame.b;
                    ++painted;
                }
            }
            EXPECT_GT(painted, 5);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const QPointF unit = QPointF(x + 0.5, y + 0.5) / scale;
                    qreal nearest = 1e9;
                    for (const QPolygonF& line : lines) {
                        for (qsizetype i = 0; i + 1 < line.size(); ++i)
                            nearest = std::min(nearest, distanceToSegment(unit, line[i], line[i + 1]));
                    }
                    if (nearest > trayArt::lineWidth / 2 + 1.5 / scale) {
                        ASSERT_EQ(alphaAt(image, {x + 0.5, y + 0.5}), 0)
                            << side << " px at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(TrayArt, TheCountIsDrawnAndSaid)
{
    const struct
    {
        int count;
        const char* said;
        const char* badge;
    } cases[] = {
        {0, "Nothing new to sort", ""},
        {1, "1 new files to sort", "1"},
        {12, "12 new files to sort", "12"},
        {250, "250 new files to sort", "99+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trayArt::countText(c.count), c.said);
        if (c.count > 0) {
            EXPECT_EQ(trayArt::badgeText(c.count), c.badge);
        }
    }
    // The stroke takes the colour it is given.
    const QImage light = trayArt::draw(32, trayArt::fullPicture(), Qt::white, 0);
    const QPoint onStroke = (QPointF(2.5, 11.6) * 32 / trayArt::unitsPerSide).toPoint();
    EXPECT_GT(qAlpha(light.pixel(onStroke)), 0);
    EXPECT_EQ(qRed(light.pixel(onStroke)), qAlpha(light.pixel(onStroke)));
    // The icon draws at whatever size it is asked for.
    const QIcon icon = trayArt::icon(trayArt::fullPicture(), Qt::black, 3);
    for (const int side : {16, 22, 30, 64})
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side));
}

// While files wait, the count stands in digits to the right of the picture at panel sizes: every
// stroke of the picture, the right folder's too, is drawn in the stroke colour, whole, and the
// digits are tall enough to read and paint nothing over the picture.
TEST(TrayArt, TheCountStandsBesideThePicture)
{
    const QColor stroke(Qt::black);
    for (const int side : {16, 22}) {
        for (const int count : {3, 12, 250}) {
            const trayArt::Placement at = trayArt::place(side, count);
            const QImage image = trayArt::draw(side, trayArt::fullPicture(), stroke, count);
            saveOnWhite(image, QStringLiteral("tray-count-%1px-%2").arg(side).arg(count));
            const auto where = [&] { return testing::Message() << side << " px, count " << count; };
            EXPECT_TRUE(QRectF(image.rect()).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(at.picture))
                << where();
            EXPECT_GE(at.picture.width(), side * 0.45) << where();
            EXPECT_FALSE(at.picture.intersects(at.count)) << where();
            for (const QPolygonF& line : trayArt::polylines(trayArt::fullPicture())) {
                for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                    EXPECT_TRUE(
                        strokedNear(image, at.origin + (line[i] + line[i + 1]) / 2 * at.scale, stroke))
                        << where() << ", stroke from " << line[i].x() << "," << line[i].y();
                }
            }
            // Where the digits are painted, and how tall they stand.
            int top = side;
            int bottom = -1;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0
                        || at.picture.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)))
                        continue;
                    EXPECT_TRUE(at.count.contains(QPointF(x + 0.5, y + 0.5)))
                        << where() << " at " << x << "," << y;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            EXPECT_GE(bottom - top + 1, side * 0.3) << where();
        }
    }
    // Without a count the picture fills the slot.
    const trayArt::Placement plain = trayArt::place(22, 0);
    EXPECT_EQ(plain.picture, QRectF(0, 0, 22, 22));
    EXPECT_TRUE(plain.count.isEmpty());
}

namespace {

// An animation whose monotonic clock the test moves, and the pictures it showed.
struct AnimationProbe
{
    std::chrono::steady_clock::time_point now {std::chrono::hours(100)};
    bool reduced = false;
    ArrivalAnimation animation {[this] { return reduced; }, [this] { return now; }};
    QList<Offsets> shown;

    AnimationProbe()
    {
        QObject::connect(
            &animation, &ArrivalAnimation::pictureChanged, [this] { shown.append(animation.picture()); });
    }
    // Sets the count and waits for any animation to end; returns the pictures shown meanwhile.
    QList<Offsets> count(int count)
    {
        shown.clear();
        animation.setCount(count);
        EXPECT_TRUE(waitUntil([&] { return !animation.isRunning(); }));
        return shown;
    }
};

} // namespace

TEST(ArrivalAnimation, PlaysWhenTheCountGrowsAtMostOnceInThreeSeconds)
{
    AnimationProbe probe;
    // The count first shown plays nothing, even with files waiting.
    EXPECT_TRUE(probe.count(7).isEmpty());
    EXPECT_EQ(probe.animation.picture(), trayArt::fullPicture());
    EXPECT_EQ(probe.count(0), (QList<Offsets> {trayArt::emptyPicture()}));

    QList<Offsets> drop = trayArt::dropFrames();
    drop.append(trayArt::fullPicture());
    EXPECT_EQ(probe.count(3), drop);

    probe.now += 2s;
    EXPECT_TRUE(probe.count(5).isEmpty()) << "2 s after the last start";
    probe.now += 1500ms;
    QList<Offsets> jiggle = trayArt::jiggleFrames();
    jiggle.append(trayArt::fullPicture());
    EXPECT_EQ(probe.count(6), jiggle);

    probe.now += 10s;
    EXPECT_TRUE(probe.count(4).isEmpty()) << "a smaller count";
    probe.reduced = true;
    EXPECT_TRUE(probe.count(9).isEmpty()) << "reduced motion";
    EXPECT_FALSE(probe.animation.isRunning());
}

TEST(ArrivalAnimation, StopsAtOnceAndRunsNoTimerBetweenAnimations)
{
    AnimationProbe probe;
    probe.animation.setCount(0);
    probe.animation.setCount(2);
    EXPECT_TRUE(probe.animation.isRunning());
    probe.animation.stop();
    EXPECT_FALSE(probe.animation.isRunning());
    EXPECT_EQ(probe.animation.picture(), trayArt::fullPicture());
    // Nothing more is drawn after the stop.
    const qsizetype drawn = probe.shown.size();
    QTest::qWait(150);
    EXPECT_EQ(probe.shown.size(), drawn);
}
