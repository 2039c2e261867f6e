#pragma once

#include "OwnMounts.h"
#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>
#include <memory>

// Running the real program on the virtual X display of an Xvfb test, and driving it.

// The program built beside the tests.
inline QString program()
{
    return qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath()) + "/bin/varnholt";
}

// Runs xdotool with the arguments and returns what it printed.
inline QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(waitBudget(10'000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The program's main window on the display (its X window id), empty while it is not mapped. It is
// found by the process and by its size, which is never below the window's minimum: the title
// changes with the source shown, and the tray's icon is a window of the process too.
inline QString mainWindowOf(const QProcess& varnholt)
{
    const QStringList windows
        = xdotool({"search", "--onlyvisible", "--pid", QString::number(varnholt.processId())}).split('\n');
    for (const QString& window : windows) {
        if (window.isEmpty())
            continue;
        const QString shell = xdotool({"getwindowgeometry", "--shell", window});
        static const QRegularExpression width(R"(WIDTH=(\d+))");
        const auto match = width.match(shell);
        if (match.hasMatch() && match.captured(1).toInt() >= 1000)
            return window;
    }
    return {};
}

// A helper program on the virtual display for as long as the test runs.
class DisplayHelper
{
public:
    DisplayHelper(const QString& program, const QStringList& arguments)
    {
        m_process.start(program, arguments);
    }
    ~DisplayHelper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    DisplayHelper(const DisplayHelper&) = delete;
    DisplayHelper& operator=(const DisplayHelper&) = delete;

    bool isRunning() { return m_process.waitForStarted(waitBudget(3000)); }

private:
    QProcess m_process;
};

// trayer's arguments: an XEmbed tray in the top right corner of the screen.
inline QStringList trayHostArguments()
{
    return {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
        "true", "--expand", "true"};
}

// The virtual display made a desktop as people have one: a window manager (openbox), which closes
// windows as their close buttons do, and a tray (trayer).
class Desktop
{
public:
    Desktop()
    {
        if (!m_windowManager.isRunning()) {
            m_missing = "openbox is not installed";
        } else if (!waitUntil([] { return xdotool({"get_desktop"}) == "0"; })) {
            m_missing = "openbox manages no desktop";
        } else {
            m_tray = std::make_unique<DisplayHelper>("trayer", trayHostArguments());
            if (!m_tray->isRunning())
                m_missing = "trayer is not installed";
            else if (!waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
                m_missing = "trayer shows no tray";
        }
    }

    // What is missing for the desktop; empty when it is complete.
    const QString& missing() const { return m_missing; }

private:
    DisplayHelper m_windowManager {"openbox", {"--sm-disable"}};
    std::unique_ptr<DisplayHelper> m_tray;
    QString m_missing;
};

// Starts the program, gives its window the keyboard and waits until the window is drawn; true
// when it is. The process forwards its output to the test's, or what `channels` says. It sees the
// drives the test made, and no other.
inline bool startProgram(
    QProcess& varnholt, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
{
    if (!writeOwnMountTable()) {
        std::fprintf(stderr, "couldn't write the program's mount table\n");
        return false;
    }
    varnholt.setProgram(program());
    varnholt.setProcessChannelMode(channels);
    varnholt.start();
    if (!varnholt.waitForStarted())
        return false;
    QString window;
    if (!waitUntil(
            [&] {
                window = mainWindowOf(varnholt);
                return !window.isEmpty();
            },
            2 * eventWait))
        return false;
    xdotool({"windowfocus", "--sync", window});
    // A window found is not yet drawn: on a busy machine its first frame can take seconds.
    // Read from the window itself, which a window manager may have placed anywhere on the screen.
    return waitUntil(
        [&] {
            const QImage drawn = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
            return !drawn.isNull() && drawn.pixel(20, 20) != qRgb(0, 0, 0);
        },
        2 * eventWait);
}

#ifdef A11Y_SCRIPTS
#include <QDBusConnection>
#include <QDBusConnectionInterface>

// The desktop's accessibility bus, over which a test reads and drives the program as a screen
// reader does. Start it before the program, and start the program in accessibleEnvironment().
class AccessibilityBus
{
public:
    AccessibilityBus()
    {
        m_launcher.start("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately"});
        m_ready = m_launcher.waitForStarted() && waitUntil([] {
            const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
            return bus && bus->isServiceRegistered("org.a11y.Bus").value();
        });
    }
    ~AccessibilityBus()
    {
        m_launcher.terminate();
        m_launcher.waitForFinished(waitBudget(5'000));
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool isReady() const { return m_ready; }

    static QProcessEnvironment accessibleEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return environment;
    }

private:
    QProcess m_launcher;
    bool m_ready = false;
};

// Starts the program as startProgram() does, in accessibleEnvironment(): a screen reader can read it.
inline bool startReadableProgram(QProcess& varnholt)
{
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    return startProgram(varnholt);
}

// Waits until the program shows what a screen reader would read: a showing object named as each
// of `names` (a name with a leading "~": one whose name holds the rest), and the keyboard on the
// control named `focused`, when given. With `anywhere`, objects off screen count as well. False,
// with what never came printed, once the budget is spent.
inline bool waitForNames(
    const QProcess& program, const QStringList& names, const QString& focused = {}, bool anywhere = false)
{
    QStringList arguments {A11Y_SCRIPTS "/wait_for_names.py", QString::number(program.processId()),
        QString::number(waitBudget(eventWait) / 1000)};
    if (!focused.isEmpty())
        arguments += {"--focused", focused};
    if (anywhere)
        arguments += "--anywhere";
    QProcess waiting;
    waiting.setProcessChannelMode(QProcess::ForwardedChannels);
    waiting.start("/usr/bin/python3", arguments + names);
    return waiting.waitForFinished(waitBudget(2 * eventWait)) && waiting.exitStatus() == QProcess::NormalExit
        && waiting.exitCode() == 0;
}

// Waits, as waitForNames does, until each of `names` shows, with no showing control or dialog of the
// program unnamed and no group of radio buttons without one checked: its open windows read well.
inline bool readsWellNow(const QProcess& program, const QStringList& names)
{
    return waitForNames(program, QStringList {"--named"} + names);
}

// Goes round the program's window with Tab alone (see tab_order.py for the arguments): true when
// every control on the way and each name asked for was reached, or the one to stop at.
inline bool tabRound(const QProcess& program, const QStringList& arguments)
{
    QProcess round;
    round.setProcessChannelMode(QProcess::ForwardedChannels);
    round.start("/usr/bin/python3",
        QStringList {A11Y_SCRIPTS "/tab_order.py", QString::number(program.processId()),
            QString::number(waitBudget(eventWait) / 1000)}
            + arguments);
    return round.waitForFinished(waitBudget(8 * eventWait)) && round.exitStatus() == QProcess::NormalExit
        && round.exitCode() == 0;
}

// Presses the showing control of that role and name as a person would (see press_control.py);
// false when none came within the budget. Mouse button 3 opens the control's context menu; button
// 0 presses it through its action, as a screen reader does, wherever it is on screen.
inline bool pressControl(const QProcess& program, const QString& role, const QString& name, int button = 1)
{
    QProcess press;
    press.setProcessChannelMode(QProcess::ForwardedChannels);
    press.start("/usr/bin/python3",
        {A11Y_SCRIPTS "/press_control.py", QString::number(program.processId()), role, name,
            QString::number(waitBudget(eventWait) / 1000), QString::number(button)});
    return press.waitForFinished(waitBudget(2 * eventWait)) && press.exitStatus() == QProcess::NormalExit
        && press.exitCode() == 0;
}
#endif

// Saves what the display shows under the test's artefacts.
inline bool saveScreen(const QString& name)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
        artefactFolder() + "/" + name + ".png");
}
