// The first hover of a video card: from the pointer arriving over a 10-minute 1080p video to the
// frame under it in hand, through the program's frame store and its preview helper (already
// running, as the cards' thumbnails keep it), against one `ffmpeg -ss` seek to the same time
// writing that frame at the same size. Three rounds, each beside its reference; the medians
// compared.
#include "BenchSupport.h"
#include "cards/LiveFaces.h"
#include "cards/PreviewProcess.h"
#include "cards/VideoFrameStore.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 3;
constexpr double videoSeconds = 600;
constexpr double position = 0.37; // of the card's width

// Until the first frames arrive; -1 when none did within a minute.
double firstFrameMilliseconds(const QString& path)
{
    QObject requester;
    QEventLoop loop;
    QElapsedTimer timer;
    double arrived = -1;
    timer.start();
    VideoFrameStore::shared().request(
        path, &requester,
        [&](const QList<QImage>& frames) {
            if (arrived < 0 && !frames.isEmpty()) {
                arrived = double(timer.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        },
        position);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (arrived < 0)
        loop.exec();
    return arrived;
}

int run()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        printBenchSkipped(QStringLiteral("first-video-hover"),
            QStringLiteral("no ffmpeg to compare with (scripts/install-deps installs it)"));
        return 0;
    }
    QTemporaryDir work(QCoreApplication::applicationDirPath() + QStringLiteral("/../video-bench-XXXXXX"));
    const QString video = work.filePath(QStringLiteral("talk.mp4"));
    // Key frames ten seconds apart, as a screen recording makes them.
    if (commandMilliseconds(ffmpeg,
            {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=10", "-t",
                QString::number(videoSeconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "100",
                "-pix_fmt", "yuv420p", video})
        < 0) {
        std::fprintf(stderr, "VideoHoverBench: couldn't make the video\n");
        return 1;
    }
    // The helper started by a card's thumbnail beforehand.
    const QString still = work.filePath(QStringLiteral("still.png"));
    QImage(64, 64, QImage::Format_RGB32).save(still);
    {
        QEventLoop loop;
        [](QString path, QEventLoop& done) -> QCoro::Task<> {
            co_await PreviewProcess::shared().picture(path, 64);
            done.quit();
        }(still, loop);
        loop.exec();
    }

    const int index = LiveFaces::frameIndex(VideoFrameStore::framesPerVideo, position);
    const double seconds = (index + 0.5) / VideoFrameStore::framesPerVideo * videoSeconds;
    std::vector<double> ours;
    std::vector<double> references;
    for (int round = 0; round < rounds; ++round) {
        // A name of its own each round: the store keeps what it read of a path.
        const QString hovered = work.filePath(QStringLiteral("talk-%1.mp4").arg(round));
        if (::link(QFile::encodeName(video).constData(), QFile::encodeName(hovered).constData()) != 0)
            return 1;
        const double reference = commandMilliseconds(ffmpeg,
            {"-v", "error", "-ss", QString::number(seconds), "-i", hovered, "-frames:v", "1", "-vf",
                "scale=720:-2", "-y", work.filePath(QStringLiteral("frame.png"))});
        const double time = firstFrameMilliseconds(hovered);
        if (time < 0 || reference < 0) {
            std::fprintf(stderr, "VideoHoverBench: no frame\n");
            return 1;
        }
        std::printf("first-video-hover round %d: ours=%.0fms ref=%.0fms ratio=%.3f\n", round + 1, time, reference,
            time / reference);
        std::fflush(stdout);
        ours.push_back(time);
        references.push_back(reference);
    }
    printBench(QStringLiteral("first-video-hover"), medianOf(ours), medianOf(references), QStringLiteral("ms"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        return run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "VideoHoverBench: %s\n", failure.what());
        return 1;
    }
}
