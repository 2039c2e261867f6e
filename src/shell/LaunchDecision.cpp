/*
 * Answers launch questions from its arguments alone, keeping no state between calls.
 */
#include "shell/LaunchDecision.h"

namespace launch {

bool isAutostart(const QStringList& arguments)
{
    // The first argument is the program itself.
    return arguments.indexOf(QLatin1StringView(autostartFlag), 1) > 0;
}

bool isQuietStart(bool autostart, bool showInMenuBar, bool trayAvailable)
{
    return autostart && showInMenuBar && trayAvailable;
}

bool quitsOnLastWindowClosed(bool showInMenuBar, bool trayAvailable)
{
    return !showInMenuBar || !trayAvailable;
}

QSize openingSize(const QSize& preferred, const QSize& minimum, const QSize& room)
{
    // The minimum is applied last and wins: 1000×700 preferred, 800×500 minimum and 700×600 room
    // give 800×600.
    return preferred.boundedTo(room).expandedTo(minimum);
}

} // namespace launch
