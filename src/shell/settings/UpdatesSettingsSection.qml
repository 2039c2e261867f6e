import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnholt.Core

// The "Updates" section of the General settings; made only in a build with an updater.
SettingsSection {
    id: section

    required property Updates updates

    title: "Updates"

    SettingsToggle {
        first: true
        text: "Check for updates automatically"
        checked: section.updates.automaticallyChecks
        onToggled: section.updates.automaticallyChecks = checked
    }
    SettingsRow {
        fillControls: true

        Button {
            // A screen reader presses as a click does.
            Accessible.onPressAction: if (enabled) clicked()
            text: "Check Now"
            onClicked: section.updates.checkNow()
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
