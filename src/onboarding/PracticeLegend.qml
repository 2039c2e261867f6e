import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The line under the practice deck that names the next key, on a cap that can be clicked
// instead; once the deck is done, three more keys of the sorting screen.
Row {
    id: legend

    required property PracticeDeck deck
    signal capClicked

    spacing: 7

    component Words: Text {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        textFormat: Text.PlainText
        font.pixelSize: Theme.title3Size
        color: Theme.secondaryText
    }

    // The finished line: undo, skip and preview, not clickable.
    Row {
        visible: legend.deck.legendLine === 1
        spacing: 7

        KeyCap { anchors.verticalCenter: parent.verticalCenter; label: "Ctrl+Z" }
        Words { text: "undoes anything" }
        Words { text: "·"; color: Theme.tertiaryText }
        KeyCap { anchors.verticalCenter: parent.verticalCenter; label: "S" }
        Words { text: "skips" }
        Words { text: "·"; color: Theme.tertiaryText }
        KeyCap { anchors.verticalCenter: parent.verticalCenter; label: "Space" }
        Words { text: "previews" }
    }

    Row {
        visible: legend.deck.legendLine >= 3
        spacing: 7

        Words {
            visible: text !== ""
            text: legend.deck.legendLead
        }
        AbstractButton {
            id: cap

            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "legendCap"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            rightPadding: 4
            focusPolicy: Qt.StrongFocus
            Accessible.name: legend.deck.legendLead + " " + legend.deck.legendCap + " " + legend.deck.legendTail
            onClicked: {
                legend.deck.pressLegendCap();
                legend.capClicked();
            }

            contentItem: Item {
                implicitWidth: keyCap.implicitWidth
                implicitHeight: keyCap.implicitHeight

                KeyCap {
                    id: keyCap

                    anchors.centerIn: parent
                    label: legend.deck.legendCap
                    prominent: true
                    scale: 1.25
                }
            }
        }
        Words {
            text: legend.deck.legendTail
        }
    }
}
