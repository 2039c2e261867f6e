import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// A column that has nothing to show: a symbol, a title, an optional description and action.
Item {
    id: unavailable

    property string symbol
    property string title
    property string description
    property string actionText
    signal actionTriggered

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, unavailable.width - 40)
        spacing: 8

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: unavailable.symbol
            size: 40
            color: Theme.secondaryText
        }
        Label {
            objectName: "contentUnavailableTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: unavailable.title
            textFormat: Text.PlainText
            font.pointSize: Theme.titlePointSize
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: unavailable.description !== ""
            horizontalAlignment: Text.AlignHCenter
            text: unavailable.description
            textFormat: Text.PlainText
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        // The way out of the empty column, so the prominent button.
        AdaptiveButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            visible: unavailable.actionText !== ""
            prominent: true
            text: unavailable.actionText
            font.pixelSize: Theme.bodySize
            onClicked: unavailable.actionTriggered()
        }
    }
}
