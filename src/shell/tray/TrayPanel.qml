import QtQuick

// The panel the tray icon opens; it goes away when another window takes the focus. Never taller
// than the screen it is on.
Window {
    id: panel

    // Set by the tray before it shows the panel: the height of the free area of its screen.
    property real availableHeight: Screen.desktopAvailableHeight

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: "Varnholt"
    width: 320
    height: Math.max(1, inbox.implicitHeight)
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
        height: panel.height
        maximumHeight: panel.availableHeight - 12
        live: panel.visible
        onOpened: panel.hide()
    }
}
