import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The tray panel's content. A placeholder holding only its footer until the inbox replaces it.
Pane {
    padding: 14

    contentItem: RowLayout {
        Button {
            text: "Open Varnholt"
            flat: true
            onClicked: {
                Window.window.hide();
                Scenes.showMainWindow();
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            text: "Quit"
            flat: true
            onClicked: Scenes.quit()
        }
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: Scenes.quit()
    }
}
