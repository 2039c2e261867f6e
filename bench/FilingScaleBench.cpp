// A keystroke costs the same whatever the deck holds: 100 cards filed one after another from a
// folder of 50,000 files, against the same from a folder of 500. Each filing is timed from the key
// to its file moved and its card landed, as the sorting screen would see it; the median of three
// rounds counts.
#include "BenchSupport.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/RunningFileTasks.h"
#include "engine/TriageModel.h"
#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int filings = 100; // in a round
constexpr int rounds = 3; // the median counts

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A folder of files, its project and the sorting model over them, scanned and ready.
struct Deck
{
    Deck(const QString& root, int cards)
        : folder(root + QStringLiteral("/Downloads %1").arg(cards))
        , project {QUuid::createUuid(), "Acme", root + QStringLiteral("/Acme %1").arg(cards), 1, {}, true,
              std::nullopt, std::nullopt}
        , app(state(project))
        , model(Source {QUuid::createUuid(), "Downloads", folder, "arrow.down.circle"}, &app)
        , size(cards)
    {
        QDir().mkpath(project.rootPath);
    }

    static AppState state(const Project& project)
    {
        AppState state;
        state.projects = {project};
        state.onboarded = true;
        return state;
    }

    bool start()
    {
        QDir().mkpath(folder);
        for (int index = 0; index < size; ++index) {
            QFile file(folder + QStringLiteral("/Notes %1.txt").arg(index));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write("notes");
        }
        model.start();
        return waitFor([&] { return !model.isLoading() && !model.isScanning(); }, 60'000)
            && model.queue().size() == size;
    }

    // Milliseconds for one round of filings; -1 when a file did not move.
    double fileRound()
    {
        const qsizetype before = model.queue().size();
        QElapsedTimer clock;
        clock.start();
        for (int filing = 0; filing < filings; ++filing) {
            model.pressDigit(1);
            if (!waitFor([&] { return model.movingIDs().isEmpty(); }, 10'000))
                return -1;
            // The screen lands each card as its flight ends.
            const QList<Flight> flights = model.flights();
            for (const Flight& flight : flights)
                model.land(flight.id);
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        return model.queue().size() == before - filings ? elapsed : -1;
    }

    QString folder;
    Project project;
    AppModel app;
    TriageModel model;
    int size;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    const TestEnvironment home; // the program's home, settings and caches in a folder of its own
    QCoreApplication application(argc, argv);
    // One card per file, and no sound to play on each landing.
    Preferences::shared().setValue(QStringLiteral("batchDownloads"), QStringLiteral("off"));
    Preferences::shared().setValue(QStringLiteral("soundEffects"), false);
    Preferences::shared().setValue(QStringLiteral("haptics"), false);

    Deck small(root.path(), 500);
    Deck large(root.path(), 50'000);
    if (!small.start() || !large.start()) {
        std::fprintf(stderr, "the folders could not be scanned\n");
        return 1;
    }
    // Rounds taken in turns, so that the machine's load weighs on both alike.
    std::vector<double> smallRounds;
    std::vector<double> largeRounds;
    for (int round = 0; round < rounds; ++round) {
        smallRounds.push_back(small.fileRound());
        largeRounds.push_back(large.fileRound());
        if (smallRounds.back() < 0 || largeRounds.back() < 0) {
            std::fprintf(stderr, "the filings did not finish\n");
            return 1;
        }
    }
    waitFor([] { return RunningFileTasks::shared().count() == 0; }, 10'000);
    printBench(
        QStringLiteral("filing-scale"), median(largeRounds), median(smallRounds), QStringLiteral("ms"));
    return 0;
}
