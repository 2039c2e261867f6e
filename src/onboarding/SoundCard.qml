import QtQuick
import QtQuick.Templates as T
import Varnholt.Core

// How sorting sounds: synthesized notes, the classic sounds, or quiet. Picking one plays a sample.
Row {
    id: card

    required property PracticeDeck deck
    signal chosen

    spacing: 10

    // A screen reader hears radio buttons, the choice in effect checked.
    component Choice: T.RadioButton {
        id: button

        // A screen reader presses and toggles as a click does.
        Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
        Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
        property PracticeDeck deck
        property string choice
        property string title
        property string symbol
        readonly property bool selected: deck !== null && deck.soundChoice === choice

        readonly property color tint: Theme.projectColor(deck ? deck.colorIndex : 0)

        objectName: "soundChoice"
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding)
        autoExclusive: false
        checked: selected
        onToggled: checked = Qt.binding(() => button.selected)
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        hoverEnabled: true
        font.pixelSize: Theme.calloutSize
        text: title
        Accessible.name: title

        // The bordered button, or the prominent one filled with the project's colour while chosen.
        background: ButtonFace {
            button: button
            prominent: button.selected
            tint: button.tint
        }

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
        // The choices are one group of radio buttons to a screen reader.
        Accessible.role: Accessible.Grouping
        Accessible.name: "Sounds while you sort"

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
