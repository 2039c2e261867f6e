import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of an editor section: a label on the left, its controls after it, and a separator
// above every row but the first.
Control {
    id: formRow

    property string label
    property bool first: false
    default property alias controls: controlsRow.data

    Layout.fillWidth: true
    implicitHeight: Math.max(40, controlsRow.implicitHeight + 14)
    leftPadding: 12
    rightPadding: 12

    background: Item {
        Rectangle {
            visible: !formRow.first
            x: 12
            width: parent.width - 12
            height: 1
            color: Theme.separator
        }
    }

    contentItem: RowLayout {
        spacing: 12

        Label {
            visible: formRow.label !== ""
            text: formRow.label
        }
        RowLayout {
            id: controlsRow
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
