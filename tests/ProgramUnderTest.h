#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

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

// Starts the program, gives its window the keyboard and waits until the window is drawn; true
// when it is. The process forwards its output to the test's.
inline bool startProgram(QProcess& varnholt)
{
    varnholt.setProgram(program());
    varnholt.setProcessChannelMode(QProcess::ForwardedChannels);
    varnholt.start();
    if (!varnholt.waitForStarted())
        return false;
    QString window;
    if (!QTest::qWaitFor(
            [&] {
                window = xdotool({"search", "--onlyvisible", "--name", "^Varnholt$"}).section('\n', 0, 0);
                return !window.isEmpty();
            },
            waitBudget(15'000)))
        return false;
    xdotool({"windowfocus", "--sync", window});
    // A window found is not yet drawn: on a busy machine its first frame can take seconds.
    return QTest::qWaitFor(
        [] {
            return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(20, 20) != qRgb(0, 0, 0);
        },
        waitBudget(15'000));
}

// Saves what the display shows under the test's artefacts.
inline bool saveScreen(const QString& name)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
        artefactFolder() + "/" + name + ".png");
}
