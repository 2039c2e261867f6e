import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The tile the slot bar shows while folders are dragged over it: tinted, dashed and pulsing.
Item {
    id: tile

    property color color: Theme.accent
    property real pulse

    implicitWidth: label.implicitWidth + 28
    implicitHeight: Math.max(52, label.implicitHeight + 20)
    scale: Theme.reduceMotion ? 1.0 : pulse

    SequentialAnimation on pulse {
        running: !Theme.reduceMotion && Theme.canBeSeen(tile.visible, tile.Window.visibility)
        loops: Animation.Infinite

        NumberAnimation {
            from: 1.0
            to: 1.04
            duration: Theme.pulse
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            to: 1.0
            duration: Theme.pulse
            easing.type: Easing.InOutQuad
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.blend(Theme.material, tile.color, 0.35)
        border.width: 0.5
        border.color: Theme.hairline
    }

    // The dashed border, drawn inside the tile's edge: dashes of 5 points, gaps of 4.
    DashedOutline {
        objectName: "dropSlotBorder"
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(tile.color.r, tile.color.g, tile.color.b, 0.9)
        lineWidth: 1.5
        dash: 5
        gap: 4
    }

    Row {
        id: label

        anchors.centerIn: parent
        spacing: 6

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder.badge.plus"
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Drop to make a project"
            font.pointSize: Theme.calloutPointSize
            font.weight: Font.Medium
        }
    }
}
