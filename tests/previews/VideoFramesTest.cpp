/*
 * Checks which moments of a video are chosen and which frames come back for them. frameTimes is
 * tested alone on plain numbers, then serves to work out the frames extractVideoFrames should
 * return from clips encoded on the spot. Flat grey frames make a frame's number readable from one
 * pixel. The remaining tests cover rotation, files that hold no video, and damaged copies, where
 * only upper bounds can be checked.
 */
#include "previews/VideoFrames.h"
#include "previews/Renderers.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace previews;

// Time i is (i + 0.5) × duration / count, so 12 over 6 seconds start at 0.25 and go up by 0.5. A
// count or duration that is not positive, or a duration that is not finite, gives an empty list.
TEST(FrameTimes, TheMiddleOfEachShare)
{
    const struct
    {
        int count;
        double duration;
        QList<double> times;
    } cases[] = {
        {12, 6, {0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75, 4.25, 4.75, 5.25, 5.75}},
        {1, 10, {5}},
        {12, 0, {}},
        {12, -1, {}},
        {0, 6, {}},
        {-3, 6, {}},
        {12, std::nan(""), {}},
        {12, std::numeric_limits<double>::infinity(), {}},
    };
    for (const auto& c : cases) {
        const QList<double> times = frameTimes(c.count, c.duration);
        ASSERT_EQ(times.size(), c.times.size()) << c.count << " over " << c.duration;
        for (qsizetype i = 0; i < times.size(); ++i)
            EXPECT_DOUBLE_EQ(times[i], c.times[i]);
    }
}

// Each frame of the video is its own grey, so a frame read back names the time it was taken at.
TEST(ExtractVideoFrames, TakesTheFrameShownAtEachTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mp4");
    const int fps = 10;
    // Twenty frames run from 0 to 228, within 8 bits. Neighbours are 12 apart, so the tolerance of
    // 4 below cannot take one for another.
    const auto greyOf = [](int frame) { return frame * 12; };
    ASSERT_TRUE(fixtures::encodeVideo(path, 64, 48, fps, 20, greyOf));

    const QList<QImage> frames = extractVideoFrames(InputFile(path), 12, 720);
    ASSERT_EQ(frames.size(), 12);
    // 20 frames at 10 a second last 2 seconds.
    const QList<double> times = frameTimes(12, 2.0);
    for (int i = 0; i < 12; ++i) {
        // The limit of 720 does not enlarge a smaller video.
        EXPECT_EQ(frames[i].size(), QSize(64, 48)) << i;
        // A frame is shown until the next one begins, hence the floor: time 6 is 6.5 / 6 ≈ 1.083
        // s, which falls in frame 10, grey 120.
        const int expected = greyOf(int(std::floor(times[i] * fps)));
        EXPECT_NEAR(frames[i].pixelColor(32, 24).red(), expected, 4) << "frame " << i << " at " << times[i];
    }

    // One of them alone, the same frame.
    for (const int only : {0, 6, 11}) {
        const QList<QImage> one = extractVideoFrames(InputFile(path), 12, 720, only);
        ASSERT_EQ(one.size(), 1) << only;
        EXPECT_NEAR(one.front().pixelColor(32, 24).red(), frames[only].pixelColor(32, 24).red(), 2) << only;
    }
    // Indices run from 0 to 11, so 12 is past the last.
    EXPECT_TRUE(extractVideoFrames(InputFile(path), 12, 720, 12).isEmpty());

    // Never more than asked for on the longer side, the shape kept.
    const QList<QImage> small = extractVideoFrames(InputFile(path), 3, 32);
    ASSERT_EQ(small.size(), 3);
    EXPECT_EQ(small.front().size(), QSize(32, 24));
}

TEST(ExtractVideoFrames, TurnsFramesUpright)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("portrait.mp4");
    ASSERT_TRUE(fixtures::encodeVideo(
        path, 64, 48, 10, 10, [](int) { return 128; }, 90));
    const QList<QImage> frames = extractVideoFrames(InputFile(path), 2, 720);
    ASSERT_EQ(frames.size(), 2);
    // Encoded 64 wide and 48 high with a quarter turn, so the sides come back swapped.
    EXPECT_EQ(frames.front().size(), QSize(48, 64));
}

TEST(ExtractVideoFrames, NothingFromWhatIsNoVideo)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("noise.mp4"), QByteArray(50000, '\x17'));
    writeFile(dir.filePath("empty.mov"));
    // Sound alone, under a video's name.
    fixtures::writeWav(dir.filePath("sound.mp4"), 8000, 1, std::vector<float>(8000, 0.5f));
    makeFifo(dir.filePath("pipe.mp4"));
    QDir(dir.path()).mkdir("folder.mp4");
    for (const char* name : {"noise.mp4", "empty.mov", "sound.mp4", "pipe.mp4", "folder.mp4", "missing.mp4"})
        EXPECT_TRUE(extractVideoFrames(InputFile(dir.filePath(QString::fromLatin1(name))), 12, 720).isEmpty())
            << name;

    // A sound clip, so the empty results below can only come from the count or the size of 0.
    const QString clip = dir.filePath("clip.mp4");
    ASSERT_TRUE(fixtures::encodeVideo(clip, 32, 32, 10, 10, [](int) { return 60; }));
    EXPECT_TRUE(extractVideoFrames(InputFile(clip), 0, 720).isEmpty());
    EXPECT_TRUE(extractVideoFrames(InputFile(clip), 12, 0).isEmpty());
}

// Cut short or with bytes overwritten, a real video gives what frames it can, never a crash or a
// hang, and never more or larger frames than asked for.
TEST(ExtractVideoFrames, DamagedFiles)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.mp4");
    // Larger than the 64 asked for below, so the frames have to be scaled down as well.
    ASSERT_TRUE(fixtures::encodeVideo(whole, 160, 90, 10, 40, [](int frame) { return frame * 6; }));
    const QList<QByteArray> damaged = fixtures::damagedCopies(readFile(whole), {0.05, 0.5, 0.95}, 6, 40);
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("damaged %1.mp4").arg(i));
        writeFile(path, damaged[i]);
        const QList<QImage> frames = extractVideoFrames(InputFile(path), 12, 64);
        // Damage may leave no frame at all, so an empty list passes too.
        EXPECT_LE(frames.size(), 12);
        for (const QImage& frame : frames)
            EXPECT_TRUE(frame.width() <= 64 && frame.height() <= 64 && !frame.isNull()) << i;
    }
}
