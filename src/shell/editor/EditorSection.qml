import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A grouped section of the project editor's form: an optional header, a rounded box of rows and
// an optional footer.
Control {
    id: section

    property string title
    property string footer
    default property alias rows: box.data

    Layout.fillWidth: true
    padding: 0

    contentItem: ColumnLayout {
        spacing: 6

        Label {
            visible: section.title !== ""
            Layout.leftMargin: 10
            text: section.title
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight
            radius: 8
            color: Theme.cardFill
            border.width: 1
            border.color: Theme.separator

            ColumnLayout {
                id: box
                width: parent.width
                spacing: 0
            }
        }
        Label {
            visible: section.footer !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: section.footer
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }
}
