import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The bottom bar of a first-run page: the back button on the left, the page's own buttons on
// the right.
Item {
    id: footer

    property string backTitle: "Back"
    default property alias trailing: trailingRow.data
    signal back

    implicitWidth: 560
    implicitHeight: row.implicitHeight + 6

    RowLayout {
        id: row

        y: 6
        width: parent.width
        spacing: 16

        AbstractButton {
            id: backButton

            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "backButton"
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: footer.backTitle
            onClicked: footer.back()

            contentItem: Row {
                spacing: 4

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.left"
                    size: 12
                    color: Theme.secondaryText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: footer.backTitle
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodySize
                    color: backButton.hovered ? Theme.text : Theme.secondaryText
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: trailingRow

            spacing: 16
        }
    }
}
