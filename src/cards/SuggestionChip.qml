import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// Where Return sends the card: to the Trash for a duplicate, else to its suggested project and
// subfolder, in the project's colour.
Item {
    id: chip

    // The name of the file this card duplicates; empty for a card that is no duplicate.
    property string duplicateName
    // {projectID, projectName, colorIndex, roleID, roleLabel}, or undefined.
    property var suggestion
    // Replaces the subfolder's label: the subfolders a batch or group would go to.
    property var roleNames

    readonly property bool isDuplicate: duplicateName !== ""
    readonly property color projectColor: suggestion ? Theme.projectColor(suggestion.colorIndex) : "transparent"
    readonly property string subfolder: roleNames !== undefined && roleNames !== null && roleNames !== ""
                                        ? roleNames
                                        : (suggestion && suggestion.roleLabel ? suggestion.roleLabel : "")

    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.isDuplicate ? Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.12)
                                : Qt.rgba(chip.projectColor.r, chip.projectColor.g, chip.projectColor.b, 0.22)
        border.width: chip.isDuplicate ? 0 : 0.75
        border.color: Qt.rgba(chip.projectColor.r, chip.projectColor.g, chip.projectColor.b, 0.45)
    }

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8

        SymbolImage {
            visible: chip.isDuplicate
            name: "square.on.square"
            size: 14
            color: Theme.designAccent
        }
        Label {
            visible: chip.isDuplicate
            Layout.fillWidth: true
            text: "Duplicate of " + chip.duplicateName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.designAccent
            font.pointSize: Theme.calloutPointSize
        }

        // The project's colour, glowing a little.
        Item {
            visible: !chip.isDuplicate
            implicitWidth: 9
            implicitHeight: 9
            Rectangle {
                anchors.centerIn: parent
                width: 15
                height: 15
                radius: 7.5
                color: Qt.rgba(chip.projectColor.r, chip.projectColor.g, chip.projectColor.b, 0.3)
            }
            Rectangle {
                anchors.fill: parent
                radius: 4.5
                color: chip.projectColor
            }
        }
        Label {
            visible: !chip.isDuplicate
            text: chip.suggestion ? chip.suggestion.projectName : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: chip.subfolder === "" ? content.width - 60 : content.width * 0.45
            font.pointSize: Theme.calloutPointSize
            font.weight: Font.DemiBold
        }
        Label {
            visible: !chip.isDuplicate && chip.subfolder !== ""
            Layout.fillWidth: true
            text: "  /  " + chip.subfolder
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.secondaryText
            font.pointSize: Theme.calloutPointSize
        }
        Item {
            visible: !chip.isDuplicate
            Layout.fillWidth: chip.subfolder === ""
        }

        KeyCap {
            label: "⏎"
            prominent: true
        }
        Label {
            visible: chip.isDuplicate
            text: "trash"
            color: Theme.designAccent
            font.pointSize: Theme.calloutPointSize
        }
    }
}
