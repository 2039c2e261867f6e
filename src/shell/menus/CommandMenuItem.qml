import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu row with its command's shortcut at the right, as desktop menus show them.
MenuItem {
    id: row

    contentItem: RowLayout {
        spacing: 24
        opacity: row.enabled ? 1 : 0.4

        Label {
            Layout.fillWidth: true
            text: row.text
        }
        Label {
            readonly property string keys: row.action && row.action.shortcut ? String(row.action.shortcut) : ""

            visible: keys !== ""
            text: keys
            color: Theme.secondaryText
        }
    }
}
