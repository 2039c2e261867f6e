/*
 * Starts a dbus-daemon in a temporary folder, reads the address it prints, and opens named
 * connections to that address, which the destructor closes before it kills the daemon.
 */
#pragma once

#include "TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of the test's own, so that nothing reaches the desktop running the tests.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty())
            return;
        const QString config = writeFile(m_dir.filePath("bus.conf"),
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(m_dir.path())
                .toUtf8());
        // With --nofork the daemon stays the process m_daemon holds, so kill() reaches it;
        // descriptor 1 is its standard output, read below.
        m_daemon.start(program, {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!m_daemon.waitForReadyRead(waitBudget(5000)))
            return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // A connection to the bus under that name, closed with the bus.
    QDBusConnection connect(const QString& name)
    {
        // Qt keeps connections by name for the whole process: a name still in use would give back
        // the existing connection, whatever its address.
        m_connections.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    // Empty when dbus-daemon isn't found or prints nothing in time.
    QString address;

private:
    QStringList m_connections;
    // Declared before m_daemon, so the folder with the configuration and socket outlives it.
    QTemporaryDir m_dir;
    QProcess m_daemon;
};
