/*
 * Checks that one home folder has one running program: an instance claims the folder, and a later
 * launch reaches it over a local socket, asks it to show its window and ends. The tests play one
 * side in this process with a SingleInstance and start the built program as the other. Both sides
 * take the home folder from the environment, so it has to be set before either is made. The last
 * test covers a folder that can't be claimed at all.
 */
#include "shell/SingleInstance.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/mount.h>

namespace {

// The build folder is VARNHOLT_BUILD_DIR or, when that is unset, the current folder: /tmp/build
// gives /tmp/build/bin/varnholt.
QString program()
{
    return qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath()) + "/bin/varnholt";
}

// Starts the program with this test's home folders.
std::unique_ptr<QProcess> startProgram()
{
    auto process = std::make_unique<QProcess>();
    // The variables are copied at this call, so a qputenv() made earlier in the test reaches the
    // program too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->start(program(), {});
    // The caller owns the process. QProcess kills a program that still runs when it is destroyed,
    // so a failed assertion leaves none behind.
    return process;
}

// Launches the program while `running` holds the instance: it must ask for the window and end.
void expectHandOff(SingleInstance& running)
{
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    const auto second = startProgram();
    // wait() runs the event loop in which `running` can answer its socket, and waitForFinished()
    // does not. The signal therefore has to be awaited first.
    EXPECT_TRUE(shown.wait(waitBudget(eventWait)));
    ASSERT_TRUE(second->waitForFinished(waitBudget(eventWait)));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(shown.count(), 1);
}

// One try of at most 100 ms; the caller repeats it through waitUntil(). The connection closes on
// return without having sent anything.
bool listens(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(100);
}

} // namespace

TEST(SingleInstance, ASecondLaunchAsksTheRunningOneToShowAndEnds)
{
    TestEnvironment environment;
    SingleInstance running(homeFolder());
    ASSERT_TRUE(running.claim());
    expectHandOff(running);
    // It ended before its model could read or write the state.
    EXPECT_FALSE(QFileInfo::exists(AppState::filePath()));
}

TEST(SingleInstance, ALockLeftByAProcessThatDiedIsTakenOver)
{
    TestEnvironment environment;
    const auto first = startProgram();
    SingleInstance probe(homeFolder());
    // The probe never claims the folder, it only supplies the server name. Once something listens
    // there, the first program holds the instance; killed any earlier, it might leave nothing to
    // take over.
    ASSERT_TRUE(waitUntil([&] { return listens(probe.serverName()); }));
    // kill() sends SIGKILL, so the program can't tidy up after itself, and waiting for its end
    // makes sure that it is gone before the next claim.
    first->kill();
    first->waitForFinished();

    SingleInstance next(homeFolder());
    ASSERT_TRUE(next.claim());
    expectHandOff(next);
}

TEST(SingleInstance, TheSocketAcceptsOnlyTheShowRequest)
{
    TestEnvironment environment;
    SingleInstance running(homeFolder());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    // Near misses of the real request: no closing newline, a second line after a good one, an
    // empty token, two tokens, and a single token of 600 letters.
    for (const QByteArray& message :
        {QByteArray("quit\n"), QByteArray("show"), QByteArray("show\nquit\n"), QByteArray(4096, 'x'),
            QByteArray("show \n"), QByteArray("show a b\n"), "show " + QByteArray(600, 't') + "\n"}) {
        QLocalSocket socket;
        // The spy is set up before connecting, so that an early drop is not missed.
        QSignalSpy dropped(&socket, &QLocalSocket::disconnected);
        socket.connectToServer(running.serverName());
        ASSERT_TRUE(socket.waitForConnected(waitBudget(eventWait)));
        socket.write(message);
        // The instance drops the peer once it has seen enough, or after a second of silence.
        EXPECT_TRUE(dropped.wait(waitBudget(eventWait))) << message.left(16).constData();
    }
    // Each peer has been dropped by now, so no message is still waiting to be read that could
    // raise the count later.
    EXPECT_EQ(shown.count(), 0);

    QLocalSocket socket;
    socket.connectToServer(running.serverName());
    ASSERT_TRUE(socket.waitForConnected(waitBudget(eventWait)));
    socket.write(SingleInstance::showRequest());
    EXPECT_TRUE(shown.wait(waitBudget(eventWait)));
    // A request without a token still carries the argument, as an empty string.
    EXPECT_EQ(shown.last().at(0).toString(), "");

    // A launch on Wayland passes on the token its launcher gave it.
    QLocalSocket withToken;
    withToken.connectToServer(running.serverName());
    ASSERT_TRUE(withToken.waitForConnected(waitBudget(eventWait)));
    withToken.write(SingleInstance::showRequest("kwin-1234_TIME5"));
    EXPECT_TRUE(shown.wait(waitBudget(eventWait)));
    EXPECT_EQ(shown.last().at(0).toString(), "kwin-1234_TIME5");
}

// A home folder that can't be made or written is no sign of another instance: the program says
// which folder and why, and ends with an error.
TEST(SingleInstance, AHomeFolderThatCannotBeWrittenIsReportedAndEndsTheProgramWithAnError)
{
    TestEnvironment environment;
    // A path below a plain file can't be made by any user, root included, so this case needs no
    // mount.
    const QString blocker = writeFile(environment.root() + "/plain-file");
    const QString readOnly = environment.root() + "/read-only";
    QDir().mkpath(readOnly);
    // A read-only mount stops root as well, which permission bits would not.
    const bool mounted
        = ::mount("varnholt-test", QFile::encodeName(readOnly).constData(), "tmpfs", MS_RDONLY, nullptr) == 0;
    // Unmounts on every way out of the test, a failed assertion included. It is declared after
    // `environment`, so it runs before that is destroyed, and MNT_DETACH works even if the folder
    // is still in use.
    const struct Unmount
    {
        QByteArray point;
        bool mounted;
        ~Unmount()
        {
            if (mounted)
                ::umount2(point.constData(), MNT_DETACH);
        }
    } unmount {QFile::encodeName(readOnly), mounted};

    const struct
    {
        QString home;
        QString reason;
    } cases[] = {
        {blocker + "/home", "Not a directory"},
        {readOnly, "Read-only file system"},
        {readOnly + "/home", "Read-only file system"},
    };
    for (const auto& c : cases) {
        // Without the mount the folder is an ordinary writable one and the claim would succeed.
        // The case below the plain file still runs.
        if (!mounted && c.home.startsWith(readOnly)) {
            std::cout << "skipped " << qPrintable(c.home) << ": a read-only mount needs root\n";
            continue;
        }
        // Set for both sides: homeFolder() reads it here, and the program started below inherits
        // it.
        qputenv("VARNHOLT_HOME", QFile::encodeName(c.home));
        SingleInstance instance(homeFolder());
        EXPECT_FALSE(instance.claim()) << qPrintable(c.home);
        EXPECT_EQ(instance.homeProblem(), c.reason) << qPrintable(c.home);

        const auto program = startProgram();
        ASSERT_TRUE(program->waitForFinished(waitBudget(eventWait)));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program->exitCode(), 0) << qPrintable(c.home);
        const QString printed = QString::fromUtf8(program->readAllStandardError());
        EXPECT_TRUE(printed.contains("Varnholt: couldn't use the folder " + c.home + ": " + c.reason + "\n"))
            << qPrintable(printed);
    }
}
