import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The first-run page: a welcome, and the way into sorting the standard folders.
Item {
    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 28

        Text {
            objectName: "welcomeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Varnholt"
            font.pixelSize: 42
            font.bold: true
            color: Theme.text
        }

        AdaptiveButton {
            objectName: "startSorting"
            Layout.alignment: Qt.AlignHCenter
            prominent: true
            text: "Start Sorting"
            font.pixelSize: Theme.title3Size
            leftPadding: 22
            rightPadding: 22
            topPadding: 9
            bottomPadding: 9
            onClicked: AppModel.finishOnboardingWithCurrentSources()
        }
    }
}
