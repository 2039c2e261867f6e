import QtQuick
import Varnholt.Core

// What the deck's place shows when nothing is left to sort: the source's empty tray, or after a
// sitting the tally of what was done.
Column {
    id: empty

    required property TriageModel triageModel
    readonly property int handled: triageModel.handledCount
    readonly property int trashed: triageModel.trashedCount

    spacing: 12

    SymbolImage {
        id: symbol

        anchors.horizontalCenter: parent.horizontalCenter
        name: empty.handled < 1 ? "tray" : "sparkles"
        size: 48
        color: Theme.accent

        SymbolBounce {
            id: bounce

            target: symbol
        }
        Connections {
            target: empty.triageModel

            function onClearedCountChanged() {
                bounce.play();
            }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, 520)
        horizontalAlignment: Text.AlignHCenter
        text: empty.handled < 1 ? "Nothing to sort in " + empty.triageModel.sourceName
                                : empty.triageModel.sourceName + " is clear"
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.pixelSize: Theme.title2Size
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: empty.handled < 1 ? "New files show up here as soon as they arrive."
                                : (empty.handled - empty.trashed) + " filed, " + empty.trashed + " trashed this session."
        font.pixelSize: Theme.bodySize
        color: Theme.secondaryText
    }
}
