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

    // Controls take their colours from the desktop's palette through the Theme (the style's own
    // palette is always light), so a dark desktop gives a dark window.
    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.system.base
    palette.alternateBase: Theme.system.alternateBase
    palette.text: Theme.system.text
    palette.button: Theme.system.button
    palette.buttonText: Theme.system.buttonText
    palette.light: Theme.system.light
    palette.midlight: Theme.system.midlight
    palette.mid: Theme.system.mid
    palette.dark: Theme.system.dark
    palette.shadow: Theme.system.shadow
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.system.highlightedText
    palette.placeholderText: Theme.tertiaryText

    SettingsView {
        id: settings
        anchors.fill: parent
    }

    Shortcut {
        sequence: "Esc"
        onActivated: settingsWindow.close()
    }
}
