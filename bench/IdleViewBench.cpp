// A window left alone draws nothing and works no more: with a 1,000-card deck on screen, the
// program's CPU time in the ten seconds from ten seconds after the deck came in, against those ten
// seconds (the share of a core, about 0); the frames drawn in ten seconds of idling once its cards
// are older than a minute, against one frame; and on each page of the first run, once it has come in,
// the most frames any page drew in five seconds (in a process of its own, on a fresh home). Runs
// the whole program on a real (virtual) X display. With VARNHOLT_BENCH_DETAIL set it also prints
// the CPU time taken while idling with the deck, the grid and the window hidden (as in the tray),
// and each first-run page's frames.
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "engine/TriageModel.h"
#include "onboarding/OnboardingModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QProcess>
#include <QQuickItem>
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

// The first run's pages one after another, each left alone once it has come in; prints each
// page's frames in five seconds, and returns false when the first run never showed.
bool idleThroughFirstRun()
{
    RunningProgram program;
    QQuickWindow* window = program.mainWindow();
    OnboardingModel* onboarding = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                onboarding = window ? window->findChild<OnboardingModel*>() : nullptr;
                return onboarding && program.frames() > 0;
            },
            60'000)) {
        std::fprintf(stderr, "the first run never showed\n");
        return false;
    }
    // Active, so that a focused field's cursor would blink if it never rested.
    window->requestActivate();
    if (!QTest::qWaitFor([&] { return window->isActive(); }, 10'000))
        std::fprintf(stderr, "the window did not take the keyboard\n");
    const QMetaEnum steps = QMetaEnum::fromType<OnboardingModel::Step>();
    for (;;) {
        if (onboarding->step() == OnboardingModel::ProjectPage)
            onboarding->setProjectName(QStringLiteral("Acme"));
        // The welcome page's picture floats for a few breaths after it appears, about 20 s.
        program.waitForStillness(1000, 30'000);
        const Idling page = idle(program, 5'000);
        std::printf("%s %d\n", steps.valueToKey(onboarding->step()), page.frames);
        const int index = onboarding->stepIndex();
        onboarding->next();
        if (onboarding->stepIndex() == index)
            return true;
    }
}

// The first run in a process of its own; the most frames of any page, or -1.
int firstRunFrames(bool detail)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-run")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    int most = -1;
    for (const QByteArray& line : process.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            return -1;
        most = std::max(most, fields[1].toInt());
        if (detail)
            std::printf("first run, %s: %d frames\n", fields[0].constData(), fields[1].toInt());
    }
    return most;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--first-run") {
        ProgramHome home;
        QApplication application(argc, argv);
        return idleThroughFirstRun() ? 0 : 1;
    }
    ProgramHome home;
    QApplication application(argc, argv);
    home.fill(40, 960);
    QElapsedTimer sinceArrival;
    sinceArrival.start();

    RunningProgram program;
    if (!program.waitForDeck(1000))
        return 1;
    // Ten seconds after the deck came in, what a start set going has ended.
    idleFor(10'000);
    const Idling launched = idle(program, 10'000);
    printBench(
        QStringLiteral("idle-cpu-after-launch"), launched.cpuPercent * 100, 10'000, QStringLiteral("ms"));
    // The files are left to grow older than a minute, as a folder's files are, so that the words
    // of their arrival have turned once. Then nobody touches the window.
    QTest::qWait(int(std::max<qint64>(0, 61'000 - sinceArrival.elapsed())));
    program.waitForStillness(1000, 5000);

    const Idling deck = idle(program, 10'000);
    printBench(QStringLiteral("idle-frames"), deck.frames, 1, QStringLiteral("frames"));
    const bool detail = qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL");
    const int firstRun = firstRunFrames(detail);
    if (firstRun < 0) {
        std::fprintf(stderr, "the first run could not be measured\n");
        return 1;
    }
    printBench(QStringLiteral("idle-frames-first-run"), firstRun, 1, QStringLiteral("frames"));
    if (!detail)
        return 0;
    std::printf("after launch: %d frames, %.1f%% CPU\n", launched.frames, launched.cpuPercent);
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
