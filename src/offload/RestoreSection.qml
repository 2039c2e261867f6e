pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The offloads of this launch that can be undone, one row per project in the projects' order, and
// those a killed run left half done, which can also be finished.
ColumnLayout {
    id: section

    required property OffloadPage page
    required property OffloadModel offloadModel

    spacing: 10

    Label {
        text: "Restore to this computer"
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodySize
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Label {
        Layout.fillWidth: true
        text: "Undo restores the original paths and keeps the verified copy on the drive. Reconnect the same drive if needed."
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionSize
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
    Repeater {
        model: section.page.restores

        RowLayout {
            id: restoreRow

            required property string projectID
            required property string name
            required property string failure
            required property bool isRestoring
            required property string interrupted

            Layout.fillWidth: true

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    Layout.fillWidth: true
                    text: restoreRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    visible: restoreRow.interrupted !== ""
                    Layout.fillWidth: true
                    text: restoreRow.interrupted
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    visible: restoreRow.failure !== ""
                    Layout.fillWidth: true
                    text: restoreRow.failure
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    color: Theme.destructive
                    wrapMode: Text.Wrap
                }
            }
            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                visible: restoreRow.interrupted !== ""
                text: "Finish Offload"
                enabled: !section.offloadModel.isRunning && section.offloadModel.restoring === ""
                Accessible.name: text + " " + restoreRow.name
                onClicked: section.page.finishOffload(restoreRow.projectID)
            }
            Button {
                // A screen reader presses as a click does.
                Accessible.onPressAction: if (enabled) clicked()
                text: restoreRow.isRestoring ? "Restoring…" : "Undo Offload"
                enabled: !section.offloadModel.isRunning && section.offloadModel.restoring === ""
                Accessible.name: text + " " + restoreRow.name
                onClicked: section.page.undoOffload(restoreRow.projectID)
            }
        }
    }
}
