/*
 * Runs the whole program inside a benchmark's own process and measures it from there. The home
 * comes first: it writes the settings, and fill() adds files and a saved state, so both belong
 * before the program starts and reads them. The running program then counts the frames its windows
 * show, and the waits watch that count while the event loop turns. The free functions read the
 * kernel's figures, make and count files, or run another program alongside.
 */
#include "ProgramSupport.h"

#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "model/AppState.h"
#include "motion/Feedback.h"
#include "platform/Preferences.h"
#include "shell/Scenes.h"
#include "shell/VarnholtApp.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

ProgramHome::ProgramHome()
{
    QDir().mkpath(m_environment.root() + "/home/.config/Varnholt");
    QFile settings(m_environment.root() + "/home/.config/Varnholt/Varnholt.ini");
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[General]\nbatchDownloads=off\n");
}

void ProgramHome::fill(int pictures, int notes) const
{
    QDir().mkpath(downloads());
    QDir().mkpath(projectFolder());
    for (int index = 0; index < pictures; ++index) {
        QImage image(1200, 800, QImage::Format_RGB32);
        // Each hue is 37 degrees on from the last, and as 37 and 360 share no factor, 360 pictures
        // pass before one comes back: number 10 gets 370 % 360 = 10.
        image.fill(QColor::fromHsv(index * 37 % 360, 160, 220));
        image.save(downloads() + QStringLiteral("/Photo %1.jpg").arg(index));
    }
    for (int index = 0; index < notes; ++index) {
        QFile file(downloads() + QStringLiteral("/Notes %1.txt").arg(index));
        if (file.open(QIODevice::WriteOnly))
            file.write("notes");
    }
    AppState state;
    state.onboarded = true;
    state.lastSeen = QMap<QString, QDateTime>();
    state.sources = {{QUuid::createUuid(), "Downloads", downloads(), "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", projectFolder(), 0, {}, true, std::nullopt, std::nullopt}};
    state.save();
}

RunningProgram::RunningProgram()
{
    VarnholtApp::tuneMemory();
    registerFeedbackDefaults();
    registerSortingDefaults();
    m_model = std::make_unique<AppModel>(std::nullopt);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_scenes = std::make_unique<Scenes>(*m_engine, Preferences::shared(), [] { return false; });
    if (!m_scenes->load([this] { m_graphics.finish(); }))
        qFatal("the main window did not load");
    m_scenes->launch(false);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            // A render thread may send this signal. Naming the window as context brings the count
            // to the window's own thread, so it needs no lock but moves only while events are
            // handled there.
            QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [frames = m_frames] { ++*frames; });
        }
    }
}

RunningProgram::~RunningProgram()
{
    // Taken down in the reverse order of making, as the scenes were built on the engine and what
    // the engine loaded may still use the model.
    m_scenes->closeAll();
    m_scenes.reset();
    m_engine.reset();
    m_model.reset();
}

TriageModel* RunningProgram::triage() const
{
    return m_model->sources().activeTriageModel();
}

QQuickWindow* RunningProgram::mainWindow() const
{
    return m_scenes->mainWindow();
}

bool RunningProgram::waitForDeck(int cards)
{
    const bool shown = QTest::qWaitFor(
        [&] {
            TriageModel* model = triage();
            return model && !model->isLoading() && model->fileCount() >= cards && frames() > 0;
        },
        60'000);
    if (!shown)
        std::fprintf(stderr, "the deck never showed\n");
    return shown;
}

void RunningProgram::waitForStillness(int milliseconds, int budget)
{
    QElapsedTimer total;
    total.start();
    // The budget is looked at only between waits: with 1000 and 5000, a wait begun at 4,900 ms
    // still runs to about 5,900. The caller isn't told whether stillness came.
    while (total.elapsed() < budget) {
        const int before = frames();
        QTest::qWait(milliseconds);
        if (frames() == before)
            return;
    }
}

void idleFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    // The second field counts resident pages: 25,600 pages of 4,096 bytes make 100 MB here. A
    // result of 0 means the figure couldn't be read.
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : 0;
}

double cpuSeconds()
{
    rusage usage {};
    // Covers all threads of this process, a render thread too, but no child processes.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void makeNotes(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int index = 0; index < count; ++index) {
        const QByteArray path
            = QFile::encodeName(folder + QStringLiteral("/Notes %1.txt").arg(index, 5, 10, QChar(u'0')));
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (descriptor >= 0) {
            static_cast<void>(::write(descriptor, "notes", 5));
            ::close(descriptor);
        }
    }
}

int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

bool runBeside(const QString& program, const QStringList& arguments, int budget)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    // Waiting this way keeps the event loop turning, so the window can still answer what the other
    // program does to it; waitForFinished() would block it.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, budget)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool focusWindow(QQuickWindow* window)
{
    window->requestActivate();
    return runBeside(QStringLiteral("xdotool"),
               {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())},
               10'000)
        && QTest::qWaitFor([&] { return window->isActive(); }, 10'000);
}

bool typeKeys(const QString& key, int count, int interval)
{
    QStringList typing {QStringLiteral("key"), QStringLiteral("--delay"), QString::number(interval)};
    for (int index = 0; index < count; ++index)
        typing.append(key);
    // Four times the typing time plus 30 seconds: 100 keys 20 ms apart take 2 s and are given 38
    // s.
    return runBeside(QStringLiteral("xdotool"), typing, count * interval * 4 + 30'000);
}
