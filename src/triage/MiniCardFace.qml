import QtQuick
import Varnholt.Core

// A card shrunk to a thumbnail's place: the file's own picture on a small card, as the slot fans
// show the cards that landed last.
Rectangle {
    id: face

    property string url
    property string kind: "other"

    radius: 5
    color: Theme.cardFill

    ThumbnailView {
        objectName: "fanPicture"
        anchors.fill: parent
        url: face.url
        kind: face.kind
        side: 64
        radius: face.radius
    }
    Rectangle {
        anchors.fill: parent
        radius: face.radius
        color: "transparent"
        border.width: 0.5
        border.color: Theme.separator
    }
}
