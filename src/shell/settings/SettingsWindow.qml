import QtQuick
import Varnholt.Core

// The settings window: as wide as its panes, as high as the pane shown.
Window {
    title: "Settings"
    width: 480
    minimumWidth: 480
    height: Math.max(120, settings.implicitHeight)
    color: Theme.window

    SettingsView {
        id: settings
        anchors.fill: parent
    }
}
