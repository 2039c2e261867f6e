import QtQuick
import Varnholt.Core

// The ring around the control that has the keyboard, drawn just outside the item it fills.
// Controls show it while their focus came from the keyboard (`visualFocus`).
Rectangle {
    property bool shown: false
    // The corner radius of the item it goes round.
    property real cornerRadius: 6

    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
