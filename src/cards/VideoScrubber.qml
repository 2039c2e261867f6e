import QtQuick
import Varnholt.Core

// A video under the pointer: while the pointer moves across it, the video's frame at the pointer's
// place, with a thin white bar along the bottom for how far in it is. Nothing is drawn until the
// frames are there, so the card's picture shows meanwhile. Frames are asked for on the first hover.
// Decoration only: hidden from accessibility.
Item {
    id: scrubber

    property string url
    property real radius: 0
    // The pointer's place across the view, 0…1; below 0 while it is outside.
    readonly property real position: hover.hovered ? LiveFaces.scrubPosition(hover.point.position.x, width) : -1
    readonly property bool showing: position >= 0 && frames.hasFrames

    Accessible.ignored: true
    clip: true

    HoverHandler {
        id: hover
    }

    VideoFrameView {
        id: frames

        anchors.fill: parent
        visible: scrubber.showing
        path: scrubber.url
        position: scrubber.position
        radius: scrubber.radius
    }

    CardSurface {
        visible: scrubber.showing
        x: 6 - shadowPadding
        y: scrubber.height - 6 - 3 - shadowPadding
        width: Math.max(scrubber.position * scrubber.width, 4) + 2 * shadowPadding
        height: 3 + 2 * shadowPadding
        radius: 1.5
        color: "white"
        edge: false
        shadowOpacity: 0.5
        shadowRadius: 2
        shadowOffsetY: 0
    }
}
