import QtQuick
import Varnholt.Core

// A plain stand-in for the deck: the front card with its title, kind and suggestion, a hint of
// the cards behind it. It reports the deck's place for flights.
Item {
    id: deck

    // The front card as TriageScreen.frontCard gives it.
    property var card: ({})
    property int count: 0
    property FrameStore frames

    implicitWidth: 380
    implicitHeight: 460

    // The cards behind the front one.
    Repeater {
        model: Math.min(2, Math.max(0, deck.count - 1))

        Rectangle {
            required property int index
            readonly property int place: index + 1

            anchors.fill: parent
            z: -place
            radius: 18
            color: Qt.darker(Theme.cardFill, 1 + 0.02 * place)
            border.width: 1
            border.color: Theme.separator
            scale: 1 - 0.04 * place
            transform: Translate { y: 22 * place }
        }
    }

    Rectangle {
        id: face

        objectName: "frontCard"
        anchors.fill: parent
        radius: 18
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.separator

        Rectangle {
            id: picture

            x: 14
            y: 14
            width: parent.width - 28
            height: parent.height * 0.62
            radius: 12
            color: Theme.withAlpha(Theme.kindTint(deck.card.kind ?? "other"), 0.14)

            SymbolImage {
                anchors.centerIn: parent
                name: deck.card.symbol ?? "doc"
                size: 72
                color: Theme.kindTint(deck.card.kind ?? "other")
            }
        }

        Column {
            anchors.top: picture.bottom
            anchors.topMargin: 18
            x: 22
            width: parent.width - 44
            spacing: 6

            Text {
                objectName: "frontCardTitle"
                width: parent.width
                text: deck.card.title ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideMiddle
                font.pixelSize: Theme.title3Size
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                width: parent.width
                text: (deck.card.kindName ?? "") + ((deck.card.fileCount ?? 1) > 1 ? " · " + deck.card.fileCount + " files" : "")
                font.pixelSize: Theme.calloutSize
                color: Theme.secondaryText
            }
            Row {
                visible: (deck.card.suggestion ?? "") !== ""
                spacing: 6

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.projectColor(deck.card.colorIndex ?? 0)
                }
                Text {
                    text: deck.card.suggestion ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.Medium
                    color: Theme.text
                }
            }
        }
    }

    Component.onCompleted: frames.report("deck", face)
}
