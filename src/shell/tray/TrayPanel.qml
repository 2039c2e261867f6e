import QtQuick
import Varnholt.Core

// The panel under the tray icon; it goes away when another window takes the focus.
Window {
    id: panel

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 320
    height: inbox.implicitHeight
    color: Theme.window
    onActiveChanged: {
        if (!active)
            hide();
    }

    Shortcut {
        sequence: "Esc"
        onActivated: panel.hide()
    }

    InboxMenu {
        id: inbox
        width: panel.width
    }
}
