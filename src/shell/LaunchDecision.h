#pragma once

#include <QStringList>

// What a launch does and when the program ends. The tray icon stands in for the menu-bar extra;
// where the desktop has no tray, the window is the program's only face, so it is never hidden
// away and closing it quits.
namespace launch {

// The login item starts the program with this flag.
inline constexpr auto autostartFlag = "--autostart";

bool isAutostart(const QStringList& arguments);

// A login launch stays in the tray, without a window, while "showInMenuBar" is on and a tray
// is there to show the icon.
bool isQuietStart(bool autostart, bool showInMenuBar, bool trayAvailable);

// Closing the last window quits unless the tray icon keeps the program reachable.
bool quitsOnLastWindowClosed(bool showInMenuBar, bool trayAvailable);

} // namespace launch
