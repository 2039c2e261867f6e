import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// A project still on this computer: its selection mark, colour, name and size, and while it is
// offloaded its bar and status, or why it failed. A click anywhere on the row toggles it. A check
// delegate, so that screen readers hear a toggle; whether it is checked is the model's to say.
CheckDelegate {
    id: row

    required property string projectID
    required property string name
    required property color projectColor
    required property string folder
    required property string missingDrive
    required property string sizeText
    required property bool isSelected
    required property bool hasProgress
    required property real fraction
    required property string status
    required property string failure

    width: ListView.view ? ListView.view.width : implicitWidth
    topPadding: 10
    bottomPadding: 10
    leftPadding: 4
    rightPadding: 4
    opacity: missingDrive !== "" ? 0.55 : 1
    // A tab stop of its own: Space toggles it, as a click does.
    focusPolicy: Qt.StrongFocus
    text: name
    checked: isSelected
    // A screen reader presses and toggles as a click does.
    Accessible.onPressAction: if (enabled) { toggle(); toggled(); clicked(); }
    Accessible.onToggleAction: if (enabled) { toggle(); toggled(); clicked(); }
    // A click asks the model (a project whose drive is away can't be taken); the mark follows it.
    nextCheckState: function() {
        return row.checkState;
    }
    indicator: null
    Accessible.name: name
    Accessible.description: hasProgress ? status : failure !== "" ? failure : sizeText

    background: Rectangle {
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, row.hovered || row.visualFocus ? 0.05 : 0)
        radius: 6
        border.width: row.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: RowLayout {
        spacing: 12

        Item {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18

            SymbolImage {
                visible: row.isSelected
                anchors.fill: parent
                name: "checkmark.circle.fill"
                size: 18
                color: row.projectColor
                Accessible.ignored: true
            }
            Rectangle {
                visible: !row.isSelected
                anchors.fill: parent
                anchors.margins: 1.5
                radius: width / 2
                color: "transparent"
                border.width: 1.5
                border.color: Theme.tertiaryText
            }
        }
        Rectangle {
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            radius: 5
            color: row.projectColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Label {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            ProgressBar {
                visible: row.hasProgress
                Layout.fillWidth: true
                value: row.fraction
                palette.highlight: row.projectColor
                Accessible.ignored: true

                Behavior on value {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 200 }
                }
            }
            Label {
                visible: row.hasProgress
                Layout.fillWidth: true
                text: row.status
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Label {
                visible: !row.hasProgress && row.failure !== ""
                Layout.fillWidth: true
                text: row.failure
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                color: Theme.destructive
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            RowLayout {
                visible: !row.hasProgress && row.failure === "" && row.missingDrive !== ""
                spacing: 4

                SymbolImage {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    name: "externaldrive.badge.exclamationmark"
                    size: 12
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
                Label {
                    text: row.missingDrive + " isn't connected"
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                }
            }
            Label {
                visible: !row.hasProgress && row.failure === "" && row.missingDrive === ""
                Layout.fillWidth: true
                text: row.folder
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
                elide: Text.ElideLeft
                maximumLineCount: 1
            }
        }
        Label {
            text: row.sizeText
            textFormat: Text.PlainText
            color: Theme.secondaryText
        }
    }
}
