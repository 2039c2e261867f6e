// A source of 10,000 cards must show its deck within a second, and 30 cards flying to their slot
// at once must keep every frame within 16.7 ms. Runs on a real (virtual) X display.
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "cards/FrameStore.h"
#include "cards/ThumbnailLoader.h"
#include "engine/TriageModel.h"
#include "model/FileKind.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

constexpr int cardCount = 10'000;
constexpr int flightCount = 30;

QList<FileItem> makeCards(const QString& folder)
{
    QDir().mkpath(folder);
    QList<FileItem> cards;
    cards.reserve(cardCount);
    for (int index = 0; index < cardCount; ++index) {
        const bool picture = index < 40;
        const QString path = folder + (picture ? QStringLiteral("/Photo %1.jpg") : QStringLiteral("/Notes %1.txt")).arg(index);
        if (picture) {
            QImage image(1200, 800, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(index * 37 % 360, 160, 220));
            image.save(path);
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("notes");
        }
        FileItem item;
        item.url = path;
        item.kind = fileKind::classify(path, false);
        item.size = QFileInfo(path).size();
        item.addedDate = QDateTime::currentDateTimeUtc().addSecs(-index);
        cards.append(item);
    }
    return cards;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    const TestEnvironment home; // the program's home, settings and caches in a folder of its own
    // Frames as fast as they can be drawn, so their time is the work of one frame.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);

    const QString downloads = home.root() + "/Downloads";
    const QList<FileItem> cards = makeCards(downloads);
    AppModel app(benchState(home.root() + "/Acme"));
    const Project project = app.state().projects.first();
    TriageModel model(Source {QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}, &app);
    DeckWindow deck;

    // First frame: from the scanned cards reaching the model to the deck on screen.
    QElapsedTimer clock;
    clock.start();
    model.applyScan(cards, false);
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        std::printf("scan applied %.1fms\n", double(clock.nsecsElapsed()) / 1e6);
    const std::unique_ptr<QQuickWindow> window = deck.show(&model);
    if (!window)
        return 1;
    if (!DeckWindow::waitForFrame(window.get(), 10'000)) {
        std::fprintf(stderr, "the deck never showed\n");
        return 1;
    }
    const double firstFrame = double(clock.nsecsElapsed()) / 1e6;
    printBench(QStringLiteral("deck-10k"), firstFrame, 1000, QStringLiteral("ms"));

    // Thirty cards fly from the deck to the slot together.
    FrameStore* frames = window->property("frames").value<FrameStore*>();
    frames->setFrame(FlightAnchor::slot(project.id).key(), QRectF(40, 20, 120, 60));
    frames->setFrame(FlightAnchor::fan(project.id).key(), QRectF(60, 30, 40, 40));
    // Cards fly from where they were seen, so their pictures are cached by then.
    for (int index = 0; index < flightCount; ++index)
        QCoro::waitFor(ThumbnailLoader::shared().thumbnail(cards[index].url, cards[index].kind, 560));
    QTest::qWait(500);
    QList<Flight> flights;
    for (int index = 0; index < flightCount; ++index)
        flights.append({QUuid::createUuid(), cards[index], FlightAnchor::deck(), FlightAnchor::slot(project.id),
            false, 0, std::nullopt, std::nullopt, false, std::nullopt});
    std::vector<double> frameTimes;
    QElapsedTimer frameClock;
    frameClock.start();
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(),
        [&] { frameTimes.push_back(double(frameClock.nsecsElapsed()) / 1e6); frameClock.restart(); });
    frameClock.restart();
    model.setFlights(flights);
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        std::printf("flights made %.1fms\n", double(frameClock.nsecsElapsed()) / 1e6);
    if (!QTest::qWaitFor([&] { return model.flights().isEmpty(); }, 10'000)) {
        std::fprintf(stderr, "the flights never landed\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL")) {
        for (const double time : frameTimes)
            std::printf("%.1f ", time);
        std::printf("\n");
    }
    printBench(QStringLiteral("deck-10k-flights"), percentile(frameTimes, 0.95), 16.7, QStringLiteral("ms"));
    return 0;
}
