// A window left alone draws nothing: with a 1,000-card deck on screen, the frames drawn in ten
// seconds of idling, against one frame. Runs the whole program on a real (virtual) X display.
// With VARNHOLT_BENCH_DETAIL set it also prints the CPU time taken while idling with the deck,
// the grid and the window hidden (as in the tray).
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

struct Idling
{
    int frames = 0;
    double cpuPercent = 0;
};

Idling idle(const RunningProgram& program, int milliseconds)
{
    const int frames = program.frames();
    const double cpu = cpuSeconds();
    idleFor(milliseconds);
    return {program.frames() - frames, (cpuSeconds() - cpu) * 100'000 / milliseconds};
}

} // namespace

int main(int argc, char** argv)
{
    ProgramHome home;
    QApplication application(argc, argv);
    home.fill(40, 960);
    QElapsedTimer sinceArrival;
    sinceArrival.start();

    RunningProgram program;
    if (!program.waitForDeck(1000)) {
        std::fprintf(stderr, "the deck never showed\n");
        return 1;
    }
    // A card that arrived within the minute counts its seconds on screen: the files are left to
    // grow older than that, as a folder's files are. Then nobody touches the window.
    QTest::qWait(int(std::max<qint64>(0, 61'000 - sinceArrival.elapsed())));
    program.waitForStillness(1000, 5000);

    const Idling deck = idle(program, 10'000);
    printBench(QStringLiteral("idle-frames"), deck.frames, 1, QStringLiteral("frames"));
    if (!qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        return 0;
    std::printf("deck: %d frames, %.1f%% CPU\n", deck.frames, deck.cpuPercent);

    program.triage()->toggleGrid();
    program.waitForStillness(1000, 5000);
    const Idling grid = idle(program, 5'000);
    std::printf("grid: %d frames, %.1f%% CPU\n", grid.frames, grid.cpuPercent);

    program.mainWindow()->hide();
    QTest::qWait(500);
    const Idling hidden = idle(program, 5'000);
    std::printf("hidden: %d frames, %.1f%% CPU\n", hidden.frames, hidden.cpuPercent);
    return 0;
}
