pragma ComponentBehavior: Bound

import QtQuick
import Varnholt.Core

// Up to two further cards peeking out, slightly turned, behind a card that carries companions, so
// that a group reads as a small stack. Fills the card it stands behind.
Item {
    id: edges

    property int count: 0
    property real corner: 24
    // Scales every offset, turn and shadow; 0 lays the edges exactly behind the card.
    property real spread: 1

    readonly property int shown: Math.max(0, Math.min(count, 2))

    opacity: shown > 0 ? 1 : 0
    scale: shown > 0 ? 1 : 0.96
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Repeater {
        model: edges.shown

        CardSurface {
            id: edge

            required property int index

            anchors.fill: parent
            anchors.margins: -shadowPadding
            radius: edges.corner
            color: Theme.cardFill
            edgeColor: Theme.separator
            lit: false
            shadowOpacity: 0.08
            shadowRadius: 4 * edges.spread
            shadowOffsetY: 2
            rotation: (index === 0 ? 3.5 : -3) * edges.spread
            transform: Translate {
                x: (edge.index === 0 ? 7 : -6) * edges.spread
                y: (edge.index === 0 ? -5 : -8) * edges.spread
            }
        }
    }
}
