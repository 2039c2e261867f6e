// A sitting in a folder of 50,000 files, as a person has it: the whole program on a real (virtual) X
// display, its window given keys by the X server (xdotool) at 20 a second, "1" after "1", each filing
// the front card into Acme. Each case runs in a process of its own (this program started again):
// 50,000 files with 1,000 keys, and 500 files with 400 keys for the cost of a key on a small deck.
// As on a person's machine, the program has been started before: a first, untimed start fills the
// caches that outlive a run (the graphics driver's compiled shaders, above all), which every case
// then shares, as `find` meets the folder's entries cached.
//
//   sitting-50k-launch        start to the first card on screen, against `find -printf` over the folder
//   sitting-50k-memory        resident memory after the 1,000 filings, against that after launch
//   sitting-50k-cpu-per-key   the program's CPU time per filing at 50,000 cards, against at 500 cards
//   sitting-50k-keys-kept     the cards filed by the 1,000 keys, against the keys
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

constexpr int keyInterval = 50; // milliseconds: 20 keys a second
// Where the cases keep what a start caches for the next one.
constexpr const char* sharedCache = "VARNHOLT_BENCH_CACHE";

struct Sitting
{
    double launch = 0; // ms from start to the first card drawn
    double find = 0; // ms `find -printf` took over the same folder
    double launched = 0; // MB resident once the whole deck is in
    double after = 0; // MB resident once the keys' filings are done
    double cpuPerKey = 0; // ms of the program's CPU time per key
    int filed = 0; // files that reached the project
};

std::optional<Sitting> runCase(const ProgramHome& home, int cards, int keys)
{
    Sitting sitting;
    home.fill(0, 0);
    makeNotes(home.downloads(), cards);
    // Once untimed, so that both find and the program meet the folder's entries cached.
    const QStringList listing {home.downloads(), QStringLiteral("-printf"), QStringLiteral("%f %s %C@\\n")};
    static_cast<void>(commandMilliseconds(QStringLiteral("find"), listing));
    sitting.find = commandMilliseconds(QStringLiteral("find"), listing);

    QElapsedTimer clock;
    clock.start();
    RunningProgram program;
    // The first card is on screen when the first frame made after it came is swapped. Both are
    // noted on the render thread: the main thread may take its time to hear of a frame.
    const auto cardsIn = std::make_shared<std::atomic<bool>>(false);
    const auto shownAt = std::make_shared<std::atomic<qint64>>(-1);
    TriageModel* first = program.triage();
    if (!first) {
        std::fprintf(stderr, "no source to sort\n");
        return std::nullopt;
    }
    const auto noteCards = [first, cardsIn] {
        if (first->fileCount() > 0)
            *cardsIn = true;
    };
    QObject::connect(first, &TriageModel::fileCountChanged, first, noteCards);
    noteCards();
    QQuickWindow* shownIn = program.mainWindow();
    const auto frameWithCards = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        shownIn, &QQuickWindow::beforeSynchronizing, shownIn,
        [cardsIn, frameWithCards] {
            if (*cardsIn)
                *frameWithCards = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        shownIn, &QQuickWindow::frameSwapped, shownIn,
        [frameWithCards, shownAt, clock] {
            qint64 none = -1;
            if (*frameWithCards)
                shownAt->compare_exchange_strong(none, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    const bool shown = QTest::qWaitFor([&] { return *shownAt >= 0; }, 120'000);
    sitting.launch = double(shownAt->load()) / 1e6;
    if (!shown) {
        std::fprintf(stderr, "no card showed\n");
        return std::nullopt;
    }
    TriageModel* model = program.triage();
    if (!QTest::qWaitFor([&] { return model->fileCount() == cards && !model->isLoading(); }, 300'000)) {
        std::fprintf(stderr, "the deck never held every file (%d of %d)\n", model->fileCount(), cards);
        return std::nullopt;
    }
    program.waitForStillness(1000, 10'000);
    sitting.launched = residentMegabytes();

    if (!focusWindow(program.mainWindow())) {
        std::fprintf(stderr, "the window never took the keyboard\n");
        return std::nullopt;
    }

    const double cpu = cpuSeconds();
    if (!typeKeys(QStringLiteral("1"), keys, keyInterval)) {
        std::fprintf(stderr, "xdotool failed\n");
        return std::nullopt;
    }
    // Keys may still be queued: the filing is done once nothing has changed for a while.
    int filed = -1;
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 5'000) {
        idleFor(250);
        const int now = filesIn(home.projectFolder());
        if (now != filed || model->isBusy() || !model->flights().isEmpty()) {
            filed = now;
            still.restart();
        }
    }
    sitting.filed = filed;
    program.waitForStillness(1000, 10'000);
    sitting.cpuPerKey = (cpuSeconds() - cpu) * 1000 / keys;
    QTest::qWait(1000);
    sitting.after = residentMegabytes();
    return sitting;
}

// Runs one case in a process of its own.
std::optional<Sitting> timeCase(int cards, int keys)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--case"), QString::number(cards), QString::number(keys)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 6)
        return std::nullopt;
    return Sitting {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(),
        figures[3].toDouble(), figures[4].toDouble(), figures[5].toInt()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--case") {
        ProgramHome home;
        // The caches of the starts before this one.
        if (const QByteArray cache = qgetenv(sharedCache); !cache.isEmpty())
            qputenv("XDG_CACHE_HOME", cache);
        QApplication application(argc, argv);
        const std::optional<Sitting> sitting = runCase(home, std::atoi(argv[2]), std::atoi(argv[3]));
        if (!sitting)
            return 1;
        std::printf("%.1f %.1f %.1f %.1f %.3f %d\n", sitting->launch, sitting->find, sitting->launched,
            sitting->after, sitting->cpuPerKey, sitting->filed);
        return 0;
    }

    QCoreApplication application(argc, argv);
    const QTemporaryDir cache;
    qputenv(sharedCache, QFile::encodeName(cache.path()));
    if (!timeCase(50, 1)) {
        std::fprintf(stderr, "the first start failed\n");
        return 1;
    }
    constexpr int keys = 1000;
    const std::optional<Sitting> small = timeCase(500, 400);
    const std::optional<Sitting> large = timeCase(50'000, keys);
    if (!small || !large)
        return 1;
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL")) {
        for (const Sitting& each : {*small, *large}) {
            std::printf("launch %.0f ms (find %.0f ms), %.0f MB after launch, %.0f MB after filing, "
                        "%.2f ms CPU per key, %d filed\n",
                each.launch, each.find, each.launched, each.after, each.cpuPerKey, each.filed);
        }
    }
    printBench(QStringLiteral("sitting-50k-launch"), large->launch, large->find, QStringLiteral("ms"));
    printBench(QStringLiteral("sitting-50k-memory"), large->after, large->launched, QStringLiteral("MB"));
    printBench(
        QStringLiteral("sitting-50k-cpu-per-key"), large->cpuPerKey, small->cpuPerKey, QStringLiteral("ms"));
    printBench(QStringLiteral("sitting-50k-keys-kept"), large->filed, keys, QStringLiteral("files"));
    return 0;
}
