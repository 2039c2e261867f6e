/*
 * Prints benchmark results and holds the pieces the benchmarks build on: timers, medians, a noise
 * file, a ready state and a window with the deck. A caller times its own work and a reference and
 * hands both to printBench, where for times a ratio under 1 means ours was faster. For a first
 * frame, the DeckWindow is made before the clock starts, then show and waitForFrame follow. The
 * DeckWindow has to outlive the window it gives out, because its engine runs that window's QML.
 */
#include "BenchSupport.h"
#include "engine/TriageModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

void printBench(const QString& name, double ours, double reference, const QString& unit)
{
    // A reference of zero or less gives ratio 0 instead of a division by zero; 50 against 200
    // gives 0.250.
    const double ratio = reference > 0 ? ours / reference : 0;
    std::printf("BENCH %s ratio=%.3f ours=%.3f%s ref=%.3f%s\n", qPrintable(name), ratio, ours,
        qPrintable(unit), reference, qPrintable(unit));
    std::fflush(stdout);
}

void printBenchSkipped(const QString& name, const QString& why)
{
    std::printf("BENCH %s skipped: %s\n", qPrintable(name), qPrintable(why));
    std::fflush(stdout);
}

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Three runs give index 1, the middle one; `runs` must be at least 1, or there is no element
    // to read.
    return times[times.size() / 2];
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double commandMilliseconds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // There is no time limit, and a program that can't be started also ends up here. The time
    // returned below includes starting the process.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

bool writeNoise(const QString& path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    quint64 state = seed;
    // `written` advances by whole chunks and `part` trims the last: 5 MiB goes out as 4 MiB and
    // then 1 MiB.
    for (qint64 written = 0; written < size; written += chunk.size()) {
        auto* words = reinterpret_cast<quint64*>(chunk.data());
        for (qsizetype index = 0; index < chunk.size() / 8; ++index) {
            // The state carries over from chunk to chunk, so they differ, while the same seed
            // gives the same file. A seed of 0 would stay 0 and fill the file with zeros.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[index] = state;
        }
        const qint64 part = std::min<qint64>(chunk.size(), size - written);
        if (file.write(chunk.constData(), part) != part)
            return false;
    }
    return true;
}

AppState benchState(const QString& folder)
{
    AppState state;
    state.projects = {{QUuid::createUuid(), "Acme", folder, 1, {}, true, std::nullopt, std::nullopt}};
    state.onboarded = true;
    return state;
}

DeckWindow::DeckWindow()
{
    m_engine.addImportPath("qrc:/");
    m_component.setData(
        "import QtQuick\nimport Varnholt\nimport Varnholt.Core\n"
        "Window {\n"
        "    id: window\n"
        "    width: 1200; height: 860; visible: true; color: Theme.window\n"
        "    required property TriageModel triage\n"
        "    property FrameStore frames: store\n"
        "    FrameStore { id: store; space: screen }\n"
        "    Item {\n"
        "        id: screen\n"
        "        anchors.fill: parent\n"
        "        CardDeck { anchors.centerIn: parent; triageModel: window.triage; frames: store }\n"
        "        FlightLayer { anchors.fill: parent; triageModel: window.triage; frames: store }\n"
        "    }\n"
        "}\n",
        QUrl("bench.qml"));
}

std::unique_ptr<QQuickWindow> DeckWindow::show(TriageModel* model)
{
    std::unique_ptr<QQuickWindow> window;
    if (m_component.isReady()) {
        // `triage` is a required property, so it has to be given at creation; set afterwards, it
        // would make the creation fail.
        window.reset(qobject_cast<QQuickWindow*>(
            m_component.createWithInitialProperties({{"triage", QVariant::fromValue(model)}})));
    }
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(m_component.errorString()));
    return window;
}

bool DeckWindow::waitForFrame(QQuickWindow* window, int milliseconds)
{
    bool shown = false;
    const QMetaObject::Connection drawn
        = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { shown = true; });
    QElapsedTimer clock;
    clock.start();
    while (!shown && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // The lambda writes to a local variable, so the connection must be gone before this returns.
    QObject::disconnect(drawn);
    return shown;
}
