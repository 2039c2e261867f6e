pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The soft glow behind the slot of the front card's suggested project. It breathes between two
// strengths, or holds still while motion is reduced. There is no blur here, so the glow is a few
// widening rounded rectangles that fade outwards.
Item {
    id: glow

    property color color: "gray"
    property real corner: 16
    property real phase

    opacity: Theme.reduceMotion ? 0.4 : phase

    Repeater {
        model: 4

        Rectangle {
            required property int index
            readonly property real spread: 2 + index * 2.5

            anchors.fill: parent
            anchors.margins: -spread
            radius: glow.corner + spread
            color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b, 0.32 - index * 0.07)
        }
    }

    SequentialAnimation on phase {
        running: !Theme.reduceMotion && Theme.canBeSeen(glow.visible, glow.Window.visibility)
        loops: Animation.Infinite

        NumberAnimation { from: 0.15; to: 0.5; duration: 1200; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 0.15; duration: 1200; easing.type: Easing.InOutQuad }
    }
}
