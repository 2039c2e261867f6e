import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A titled group of settings rows in a rounded box.
ColumnLayout {
    id: section

    property string title
    default property alias rows: box.data

    objectName: "settingsSection"
    Layout.fillWidth: true
    spacing: 6

    Label {
        Layout.leftMargin: 10
        text: section.title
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
}
