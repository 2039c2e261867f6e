import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// What the deck's place shows when the source folder can't be read.
Item {
    id: unavailable

    required property TriageModel triageModel

    signal chooseFolder

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, unavailable.width - 40)
        spacing: 8

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: "folder.badge.questionmark"
            size: 44
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: "Can’t read " + unavailable.triageModel.sourceName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.title2Size
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            // Heard as soon as it shows.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            text: unavailable.triageModel.scanError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Check that the folder is available and Varnholt has permission to read it, then try again."
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.secondaryText
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            spacing: 10

            AdaptiveButton {
                objectName: "tryAgainButton"
                prominent: true
                enabled: !unavailable.triageModel.isScanning
                text: unavailable.triageModel.isScanning ? "Checking…" : "Try Again"
                onClicked: unavailable.triageModel.refresh()
            }
            AdaptiveButton {
                text: "Choose Folder…"
                onClicked: unavailable.chooseFolder()
            }
        }
    }
}
