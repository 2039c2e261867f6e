/*
 * Finds the colour for tray icons. It asks the X server which window owns the tray's selection,
 * reads the colours property off that window and takes the first three values. Where a step yields
 * nothing, the result is none and the application palette's window text colour is used instead.
 */
#include "shell/tray/TrayColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Replies from xcb are allocated with malloc and belong to the caller, so they are released with
// free on each way out.
template<typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The 1 asks for an existing atom only, so looking a name up never creates it on the server. An
// unknown name and a failed request both come back as XCB_ATOM_NONE.
xcb_atom_t existingAtom(xcb_connection_t* connection, const QByteArray& name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen number of $DISPLAY (":0.1" is screen 1), which names the tray's selection.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The search starts at the colon, so dots in a host name don't count: "my.host:0.1" gives 1.
    const qsizetype dot = display.indexOf('.', colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

} // namespace

std::optional<QColor> xembedTrayForeground()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_atom_t selection
        = existingAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(displayScreen()));
    const xcb_atom_t colors = existingAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Foreground, error, warning and success, each red, green and blue in 16 bits.
    const XcbReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr),
        &std::free);
    // The length is in bytes, so three 32-bit values need 12.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 3 * 4)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    return QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
}

QColor trayStrokeColor()
{
    if (const auto foreground = xembedTrayForeground())
        return *foreground;
    return QGuiApplication::palette().color(QPalette::WindowText);
}
