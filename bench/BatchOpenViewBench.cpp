// 50,000 files that arrived together must reach the screen as one batch card about as fast as the
// same folder does as 50,000 single cards. Each case runs in a process of its own (this program,
// started again with the case's name), so neither inherits the other's caches or memory.
#include "BenchSupport.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/Batching.h"
#include "engine/SourceScanner.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

constexpr int fileCount = 50'000;

void makeFiles(const QString& folder)
{
    QDir().mkpath(folder);
    const char* const extensions[] = {"txt", "pdf", "zip", "csv", "md"};
    for (int index = 0; index < fileCount; ++index) {
        const QByteArray path = QFile::encodeName(folder
            + QStringLiteral("/Export %1.%2")
                  .arg(index, 5, 10, QChar(u'0'))
                  .arg(QLatin1String(extensions[index % 5])));
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (descriptor >= 0) {
            static_cast<void>(::write(descriptor, "x", 1));
            ::close(descriptor);
        }
    }
}

// The peak resident memory of this process, in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// From the scan to the first frame of the deck, in milliseconds; prints "<ms> <peak MB>".
int runCase(const QString& folder, Batching batching)
{
    AppModel app(benchState(QDir::tempPath() + "/Acme"));
    TriageModel model(Source {QUuid::createUuid(), "Downloads", folder, "arrow.down.circle"}, &app);
    DeckWindow deck;

    QElapsedTimer clock;
    clock.start();
    const SourceScanner::ScanResult scanned = SourceScanner::scan(folder, true, batching, false);
    model.applyScan(scanned.items, false);
    const std::unique_ptr<QQuickWindow> window = deck.show(&model);
    if (!window)
        return 1;
    if (!DeckWindow::waitForFrame(window.get(), 120'000)) {
        std::fprintf(stderr, "the deck never showed\n");
        return 1;
    }
    std::printf("%.1f %.0f\n", double(clock.nsecsElapsed()) / 1e6, peakMegabytes());
    return 0;
}

// Runs one case in a process of its own: {milliseconds, peak MB}, or {-1, 0} when it failed.
std::pair<double, double> timeCase(const QString& folder, const QString& batching)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), batching, folder});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {-1, 0};
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--case") {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setSwapInterval(0);
        QSurfaceFormat::setDefaultFormat(format);
        QApplication application(argc, argv);
        const std::optional<Batching> batching = batching::fromString(QString::fromUtf8(argv[2]));
        return batching ? runCase(QFile::decodeName(argv[3]), *batching) : 2;
    }

    QCoreApplication application(argc, argv);
    const TestEnvironment home; // the program's home, settings and caches in a folder of its own
    const QString downloads = home.root() + "/Downloads";
    makeFiles(downloads);
    // Once untimed, so that both cases find the folder's entries cached.
    static_cast<void>(SourceScanner::scan(downloads, true, Batching::off, false));

    const auto [unbatched, unbatchedMemory] = timeCase(downloads, batching::rawValue(Batching::off));
    const auto [batched, batchedMemory] = timeCase(downloads, batching::rawValue(Batching::sitting));
    if (unbatched < 0 || batched < 0)
        return 1;
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        std::printf("peak memory: batched %.0f MB, unbatched %.0f MB\n", batchedMemory, unbatchedMemory);
    printBench(QStringLiteral("batch-open-50k"), batched, unbatched, QStringLiteral("ms"));
    return 0;
}
