import QtQuick
import Varnholt.Core

// How sorting sounds: synthesized notes, the classic sounds, or quiet. Picking one plays a sample.
Row {
    id: card

    required property PracticeDeck deck
    signal chosen

    spacing: 10

    component Choice: AdaptiveButton {
        id: button

        property PracticeDeck deck
        property string choice
        property string title
        property string symbol
        readonly property bool selected: deck !== null && deck.soundChoice === choice

        objectName: "soundChoice"
        prominent: selected
        tint: Theme.projectColor(deck ? deck.colorIndex : 0)
        font.pixelSize: Theme.calloutSize
        text: title
        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.checkable: true
        Accessible.checked: selected

        contentItem: Row {
            spacing: 5
            leftPadding: 2
            rightPadding: 2

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 13
                color: button.selected ? "white" : Theme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                textFormat: Text.PlainText
                font: button.font
                color: button.selected ? "white" : Theme.text
            }
        }
    }

    function choose(choice) {
        card.deck.chooseSound(choice);
        card.chosen();
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Sounds while you sort"
        textFormat: Text.PlainText
        font.pixelSize: Theme.calloutSize
        color: Theme.secondaryText
    }

    Row {
        spacing: 6

        Choice {
            deck: card.deck
            choice: "notes"
            title: "Notes"
            symbol: "music.note"
            onClicked: card.choose(choice)
        }
        Choice {
            deck: card.deck
            choice: "classic"
            title: "Classic"
            symbol: "speaker.wave.2.fill"
            onClicked: card.choose(choice)
        }
        Choice {
            deck: card.deck
            choice: "quiet"
            title: "Quiet"
            symbol: "speaker.slash"
            onClicked: card.choose(choice)
        }
    }
}
