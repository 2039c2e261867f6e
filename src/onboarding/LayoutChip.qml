import QtQuick
import QtQuick.Controls
import Varnholt.Core

// A choice of subfolder layout on the project page: a capsule filled with the project's colour
// while selected.
AbstractButton {
    id: chip

    property string layoutID
    property string title
    property string symbol
    property bool selected: false
    property color tint: Theme.accent

    objectName: "layoutChip"
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.withAlpha(chip.tint, 0.25) : Theme.withAlpha(Theme.secondaryText, 0.08)
        border.width: chip.visualFocus ? 2 : 1
        border.color: chip.visualFocus ? Theme.accent : chip.selected ? Theme.withAlpha(chip.tint, 0.7) : "transparent"
    }

    contentItem: Row {
        spacing: 5

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol !== ""
            name: chip.symbol
            size: 13
            color: chip.selected ? Theme.text : Theme.secondaryText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.calloutSize
            font.weight: chip.selected ? Font.DemiBold : Font.Normal
            color: chip.selected ? Theme.text : Theme.secondaryText
        }
    }
}
