// Filing fast keeps memory flat: resident memory after filing 300 pictures as fast as the model
// takes them, against resident memory after launch. Runs the whole program on a real (virtual) X
// display.
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

int main(int argc, char** argv)
{
    constexpr int pictures = 300;
    ProgramHome home;
    QApplication application(argc, argv);
    home.fill(pictures, 0);

    RunningProgram program;
    if (!program.waitForDeck(pictures))
        return 1;
    program.waitForStillness(1000, 5000);
    const double launched = residentMegabytes();

    // One key press per frame: the next press comes as soon as the window has shown the last.
    TriageModel* model = program.triage();
    for (int filed = 0; filed < pictures; ++filed) {
        const int frames = program.frames();
        model->pressDigit(1);
        static_cast<void>(QTest::qWaitFor([&] { return program.frames() > frames; }, 100));
    }
    if (!QTest::qWaitFor([&] { return !model->isBusy() && model->flights().isEmpty() && model->fileCount() == 0; },
            120'000)) {
        std::fprintf(stderr, "the filing never finished\n");
        return 1;
    }
    program.waitForStillness(1000, 5000);
    QTest::qWait(1000);
    const double after = residentMegabytes();
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        std::printf("launch %.1f MB, after filing %.1f MB\n", launched, after);
    printBench(QStringLiteral("memory-after-300"), after, launched, QStringLiteral("MB"));
    return 0;
}
