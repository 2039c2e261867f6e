pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// The last cards that landed in a slot, fanned out behind its upper right part; the fan opens
// wider while the slot is pending or a card is dragged over it. It reports its place so that
// flights into the slot can aim at it.
Item {
    id: fan

    property string projectID
    // The kinds of the cards, oldest first, and where their files are.
    property list<string> kinds
    property list<string> pictures
    property bool isOpen: false
    property FrameStore frames

    width: 26
    height: 34

    DashedOutline {
        anchors.fill: parent
        radius: 5
        dash: 3
        gap: 3
        color: Theme.tertiaryText
        rotation: 4
        opacity: fan.kinds.length === 0 ? 0.6 : 0

        Behavior on opacity {
            enabled: !Theme.reduceMotion
            SpringMotion { response: 0.35; damping: 0.7 }
        }
    }

    Repeater {
        model: fan.kinds

        Item {
            id: layer

            required property string modelData
            required property int index
            readonly property int depth: fan.kinds.length - 1 - index
            readonly property real spread: fan.isOpen ? 1.5 : 1.0

            width: 26
            height: 34
            transformOrigin: Item.Bottom
            rotation: 4 - 7 * depth * spread
            x: -9 * depth * spread
            y: 2 * depth

            Behavior on rotation {
                enabled: !Theme.reduceMotion
                SpringMotion { response: 0.3; damping: 0.65 }
            }
            Behavior on x {
                enabled: !Theme.reduceMotion
                SpringMotion { response: 0.3; damping: 0.65 }
            }

            // A soft shadow one point below.
            Rectangle {
                x: 0
                y: 1
                width: parent.width
                height: parent.height
                radius: 5
                color: Qt.rgba(0, 0, 0, 0.12)
            }
            MiniCardFace {
                anchors.fill: parent
                url: fan.pictures[layer.index] ?? ""
                kind: layer.modelData
            }

            Component.onCompleted: {
                if (!Theme.reduceMotion)
                    arrive.start();
            }
            NumberAnimation on scale {
                id: arrive

                running: false
                from: 0.6
                to: 1
                duration: Spring.duration(0.35, 0.7)
                easing: Spring.easing(0.35, 0.7)
            }
            NumberAnimation on opacity {
                from: 0
                to: 1
                duration: 180
            }
        }
    }

    Component.onCompleted: frames.report("fan:" + projectID, fan)
}
