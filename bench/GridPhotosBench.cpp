// A grid of 1,000 photographs (JPEG, 4000 by 3000) scrolled from its first page to its end, through
// the program's thumbnail loader and its preview helpers: the first page of 20 pictures asked for
// in view, then every picture as the grid passes it, each page out of view once the next one is
// asked for, all but the last. Against vipsthumbnail at the same size over the same files, with as
// many jobs as the program has helpers for pictures in view: first-page time and the time until
// all 1,000 are drawn. Three rounds, each on fresh names; the medians compared.
#include "BenchSupport.h"
#include "cards/PreviewProcess.h"
#include "cards/ThumbnailLoader.h"
#include "platform/Failure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// At 20 to a page this makes 50 pages, and each of the 10 distinct pictures gets 100 names.
constexpr int photos = 1000;
constexpr int distinct = 10; // the others are further names of these
constexpr int page = 20;
// VARNHOLT_BENCH_ROUNDS, when set, instead.
constexpr int defaultRounds = 3;
constexpr double side = 220; // a grid cell's picture, in points

// Paints a gradient and 4,000 pseudo-random lines over it, which give the JPEG detail that a plain
// gradient lacks. The same seed gives the same picture. It touches nothing shared, so several can
// run at once on worker threads.
bool makePhoto(const QString& path, int seed)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4000, 3000);
    // Hues step by 36 degrees, so seeds 0 to 9 all differ: seed 9 runs from 324 to (324 + 150) %
    // 360 = 114.
    sky.setColorAt(0, QColor::fromHsv(seed * 36 % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 36 + 150) % 360, 200, 60));
    painter.fillRect(photo.rect(), sky);
    quint64 state = 0x9E3779B97F4A7C15ull + quint64(seed);
    for (int stroke = 0; stroke < 4000; ++stroke) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The low 32 bits give the colour and the top four the width, from 1 to 16.
        painter.setPen(QPen(QColor::fromRgb(QRgb(state)), 1 + int(state >> 60)));
        painter.drawLine(int(state % 4000), int((state >> 12) % 3000), int((state >> 24) % 4000),
            int((state >> 36) % 3000));
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    return photo.save(path, "JPEG", 90);
}

// Waits, running the event loop, until `wanted` loads have ended.
bool waitForPictures(const int& ended, int wanted)
{
    // `ended` is a reference that the loads raise while this loop runs. Polling every 5 ms means a
    // measured time can be a few milliseconds late. After 20 minutes the loop gives up, and the
    // result is then false.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended >= wanted)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(1200000, &loop, &QEventLoop::quit);
    if (ended < wanted)
        loop.exec();
    return ended >= wanted;
}

struct Counts
{
    int ended = 0;
    int drawn = 0; // of those, the ones that gave the photograph, not its icon
};

// The path and the flag are taken by value because the coroutine outlives the call that starts it;
// references to the caller's temporaries would dangle after the first suspension. It starts at
// once and runs on although the callers drop the returned task.
QCoro::Task<> load(QString path, LoadAbandoned outOfView, Counts& counts)
{
    const ThumbnailRef picture = co_await ThumbnailLoader::shared().thumbnail(path, FileKind::image, side, outOfView);
    if (picture && !picture->isIcon)
        ++counts.drawn;
    // Counted whatever came back, so a load that gives no picture or just an icon can't keep
    // waitForPictures waiting.
    ++counts.ended;
}

// In milliseconds; -1 stands for a point that was not reached in time.
struct Times
{
    double firstPage = -1;
    double all = -1;
    int drawn = 0;
};

// Both times run from the same start, so `all` includes the first page. `paths` must hold at least
// one page.
Times scrollThrough(const QStringList& paths)
{
    Times times;
    Counts counts;
    QElapsedTimer timer;
    timer.start();
    // views[i] is the flag of paths[i]; setting it to true tells the loader that this picture has
    // left the view.
    std::vector<LoadAbandoned> views;
    for (int index = 0; index < page; ++index) {
        views.push_back(std::make_shared<std::atomic_bool>(false));
        load(paths[index], views.back(), counts);
    }
    if (!waitForPictures(counts.ended, page))
        return times;
    times.firstPage = double(timer.nsecsElapsed()) / 1e6;
    for (int index = page; index < paths.size(); ++index) {
        // At index 40 the flags of pictures 20 to 39 are set before picture 40 is asked for. No
        // index follows 999, so the last page, 980 to 999, stays in view.
        if (index % page == 0) {
            for (int gone = index - page; gone < index; ++gone)
                views[size_t(gone)]->store(true);
        }
        views.push_back(std::make_shared<std::atomic_bool>(false));
        load(paths[index], views.back(), counts);
    }
    if (waitForPictures(counts.ended, int(paths.size())))
        times.all = double(timer.nsecsElapsed()) / 1e6;
    times.drawn = counts.drawn;
    return times;
}

double vipsMilliseconds(const QString& vips, const QStringList& paths, int jobs, const QString& into)
{
    QDir().mkpath(into);
    QFile list(into + QStringLiteral("/list"));
    if (!list.open(QIODevice::WriteOnly))
        return -1;
    // Each name ends in a zero byte, as xargs -0 expects, so spaces in a path do no harm.
    for (const QString& path : paths)
        list.write(QFile::encodeName(path) + '\0');
    // Closing writes out the buffered names before the shell reads the list.
    list.close();
    // Rounded up so that the files fit into at most `jobs` calls: 1,000 files for 6 jobs make 167
    // each, and 20 files for 8 jobs make 3 each.
    const int each = std::max<int>(1, int((paths.size() + jobs - 1) / jobs));
    // %1 to %6 are filled in here, while %s is left for vipsthumbnail, which puts the file's name
    // there. The single quotes protect spaces, but a path containing a single quote would break
    // the command.
    return commandMilliseconds(QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("xargs -0 -P %1 -n %2 '%3' -s %4 -o '%5/%s.jpg' < '%6'")
                .arg(jobs)
                .arg(each)
                .arg(vips)
                .arg(int(side))
                .arg(into, list.fileName())});
}

int run()
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        const QString why
            = QStringLiteral("no vipsthumbnail to compare with (scripts/install-deps installs it)");
        printBenchSkipped(QStringLiteral("grid-1000-photos-first-page"), why);
        printBenchSkipped(QStringLiteral("grid-1000-photos"), why);
        return 0;
    }
    QTemporaryDir work(QCoreApplication::applicationDirPath() + QStringLiteral("/../grid-bench-XXXXXX"));
    QStringList originals;
    for (int index = 0; index < distinct; ++index)
        originals.append(work.filePath(QStringLiteral("original-%1.jpg").arg(index)));
    std::vector<QFuture<bool>> made;
    for (int index = 0; index < distinct; ++index)
        made.push_back(QtConcurrent::run(makePhoto, originals[index], index));
    // result() waits for its photograph, so all ten are on disk before the first round.
    for (QFuture<bool>& each : made) {
        if (!each.result()) {
            std::fprintf(stderr, "GridPhotosBench: couldn't make the photographs\n");
            return 1;
        }
    }
    const int jobs = PreviewProcess::shared().poolSize();
    // At scale 1 a point is a pixel, so `side` means the same size to the loader and to
    // vipsthumbnail.
    ThumbnailLoader::shared().setScale(1);
    std::vector<double> ourFirst, ourAll, refFirst, refAll;
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("VARNHOLT_BENCH_ROUNDS", &given);
    // A value that isn't a number, or is zero or less, falls back to the default.
    const int rounds = given && asked > 0 ? asked : defaultRounds;
    for (int round = 0; round < rounds; ++round) {
        const QString folder = work.filePath(QStringLiteral("round-%1").arg(round));
        QDir().mkpath(folder);
        QStringList paths;
        for (int index = 0; index < photos; ++index) {
            const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
            // A hard link gives a fresh name without copying the data. Links can't cross file
            // systems, which is why originals and rounds share one work folder.
            if (::link(QFile::encodeName(originals[index % distinct]).constData(), QFile::encodeName(path).constData())
                != 0)
                return 1;
            paths.append(path);
        }
        // A vipsthumbnail run yields only its total time, so the first page is measured in a run
        // of its own, with its own output folder.
        const double firstReference = vipsMilliseconds(vips, paths.mid(0, page), jobs, folder + "/vips-first");
        const double allReference = vipsMilliseconds(vips, paths, jobs, folder + "/vips-all");
        const Times ours = scrollThrough(paths);
        // `all` also stays -1 when the first page didn't finish, so this one check covers both of
        // our times.
        if (ours.all < 0 || firstReference < 0 || allReference < 0) {
            std::fprintf(stderr, "GridPhotosBench: the loads did not end\n");
            return 1;
        }
        std::printf("grid-1000-photos round %d (%d helpers): first page ours=%.0fms ref=%.0fms ratio=%.3f; all "
                    "ours=%.0fms ref=%.0fms ratio=%.3f; %d of %d drawn\n",
            round + 1, jobs, ours.firstPage, firstReference, ours.firstPage / firstReference, ours.all,
            allReference, ours.all / allReference, ours.drawn, photos);
        std::fflush(stdout);
        ourFirst.push_back(ours.firstPage);
        ourAll.push_back(ours.all);
        refFirst.push_back(firstReference);
        refAll.push_back(allReference);
    }
    // Each median is taken on its own, so the final ratio need not match that of any single round.
    printBench(QStringLiteral("grid-1000-photos-first-page"), medianOf(ourFirst), medianOf(refFirst),
        QStringLiteral("ms"));
    printBench(QStringLiteral("grid-1000-photos"), medianOf(ourAll), medianOf(refAll), QStringLiteral("ms"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when the application object is made, so this has to come first; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    try {
        return run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "GridPhotosBench: %s\n", failure.what());
        return 1;
    }
}
