import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// A project that lives on a drive now: where it went and since when, and a button for when it has
// been copied back.
Control {
    id: row

    required property string projectID
    required property string name
    required property color projectColor
    required property string whereLine
    required property bool justFinished

    signal backRequested

    topPadding: 10
    bottomPadding: 10
    leftPadding: 4
    rightPadding: 4
    opacity: justFinished ? 1 : 0.75
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    contentItem: RowLayout {
        spacing: 12

        SymbolImage {
            id: seal

            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            name: "checkmark.seal.fill"
            size: 18
            color: "#34c759"
            Accessible.ignored: true

            SymbolBounce {
                id: bounce

                target: seal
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
            Label {
                visible: row.whereLine !== ""
                Layout.fillWidth: true
                text: row.whereLine
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }
        Button {
            id: back

            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            readonly property string help: "Use this after copying the project back from the drive"

            flat: true
            text: "Back on this computer"
            font.pixelSize: Theme.captionSize
            Accessible.name: text
            Accessible.description: help
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: help
            onClicked: row.backRequested()
        }
    }

    onJustFinishedChanged: bounce.play()
}
