import QtQuick
import Varnholt.Core

// What moves over a card's picture while the card shows its details: a video's frames scrubbed by
// the pointer, or a 3D model turning. Other cards get nothing here and their picture shows through.
Item {
    id: live

    property cardFace card
    property bool active: true
    property real radius: 0

    Loader {
        anchors.fill: parent
        active: live.active && live.card.liveFace === LiveFaces.Scrubber
        // Qt 6.4's Loader cannot create components bound to this file, so what it loads reads the
        // file's ids unchecked.
        // qmllint disable unqualified
        sourceComponent: VideoScrubber {
            url: live.card.url
            radius: live.radius
        }
        // qmllint enable unqualified
    }

    Loader {
        anchors.fill: parent
        active: live.active && live.card.liveFace === LiveFaces.Turntable
        // qmllint disable unqualified
        sourceComponent: Turntable {
            path: live.card.url
        }
        // qmllint enable unqualified
    }
}
