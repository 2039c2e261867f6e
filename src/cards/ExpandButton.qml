import QtQuick
import QtQuick.Controls
import Varnholt.Core

// "Show N files": opens a group or batch without separating its files.
AbstractButton {
    id: button

    // A screen reader presses as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property int count: 0
    property real pointSize: Theme.calloutPointSize

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.name: "Show " + count + " files"
    Accessible.description: "Expand this group without separating its files"

    contentItem: Row {
        id: row

        spacing: 4
        opacity: button.pressed ? 0.6 : 1

        Label {
            text: "Show " + button.count + " files"
            color: Theme.accent
            font.pointSize: button.pointSize
        }
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: button.pointSize + 2
            color: Theme.accent
        }
    }
}
