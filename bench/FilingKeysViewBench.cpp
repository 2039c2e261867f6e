// A keystroke costs the same whatever the folder holds, in the whole program: on a real (virtual)
// X display, the X server types "1" 100 times at 500 keys a second into the window, each filing
// the front card into Acme, and the time from the first key until all 100 files are in the project
// and the deck has come to rest is taken. A folder of 50,000 files against one of 500, each in a
// process of its own (this program started again), each the median of three rounds.
//
//   filing-keys-50k   100 keyed filings with 50,000 cards waiting, against with 500
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

constexpr int keys = 100; // in a round
constexpr int rounds = 3;
constexpr int keyInterval = 2; // milliseconds: 500 keys a second

struct Filing
{
    double wall = 0; // ms, the median round
    double cpu = 0; // ms of the program's CPU time, the median round
};

std::optional<Filing> runCase(const ProgramHome& home, int cards)
{
    home.fill(0, 0);
    makeNotes(home.downloads(), cards);
    RunningProgram program;
    TriageModel* model = program.triage();
    if (!model
        || !QTest::qWaitFor([&] { return model->fileCount() == cards && !model->isLoading(); }, 300'000)) {
        std::fprintf(stderr, "the deck never held every file\n");
        return std::nullopt;
    }
    program.waitForStillness(1000, 10'000);
    if (!focusWindow(program.mainWindow())) {
        std::fprintf(stderr, "the window never took the keyboard\n");
        return std::nullopt;
    }
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int round = 0; round < rounds; ++round) {
        const int wanted = filesIn(home.projectFolder()) + keys;
        const double cpu = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        if (!typeKeys(QStringLiteral("1"), keys, keyInterval)) {
            std::fprintf(stderr, "xdotool failed\n");
            return std::nullopt;
        }
        if (!QTest::qWaitFor(
                [&] { return filesIn(home.projectFolder()) >= wanted && !model->isBusy(); }, 120'000)) {
            std::fprintf(stderr, "the filings did not finish (%d of %d files)\n",
                filesIn(home.projectFolder()), wanted);
            return std::nullopt;
        }
        walls.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpus.push_back((cpuSeconds() - cpu) * 1000);
        program.waitForStillness(1000, 10'000);
    }
    return Filing {medianOf(walls), medianOf(cpus)};
}

// Runs one case in a process of its own.
std::optional<Filing> timeCase(int cards)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(
        QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), QString::number(cards)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        return std::nullopt;
    return Filing {figures[0].toDouble(), figures[1].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--case") {
        ProgramHome home;
        QApplication application(argc, argv);
        const std::optional<Filing> filing = runCase(home, std::atoi(argv[2]));
        if (!filing)
            return 1;
        std::printf("%.1f %.1f\n", filing->wall, filing->cpu);
        return 0;
    }
    QCoreApplication application(argc, argv);
    const std::optional<Filing> small = timeCase(500);
    const std::optional<Filing> large = timeCase(50'000);
    if (!small || !large)
        return 1;
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL")) {
        for (const Filing& each : {*small, *large})
            std::printf("%.0f ms for %d keyed filings, %.0f ms of CPU\n", each.wall, keys, each.cpu);
    }
    printBench(QStringLiteral("filing-keys-50k"), large->wall, small->wall, QStringLiteral("ms"));
    return 0;
}
