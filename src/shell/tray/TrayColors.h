#pragma once

#include <QColor>

#include <optional>

// The colour the desktop's panel draws its own tray icons in: the foreground colour an XEmbed
// tray publishes (_NET_SYSTEM_TRAY_COLORS), else the text colour of the desktop's colour scheme
// (a StatusNotifierItem host publishes none and follows that scheme).
QColor trayStrokeColor();

// The XEmbed tray's foreground colour; none without an X11 tray that publishes one.
std::optional<QColor> xembedTrayForeground();
