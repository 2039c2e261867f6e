import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Varnholt.Core

// The settings panes under their tab bar. The tab shown last opens again, also after a relaunch;
// the view is as high as the pane shown.
Item {
    id: settingsView

    readonly property var tabs: [
        { tab: "general", label: "General", symbol: "gearshape" },
        { tab: "sorting", label: "Sorting", symbol: "square.stack.3d.down.right" },
        { tab: "feel", label: "Feel", symbol: "speaker.wave.2" }
    ]

    implicitWidth: 480
    implicitHeight: tabBar.height + divider.height + panes.implicitHeight

    Row {
        id: tabBar

        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 8
        bottomPadding: 8
        spacing: 4

        Repeater {
            model: settingsView.tabs

            // A screen reader hears page tabs, the one shown checked and selected.
            delegate: T.TabButton {
                id: tabButton

                // A screen reader presses and toggles as a click does.
                Accessible.onPressAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                Accessible.onToggleAction: if (enabled && !checked) { toggle(); toggled(); clicked(); }
                required property var modelData

                objectName: "tab-" + modelData.tab
                text: modelData.label
                readonly property bool shown: SettingsKeys.tab === modelData.tab

                autoExclusive: false
                checked: shown
                onToggled: checked = Qt.binding(() => tabButton.shown)
                Accessible.selected: shown
                implicitWidth: Math.max(72, title.implicitWidth + 20)
                implicitHeight: 52
                focusPolicy: Qt.TabFocus
                onClicked: SettingsKeys.tab = modelData.tab

                contentItem: Column {
                    spacing: 3
                    topPadding: 6

                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 20
                        height: 20
                        name: tabButton.modelData.symbol
                        size: 20
                        color: tabButton.checked ? Theme.accent : Theme.secondaryText
                    }
                    Label {
                        id: title

                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tabButton.text
                        font.pointSize: Theme.calloutPointSize
                        color: tabButton.checked ? Theme.accent : Theme.text
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b,
                                   tabButton.checked ? 0.08 : tabButton.hovered ? 0.04 : 0)
                }
            }
        }
    }

    Rectangle {
        id: divider

        anchors.top: tabBar.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    Loader {
        id: panes

        anchors.top: divider.bottom
        width: parent.width
        sourceComponent: {
            switch (SettingsKeys.tab) {
            case "sorting":
                return sortingPane;
            case "feel":
                return feelPane;
            default:
                return generalPane;
            }
        }
    }

    Component {
        id: generalPane

        GeneralSettings { }
    }
    Component {
        id: sortingPane

        SortingSettings { }
    }
    Component {
        id: feelPane

        FeelSettings { }
    }
}
