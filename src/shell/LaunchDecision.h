#pragma once

#include <QSize>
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

// The size the main window opens at: the size its layout is made for, made smaller where `room`
// (the screen's free area less the window's frame) is smaller, but never below its minimum.
QSize openingSize(const QSize& preferred, const QSize& minimum, const QSize& room);

} // namespace launch
