#include "platform/AudioEngine.h"
#include "TestSupport.h"
#include "motion/Tones.h"
#include "platform/Preferences.h"
#include "platform/RestartableDelay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// The desktop's audio output, on a sound server of the test's own and on none: it plays, or says
// why not at once and goes on in silence. Qt's audio connects to one server for the life of a
// process, so each case runs in a child pointed at its server by PULSE_SERVER.

namespace {

void sayAudioStep(const QString& line)
{
    std::printf("audio: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// The child: the program's tones on the device, then the engine itself. Its standard output holds
// one "audio: " line per step, between the lines the program itself prints.
int exerciseDeviceAudio()
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("settings.ini")));
    preferences.setValue(QStringLiteral("soundEffects"), true);
    preferences.setValue(QStringLiteral("soundVolume"), 0.0);
    {
        Tones tones(makeDeviceAudioEngine(), preferences, std::make_unique<TimerDelay>());
        sayAudioStep("made tones");
        tones.playThump();
        sayAudioStep("thumped");
    }

    auto engine = makeDeviceAudioEngine();
    const int voice = engine->addVoice();
    const auto running = [&] { return QStringLiteral("running %1").arg(engine->isRunning()); };
    sayAudioStep(running());
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> error = engine->start();
    const qint64 took = clock.elapsed();
    sayAudioStep(QStringLiteral("started in %1 ms: %2").arg(took).arg(error ? *error : QStringLiteral("ok")));
    sayAudioStep(running());
    engine->setVolume(0.0f);
    engine->play(voice, std::make_shared<const Samples>(Samples(441, 0.1f)));
    engine->pause();
    sayAudioStep(QStringLiteral("paused, ") + running());
    if (!error) {
        const std::optional<QString> again = engine->start();
        sayAudioStep(
            QStringLiteral("started again: %1, ").arg(again ? *again : QStringLiteral("ok")) + running());
    }
    return 0;
}

const bool audioChildRegistered = registerChildWork("device-audio", &exerciseDeviceAudio);

// What the child printed on the sound server `server`; empty when it didn't end well.
QStringList deviceAudioLines(const QString& server)
{
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("VARNHOLT_TEST_CHILD", "device-audio");
    variables.insert("PULSE_SERVER", server);
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(waitBudget(eventWait)) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        return {};
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A PulseAudio server of the test's own whose only sink plays into nothing, on a socket in a
// folder of its own: sound works here as on a desktop, on any machine.
class NullSoundServer
{
public:
    NullSoundServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            m_missing = QStringLiteral("pulseaudio is not installed (scripts/install-deps installs it)");
            return;
        }
        const QString socket = m_folder.filePath(QStringLiteral("native"));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
            {"--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes", "-n",
                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                "--load=module-null-sink", "--log-target=stderr"});
        if (!m_server.waitForStarted(waitBudget(5'000))
            || !waitUntil([&] { return QFile::exists(socket) || m_server.state() == QProcess::NotRunning; })
            || !QFile::exists(socket)) {
            m_missing = QStringLiteral("pulseaudio didn't start: ") + QString::fromUtf8(m_server.readAll());
            return;
        }
        m_address = QStringLiteral("unix:") + socket;
    }
    ~NullSoundServer()
    {
        m_server.kill();
        m_server.waitForFinished(waitBudget(5'000));
    }
    NullSoundServer(const NullSoundServer&) = delete;
    NullSoundServer& operator=(const NullSoundServer&) = delete;

    const QString& missing() const { return m_missing; }
    const QString& address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_missing;
    QString m_address;
};

} // namespace

TEST(DeviceAudioEngine, PlaysPausesAndResumesOnASoundServer)
{
    const NullSoundServer server;
    if (!server.missing().isEmpty())
        GTEST_SKIP() << server.missing().toStdString();
    const QStringList lines = deviceAudioLines(server.address());
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    // Making the tones touches no device, and playing them prints nothing when sound works.
    EXPECT_EQ(lines.mid(0, 2), QStringList({"audio: made tones", "audio: thumped"}));
    EXPECT_EQ(lines[2], "audio: running 0");
    EXPECT_TRUE(lines[3].startsWith("audio: started in ") && lines[3].endsWith(": ok"))
        << lines[3].toStdString();
    EXPECT_EQ(lines.mid(4),
        QStringList({"audio: running 1", "audio: paused, running 0", "audio: started again: ok, running 1"}));
}

TEST(DeviceAudioEngine, WithoutASoundServerSaysWhyAtOnceAndStaysSilent)
{
    const QTemporaryDir nowhere;
    const QStringList lines = deviceAudioLines(QStringLiteral("unix:") + nowhere.filePath("none"));
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    // The tones say why in the program's one console line, and only when asked to play.
    EXPECT_EQ(lines[0], "audio: made tones");
    EXPECT_TRUE(lines[1].startsWith("Varnholt: couldn't start sounds: ") && lines[1].size() > 33)
        << lines[1].toStdString();
    EXPECT_EQ(lines.mid(2, 2), QStringList({"audio: thumped", "audio: running 0"}));
    static const QRegularExpression started(R"(^audio: started in (\d+) ms: (.+)$)");
    const QRegularExpressionMatch match = started.match(lines[4]);
    ASSERT_TRUE(match.hasMatch()) << lines[4].toStdString();
    EXPECT_LT(match.captured(1).toInt(), waitBudget(10'000))
        << "no waiting on a sound server that isn't there";
    EXPECT_NE(match.captured(2), "ok");
    EXPECT_EQ(lines.mid(5), QStringList({"audio: running 0", "audio: paused, running 0"}));
}
