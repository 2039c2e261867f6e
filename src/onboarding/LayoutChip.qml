import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Varnholt.Core

// A choice of subfolder layout on the project page: a capsule filled with the project's colour
// while selected. A screen reader hears a radio button, checked while selected.
T.RadioButton {
    id: chip

    // A screen reader presses and toggles as a click does.
    Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
    Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
    property string layoutID
    property string title
    property string symbol
    property bool selected: false
    property color tint: Theme.accent

    objectName: "layoutChip"
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    autoExclusive: false
    // The page's choice decides; a click only asks for the change.
    checked: selected
    onToggled: checked = Qt.binding(() => chip.selected)
    Accessible.name: title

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
