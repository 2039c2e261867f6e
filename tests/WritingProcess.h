#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QString>

// Another program writing a file: a shell that holds the file open for appending until it is
// stopped, either quietly or adding a line ("line 1", "line 2", …) every tenth of a second, as a
// recording or a download tool that writes without a partial name does.
class WritingProcess
{
public:
    enum class Pace { quiet, lineEveryTenth };

    WritingProcess(const QString& path, Pace pace)
    {
        // Stopped between two commands, never while a command it started might still hold the file:
        // a pause just forked has the file open until it closes its copy of the descriptor.
        const QString script = pace == Pace::quiet
            ? QStringLiteral("exec 3>>\"$1\" || exit 1; echo open; exec sleep 600")
            : QStringLiteral("trap 'exit 0' TERM; exec 3>>\"$1\" || exit 1; echo open; i=0; "
                             "while :; do i=$((i+1)); echo \"line $i\" >&3; sleep 0.1 3>&-; done");
        m_shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
    }
    ~WritingProcess() { stop(); }
    WritingProcess(const WritingProcess&) = delete;
    WritingProcess& operator=(const WritingProcess&) = delete;

    // Whether it has the file open, waiting for it to say so.
    [[nodiscard]] bool opened()
    {
        return waitUntil([&] { return m_shell.canReadLine() || m_shell.state() == QProcess::NotRunning; })
            && m_shell.readLine() == "open\n";
    }

    // Ends it; the file is closed when this returns.
    void stop()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.terminate();
        if (!m_shell.waitForFinished(waitBudget(10000))) {
            m_shell.kill();
            m_shell.waitForFinished(waitBudget(10000));
        }
    }

private:
    QProcess m_shell;
};
