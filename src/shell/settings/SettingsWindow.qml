import QtQuick
import Varnholt.Core

// The settings window: as wide as its panes, as high as the pane shown. Escape closes it, as it
// closes other settings windows of the desktop.
Window {
    id: settingsWindow

    title: "Settings"
    width: 480
    minimumWidth: 480
    height: Math.max(120, settings.implicitHeight)
    color: Theme.window

    SettingsView {
        id: settings
        anchors.fill: parent
    }

    Shortcut {
        sequence: "Esc"
        onActivated: settingsWindow.close()
    }
}
