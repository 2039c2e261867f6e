#pragma once

#include <QGuiApplication>

// Whether the program's windows go to a display a person sees: not under the platforms that draw
// into memory only (the tests' "offscreen", "minimal").
inline bool drawsOnADisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1StringView("offscreen") && platform != QLatin1StringView("minimal");
}
