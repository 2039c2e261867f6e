import QtQuick
import Varnholt.Core

// A card shrunk to a thumbnail's place: the kind's colour and symbol on a small card. The
// slot fans show these where a card's own picture is not drawn.
Rectangle {
    id: face

    property string kind: "other"

    radius: 5
    color: Theme.cardFill
    border.width: 1
    border.color: Theme.separator
    clip: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 3.5
        color: Theme.withAlpha(Theme.kindTint(face.kind), 0.18)
    }
    SymbolImage {
        anchors.centerIn: parent
        name: DesignColors.kindSymbol(face.kind)
        size: Math.min(face.width, face.height) * 0.5
        color: Theme.kindTint(face.kind)
    }
}
