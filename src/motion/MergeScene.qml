import QtQuick
import Qt5Compat.GraphicalEffects
import Varnholt.Core

// A duplicate merging into the copy that stays, over the card's own place: the ghost of the copy
// glides in behind the card, the card leans onto it and dissolves (fading, blurring, shrinking a
// little), a stamp lands on the spot, then the ghost glides back out. Every layer follows the
// track's merge pose, one value per frame.
Item {
    id: scene

    required property FlightTrack flightTrack
    readonly property mergePose pose: flightTrack.mergePose
    readonly property bool compact: flightTrack.compact
    readonly property real radius: compact ? 14 : 24

    // The card of the copy that stays.
    Item {
        id: ghost

        width: scene.width
        height: scene.height
        opacity: scene.pose.ghostOpacity
        visible: opacity > 0
        transform: Translate {
            x: scene.pose.ghostOffset.x
            y: scene.pose.ghostOffset.y
        }
        Accessible.ignored: true

        CardSurface {
            anchors.fill: parent
            anchors.margins: -shadowPadding
            radius: scene.radius
            color: Theme.cardFill
            edgeColor: Theme.separator
            shadowOpacity: 0.14
            shadowRadius: scene.compact ? 6 : 22
            shadowOffsetY: scene.compact ? 3 : 10
        }
        Column {
            anchors.fill: parent
            anchors.margins: scene.compact ? 8 : 14
            spacing: scene.compact ? 6 : 10

            ThumbnailView {
                width: parent.width
                height: parent.height - ghostName.height - parent.spacing
                url: scene.flightTrack.mergeOriginal
                kind: scene.flightTrack.mergeKind
                side: scene.compact ? 220 : 560
                crops: false
                radius: scene.radius - 8
            }
            Text {
                id: ghostName

                width: parent.width
                text: {
                    const path = scene.flightTrack.mergeOriginal;
                    return path.substring(path.lastIndexOf("/") + 1);
                }
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: scene.compact ? Theme.calloutSize : Theme.title3Size
                font.weight: scene.compact ? Font.Medium : Font.DemiBold
                color: Theme.text
            }
        }
    }

    // The duplicate's card, drawn once into a texture and blurred as it dissolves. Without shader
    // effects (the software renderer) it dissolves unblurred.
    readonly property bool blurs: GraphicsInfo.api !== GraphicsInfo.Software

    FileCardFace {
        id: face

        width: scene.width
        height: scene.height
        visible: !scene.blurs && opacity > 0
        card: scene.flightTrack.card
        compact: scene.compact
        showsDetails: false
        showsName: true
        decorated: true
        // When blurred, the blur draws it, moved, scaled and faded.
        layer.enabled: scene.blurs
        scale: scene.blurs ? 1 : scene.pose.faceScale
        opacity: scene.blurs ? 1 : scene.pose.faceOpacity
        transform: Translate {
            x: scene.blurs ? 0 : scene.pose.faceOffset.x
            y: scene.blurs ? 0 : scene.pose.faceOffset.y
        }
    }
    Loader {
        width: scene.width
        height: scene.height
        active: scene.blurs
        scale: scene.pose.faceScale
        opacity: scene.pose.faceOpacity
        visible: opacity > 0
        transform: Translate {
            x: scene.pose.faceOffset.x
            y: scene.pose.faceOffset.y
        }
        // qmllint disable unqualified
        sourceComponent: FastBlur {
            source: face
            // The pose's radius is in points; this blur's reach is about twice its radius.
            radius: scene.pose.faceBlur * 2
            transparentBorder: true
            Accessible.ignored: true
        }
        // qmllint enable unqualified
    }

    MergeStamp {
        anchors.centerIn: parent
        text: scene.flightTrack.mergeStamp
        compact: scene.compact
        scale: scene.pose.stampScale
        opacity: scene.pose.stampOpacity
        visible: opacity > 0
        transform: Translate {
            x: scene.pose.stampOffset.x
            y: scene.pose.stampOffset.y
        }
    }
}
