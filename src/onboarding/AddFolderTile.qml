import QtQuick
import QtQuick.Controls
import Varnholt.Core

// The dashed tile after the folders that adds any other folder.
AbstractButton {
    id: tile

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    implicitWidth: 168
    implicitHeight: 156
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    scale: hovered ? 1.02 : 1
    Accessible.name: "Another folder…"
    Accessible.description: "Any folder works"

    Behavior on scale {
        SpringMotion { response: 0.2; damping: 0.85 }
    }

    background: DashedOutline {
        radius: 20
        lineWidth: 1.5
        dash: 6
        gap: 5
        color: tile.visualFocus ? Theme.accent : Theme.withAlpha(Theme.secondaryText, tile.hovered ? 0.6 : 0.3)
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 10

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40

                SymbolImage {
                    anchors.centerIn: parent
                    name: "plus"
                    size: 28
                    color: Theme.secondaryText
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Another folder…"
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.secondaryText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Any folder works"
                textFormat: Text.PlainText
                font.pixelSize: Theme.calloutSize
                color: Theme.secondaryText
            }
        }
    }
}
