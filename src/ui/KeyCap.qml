import QtQuick
import Varnholt.Core

// A key on the keyboard, as the interface teaches it: a digit, a letter or a key's name on a
// small rounded cap. A prominent cap belongs to the action that is suggested, hovered or pending.
Item {
    id: cap

    property string label
    property bool prominent: false
    // On a filled, tinted button the cap turns light.
    property bool tinted: false

    implicitWidth: Math.max(18, text.implicitWidth + 10)
    implicitHeight: 18

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: cap.tinted ? Qt.rgba(1, 1, 1, 0.22) : Theme.quaternaryFill
        opacity: cap.prominent ? 1.0 : 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "transparent"
        border.width: 1
        border.color: cap.tinted ? Qt.rgba(1, 1, 1, 0.3) : Theme.separator
    }
    Text {
        id: text

        anchors.centerIn: parent
        text: cap.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Medium
        color: cap.tinted ? "white" : cap.prominent ? Theme.text : Theme.secondaryText
    }
}
