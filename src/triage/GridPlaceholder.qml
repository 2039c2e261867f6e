import QtQuick
import QtQuick.Controls
import Varnholt.Core

// A plain stand-in for the grid: one tile per card with its title; a click selects, Shift
// extends, a click beside the tiles clears the selection.
Item {
    id: grid

    required property TriageModel triageModel

    TapHandler {
        onTapped: grid.triageModel.clearSelection()
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 20
        contentWidth: availableWidth

        Flow {
            width: parent.width
            spacing: 14

            Repeater {
                model: grid.triageModel.queue

                Rectangle {
                    id: cell

                    required property string url
                    required property string title
                    required property string kind
                    required property bool isSelected

                    width: 170
                    height: 120
                    radius: 12
                    color: Theme.cardFill
                    border.width: isSelected ? 2 : 1
                    border.color: isSelected ? Theme.accent : Theme.separator

                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 22
                        name: DesignColors.kindSymbol(cell.kind)
                        size: 34
                        color: Theme.kindTint(cell.kind)
                    }
                    Text {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 12
                        x: 10
                        width: parent.width - 20
                        horizontalAlignment: Text.AlignHCenter
                        text: cell.title
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: Theme.calloutSize
                        color: Theme.text
                    }
                    TapHandler {
                        onTapped: (point, button) => grid.triageModel.extendSelection(cell.url, point.modifiers & Qt.ShiftModifier)
                    }
                }
            }
        }
    }
}
