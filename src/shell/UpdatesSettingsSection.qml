import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The "Updates" section of the General settings; made only in a build with an updater.
GroupBox {
    required property Updates updates

    title: "Updates"

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        CheckBox {
            text: "Check for updates automatically"
            checked: updates.automaticallyChecks
            onToggled: updates.automaticallyChecks = checked
        }
        Button {
            text: "Check Now"
            onClicked: updates.checkNow()
        }
    }
}
