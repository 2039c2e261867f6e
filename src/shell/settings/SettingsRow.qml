import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings row: a label with its controls at the trailing edge (or filling the row), and an
// optional caption under them. A row of only a caption is a note in its section.
Control {
    id: formRow

    property string label
    property string caption
    property bool first: false
    // The controls take the row's width instead of keeping to the trailing edge.
    property bool fillControls: false
    default property alias controls: controlsRow.data

    Layout.fillWidth: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9

    background: Item {
        Rectangle {
            visible: !formRow.first
            x: 12
            width: parent.width - 12
            height: 1
            color: Theme.separator
        }
    }

    contentItem: ColumnLayout {
        spacing: 4

        RowLayout {
            visible: formRow.label !== "" || controlsRow.children.length > 0
            spacing: 12

            Label {
                visible: formRow.label !== ""
                text: formRow.label
            }
            Item {
                visible: !formRow.fillControls
                Layout.fillWidth: true
            }
            RowLayout {
                id: controlsRow

                Layout.fillWidth: formRow.fillControls
                spacing: 8
            }
        }
        Caption {
            visible: formRow.caption !== ""
            text: formRow.caption
        }
    }
}
